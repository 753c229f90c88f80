/*
 * Opens the station database with the program's credentials and reports what it finds to
 * TVerificacao. A failed open is sorted by the database error's cause: in use by the running
 * program is Ok, while a refused login, a lost connection or anything else is a Falha, each with a
 * TInicializacao start-up code. Once connected, it checks in turn the station parameters, the
 * tables and columns, MvAbast's index and forced writes. Each query is guarded on its own, so one
 * failure becomes its own Falha and the rest still run. The parameters check must run first,
 * because it yields publicaStatus, which the structure check takes.
 */
#include "verifica/VerificaBanco.h"

#include "app/Inicializacao.h"
#include "base/Erro.h"
#include "capture/EstruturaBanco.h"
#include "capture/IndiceMvAbast.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/ErroBanco.h"
#include "verifica/Verificacao.h"

namespace {

// All connection items use the same subject, so a connection failure and the later "conecta" line
// share one heading.
const QString kAssunto = QStringLiteral("banco de dados");

QString Onde(const TCaminhoBanco& c) {
    return c.Caminho + QStringLiteral(" (usuário ") + c.Usuario + u')';
}

// Why the connection failed, said for the IT person.
void FalhaConexao(const TCaminhoBanco& c, const std::exception& e, TVerificacao& v) {
    // An exception that is not an EErroBanco is taken as Recusa. That cause has no case of its
    // own, so it lands in the default branch.
    const auto* banco = dynamic_cast<const EErroBanco*>(&e);
    const TCausaErroBanco causa = banco ? banco->Causa() : TCausaErroBanco::Recusa;
    // simplified joins a multi-line driver message into one line.
    const QString texto = MensagemDe(e).simplified();
    switch (causa) {
        // The embedded engine lets only one process open the file, so a database held by the
        // running program counts as Ok.
        case TCausaErroBanco::EmUso:
            v.Ok(kAssunto, Onde(c) + QStringLiteral(": em uso pelo programa em execução (o motor "
                                                    "embutido só deixa um processo abrir o "
                                                    "arquivo); as verificações do banco ficam "
                                                    "para quando ele estiver fechado"));
            return;
        case TCausaErroBanco::LoginRecusado:
            // A refused login carries the configuration code. The two branches below carry the
            // start-up code.
            v.Falha(kAssunto,
                    Onde(c) + QStringLiteral(": usuário ou senha recusados pelo banco (") + texto +
                        u')',
                    QStringLiteral("corrija USUARIO e SENHA com dpkg-reconfigure "
                                   "comunicador-posto (ou no Caminho.ini)."),
                    TInicializacao::CodigoFalhaConfiguracao);
            return;
        case TCausaErroBanco::ConexaoPerdida:
            v.Falha(kAssunto, Onde(c) + QStringLiteral(": inacessível (") + texto + u')',
                    QStringLiteral("confira se o servidor do banco está ligado e na rede e se "
                                   "CAMINHO está certo; o programa espera por ele ao iniciar."),
                    TInicializacao::CodigoFalhaInicio);
            return;
        default:
            v.Falha(kAssunto, Onde(c) + QStringLiteral(": não abre (") + texto + u')',
                    QStringLiteral("confira CAMINHO no Caminho.ini, se o arquivo existe e se o "
                                   "usuário do programa pode lê-lo e gravá-lo (grupo firebird, "
                                   "manual, seção 2)."),
                    TInicializacao::CodigoFalhaInicio);
            return;
    }
}

// Reads the first row of ParaPosto. The result is empty when the table has no rows or the column
// does not exist. An error from the query itself is not caught here.
QString CampoParaPosto(TConexao& conexao, const QString& campo) {
    TQuery q;
    q.SetConnection(&conexao);
    q.SetSQL(QStringLiteral("Select * From ParaPosto"));
    q.Open();
    return q.IsEmpty() || !q.FieldExists(campo) ? QString() : q.AsString(campo);
}

void VerificaParametros(TConexao& conexao, TVerificacao& v, bool& publicaStatus) {
    const QString usa = CampoParaPosto(conexao, QStringLiteral("UsaConcentrador"));
    // Only an exact "S" turns publishing on. "s", "N" or a missing column leave it off.
    publicaStatus =
        CampoParaPosto(conexao, QStringLiteral("visualizastatusbomba")) == QStringLiteral("S");
    // The same exact "S" is required here, so an empty or missing value is a Falha.
    if (usa == QStringLiteral("S"))
        v.Ok(QStringLiteral("parâmetros do posto"),
             QStringLiteral("ParaPosto.UsaConcentrador = S"));
    else
        v.Falha(QStringLiteral("parâmetros do posto"),
                QStringLiteral("ParaPosto.UsaConcentrador não é S: o posto não está configurado "
                               "para usar concentrador"),
                QStringLiteral("marque o uso do concentrador no sistema de gestão do posto."),
                TInicializacao::CodigoFalhaConfiguracao);
}

void VerificaEstrutura(TConexao& conexao, bool publicaStatus, TVerificacao& v) {
    // The list of missing items depends on publicaStatus, so that value must be settled before
    // this runs.
    const QStringList faltas = EstruturaQueFalta(conexao, publicaStatus);
    if (faltas.isEmpty())
        v.Ok(QStringLiteral("tabelas e colunas"),
             QStringLiteral("todas as que o programa lê e grava existem"));
    else
        v.Falha(QStringLiteral("tabelas e colunas"), TextoEstruturaQueFalta(faltas),
                QStringLiteral("atualize o banco do posto pelo sistema de gestão (manual, "
                               "seção 4)."),
                TInicializacao::CodigoFalhaConfiguracao);
}

void VerificaIndice(TConexao& conexao, TVerificacao& v) {
    if (TemIndiceMvAbast(conexao))
        v.Ok(QStringLiteral("índice de MvAbast"),
             QStringLiteral("há um índice começando por Data"));
    else
        v.Falha(QStringLiteral("índice de MvAbast"),
                QStringLiteral("MvAbast não tem índice começando por Data: gravar cada "
                               "abastecimento fica mais lento à medida que a tabela cresce"),
                QStringLiteral("crie-o com: ") + SqlCriaIndiceMvAbast());
}

void VerificaGravacaoForcada(TConexao& conexao, TVerificacao& v) {
    TQuery q;
    q.SetConnection(&conexao);
    q.SetSQL(QStringLiteral("Select MON$FORCED_WRITES As Forcada From MON$DATABASE"));
    q.Open();
    // A missing row or any value other than 1 is reported as forced writes being off.
    if (!q.IsEmpty() && q.AsInteger(QStringLiteral("Forcada")) == 1)
        v.Ok(QStringLiteral("gravação forçada"), QStringLiteral("ligada (forced writes)"));
    else
        v.Falha(QStringLiteral("gravação forçada"),
                QStringLiteral("desligada: numa queda de energia o banco pode perder "
                               "abastecimentos que o programa já deu por gravados"),
                QStringLiteral("ligue-a com: gfix -write sync <arquivo do banco> (com o banco "
                               "fechado)."));
}

}  // namespace

void VerificaBanco(const TCaminhoBanco& caminho, TVerificacao& v) {
    TConexao conexao;
    // The defaults are set first, so the values from caminho override them.
    conexao.DefineParametrosPadrao();
    caminho.AplicaEm(conexao);
    try {
        conexao.Open();
    } catch (const std::exception& e) {
        FalhaConexao(caminho, e, v);
        return;
    }
    v.Ok(kAssunto, Onde(caminho) + QStringLiteral(": conecta"));
    // Each check on its own: a missing ParaPosto is named by the structure's.
    const auto consulta = [&v](const QString& assunto, const auto& verificacao) {
        try {
            verificacao();
        } catch (const std::exception& e) {
            v.Falha(assunto,
                    QStringLiteral("erro ao consultar o banco: ") + MensagemDe(e).simplified(),
                    QStringLiteral("veja a mensagem do Firebird."));
        }
    };
    bool publicaStatus = false;
    // If this throws, publicaStatus stays false and nothing is reported for the parameters.
    try {
        VerificaParametros(conexao, v, publicaStatus);
    } catch (const std::exception&) {
        // No ParaPosto to read: the structure's check names what is missing.
    }
    consulta(QStringLiteral("tabelas e colunas"),
             [&] { VerificaEstrutura(conexao, publicaStatus, v); });
    consulta(QStringLiteral("índice de MvAbast"), [&] { VerificaIndice(conexao, v); });
    consulta(QStringLiteral("gravação forçada"), [&] { VerificaGravacaoForcada(conexao, v); });
    try {
        // An error while closing is ignored, because every finding has already been reported.
        conexao.Close();
    } catch (...) {
    }
}
