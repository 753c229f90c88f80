/*
 * Checks the settings files the way the program reads them and returns the database location to
 * try. VerificaConfiguracao takes the database from Caminho.ini, or from the Varmeno alias through
 * PeloAlias when there is no Caminho.ini, and then reports VarmenoECF.INI as a separate step.
 * Every finding is added to the shared TVerificacao, and every fault here carries kSoUmaPessoa as
 * its start-up code. The returned path is empty only after a fault has been recorded for the
 * database settings, so a caller can skip the database check without losing the reason.
 */
#include "verifica/VerificaConfiguracao.h"

#include <QFileInfo>

#include "app/Inicializacao.h"
#include "base/Erro.h"
#include "data/Bde.h"
#include "data/Conexao.h"
#include "verifica/AmbienteVerificacao.h"
#include "verifica/Verificacao.h"

namespace {

// The start-up code attached to every fault in this file, so the report shows these faults as
// stopping the program.
constexpr int kSoUmaPessoa = TInicializacao::CodigoFalhaConfiguracao;

const QString kReconfigure = QStringLiteral(
    "rode dpkg-reconfigure comunicador-posto, ou corrija o arquivo à mão "
    "(manual, seção 3).");

// Builds the connection the program would open without Caminho.ini: the default parameters first,
// then the alias applied, then the three values read back. Success is only a warning, because the
// station works but is not set up the usual way. An exception from the alias setup becomes a
// fault, and no path is returned.
std::optional<TCaminhoBanco> PeloAlias(const TConfiguracaoEstacao& c, TVerificacao& v) {
    const QString assunto = QStringLiteral("Caminho.ini");
    try {
        // The connection's lines exactly as the program sets them.
        TConexao conexao;
        conexao.DefineParametrosPadrao();
        ConfiguraConexao(conexao, c.DbVarmeno());
        const TCaminhoBanco caminho{
            .Caminho = conexao.Parametro(QStringLiteral("DataBase")),
            .Usuario = conexao.Parametro(QStringLiteral("User_Name")),
            .Senha = conexao.Parametro(QStringLiteral("Password")),
        };
        v.Aviso(assunto,
                QStringLiteral("não há Caminho.ini em ") + c.DiretorioTrabalho() +
                    QStringLiteral("; o programa usa o alias Varmeno do BDE.ini"),
                kReconfigure);
        return caminho;
    } catch (const std::exception& e) {
        v.Falha(assunto,
                QStringLiteral("não há Caminho.ini em ") + c.DiretorioTrabalho() +
                    QStringLiteral(" nem alias no BDE.ini (") + MensagemDe(e) + u')',
                kReconfigure, kSoUmaPessoa);
    }
    return std::nullopt;
}

}  // namespace

std::optional<TCaminhoBanco> VerificaConfiguracao(const TAmbienteVerificacao& ambiente,
                                                  TVerificacao& v) {
    const TConfiguracaoEstacao c(ambiente.DiretorioPrograma, ambiente.DiretorioTrabalho);

    std::optional<TCaminhoBanco> caminho;
    const QString ini = c.ArquivoCaminho();
    // An empty ArquivoCaminho means no Caminho.ini was found, which is the same test main uses to
    // pick the working folder.
    if (ini.isEmpty()) {
        caminho = PeloAlias(c, v);
    } else {
        const QString assunto = QStringLiteral("Caminho.ini");
        try {
            const TCaminhoBanco lido = TConfiguracaoEstacao::LeCaminho(ini);
            QStringList faltam;
            // A CAMINHO or USUARIO that is blank or only whitespace counts as missing, and the
            // password is not checked. With both blank, the text reads "falta CAMINHO e USUARIO".
            if (lido.Caminho.trimmed().isEmpty())
                faltam << QStringLiteral("CAMINHO");
            if (lido.Usuario.trimmed().isEmpty())
                faltam << QStringLiteral("USUARIO");
            if (faltam.isEmpty()) {
                // The password is left out of the message.
                v.Ok(assunto, ini + QStringLiteral(": CAMINHO ") + lido.Caminho +
                                  QStringLiteral(", USUARIO ") + lido.Usuario);
                caminho = lido;
            } else {
                v.Falha(assunto,
                        ini + QStringLiteral(": falta ") + faltam.join(QStringLiteral(" e ")) +
                            QStringLiteral(" na seção DATABASEESTOQUE"),
                        kReconfigure, kSoUmaPessoa);
            }
        } catch (const std::exception& e) {
            // A read error comes with the owner, group and 0640 mode the file must have, given as
            // the action to take.
            v.Falha(assunto, ini + QStringLiteral(": ") + MensagemDe(e),
                    QStringLiteral("o arquivo deve ser do root e do grupo comunicador-posto, "
                                   "modo 0640: chown root:comunicador-posto ") +
                        ini + QStringLiteral("; chmod 0640 ") + ini + u'.',
                    kSoUmaPessoa);
        }
    }

    const QString assunto = QStringLiteral("VarmenoECF.INI");
    try {
        // This step runs whether or not the database settings passed, and its result does not
        // change the returned path.
        const bool fid = c.LeUsaFid();
        // Read here to tell a missing file from one that says N.
        const QFileInfo arquivo(c.DiretorioPrograma() + QStringLiteral("VarmenoECF.INI"));
        v.Ok(assunto,
             QStringLiteral("USA_FID ") +
                 (fid ? QStringLiteral("S: registro com identificação (FID)")
                      : QStringLiteral("N: registro padrão")) +
                 (arquivo.exists() ? QString() : QStringLiteral(" (arquivo ausente: o padrão)")));
    } catch (const std::exception& e) {
        v.Falha(assunto, MensagemDe(e),
                QStringLiteral("o arquivo deve ser um arquivo comum legível pelo grupo "
                               "comunicador-posto; rode dpkg-reconfigure comunicador-posto."),
                kSoUmaPessoa);
    }
    return caminho;
}
