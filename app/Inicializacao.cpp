#include "app/Inicializacao.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>

#include "app/CicloLeitura.h"
#include "app/ConfiguracaoEstacao.h"
#include "app/JanelaComunicador.h"
#include "app/LogArquivos.h"
#include "app/MonitorEstacao.h"
#include "app/Supervisor.h"
#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "base/Utilitarios.h"
#include "capture/ApagaAbastecimentos.h"
#include "capture/Captura.h"
#include "capture/Estacao.h"
#include "capture/EstruturaBanco.h"
#include "capture/IndiceMvAbast.h"
#include "concentrator/ClassConcentrador.h"
#include "data/Bde.h"
#include "data/Conexao.h"
#include "data/ErroBanco.h"

TInicializacao::TInicializacao(TPartes partes, QObject* dono)
    : QObject(dono), m_partes(std::move(partes)) {}

namespace {
const QString kSim = QStringLiteral("S");
// Each turn of the wait for the database (7 s, an attempt of at most 5 s,
// the 10 s question) fits well within one extension of the start.
constexpr int kExtensaoInicioS = 60;
constexpr int kIntervaloExtensaoMs = 20000;
// The purge is bounded at 120 s and lets no event run meanwhile.
constexpr int kExtensaoLimpezaS = 150;

// Start-up stops where it is: the program was asked to end.
struct TInterrompida {};

// What only a person can mend: start-up ends with CodigoFalhaConfiguracao.
class EConfiguracao : public EErro {
  public:
    using EErro::EErro;
};
}  // namespace

bool TInicializacao::TerminoPedido() const {
    return m_partes.Termino && m_partes.Termino->load();
}

void TInicializacao::VerificaTermino() const {
    if (TerminoPedido())
        throw TInterrompida{};
}

bool TInicializacao::Espera(int ms) const {
    // In short steps, so that a request to end is acted on at once.
    const QDeadlineTimer prazo(ms);
    while (!prazo.hasExpired() && !TerminoPedido())
        QThread::msleep(
            static_cast<unsigned long>(std::clamp<qint64>(prazo.remainingTime(), 0, 50)));
    return !TerminoPedido();
}

void TInicializacao::Caixa(TTipoMensagem tipo, const QString& texto) {
    // Under a service manager nobody may be at the screen: the error log and
    // the manager's status tell it.
    if (m_partes.Supervisor.Ativo())
        return;
    m_partes.Dialogos.MensagemComPrazo(tipo, texto, TBotoes::Ok, PrazoCaixaS, TResposta::Ok);
}

void TInicializacao::FormCreate() {
    TConexao& cnVarmeno = m_partes.Estacao.CnVarmeno();
    if (m_partes.Supervisor.Ativo()) {
        m_partes.Supervisor.EstendeInicio(kExtensaoInicioS);
        m_extensaoInicio.setInterval(kIntervaloExtensaoMs);
        connect(&m_extensaoInicio, &QTimer::timeout, this,
                [this] { m_partes.Supervisor.EstendeInicio(kExtensaoInicioS); });
        m_extensaoInicio.start();
    }
    // A request to end cuts a call to the database (the purge may take
    // minutes) and closes a box that is up.
    cnVarmeno.DefineInterrupcao(m_partes.Termino);
    QTimer vigiaTermino;
    connect(&vigiaTermino, &QTimer::timeout, this, [this] {
        if (TerminoPedido())
            m_partes.Dialogos.InterrompeCaixa();
    });
    if (m_partes.Termino)
        vigiaTermino.start(100);
    const auto fimInicio = qScopeGuard([&cnVarmeno] { cnVarmeno.DefineInterrupcao(nullptr); });

    // Only a person can mend what fails while this is set.
    int codigoFalha = CodigoFalhaInicio;
    try {
        if (!m_partes.ErroConfiguracao.isEmpty())
            throw EConfiguracao(m_partes.ErroConfiguracao);
        m_partes.Janela.LimpaLog();
        EscreveCabecalhoLog();
        LigaBanco();
        VerificaTermino();
        m_partes.Estacao.LigaDataSets();
        // With the connection still closed, opening makes one last attempt.
        if (!cnVarmeno.Connected())
            cnVarmeno.Open();
        m_partes.Estacao.AbreParaPosto();
        // A table or column the management software's database lacks is
        // told now, not by every fueling that fails on it.
        const QStringList faltas = EstruturaQueFalta(
            cnVarmeno,
            m_partes.Estacao.CampoParaPosto(QStringLiteral("visualizastatusbomba")) == kSim);
        if (!faltas.isEmpty()) {
            codigoFalha = CodigoFalhaConfiguracao;
            throw EErro(TextoEstruturaQueFalta(faltas));
        }
        ConfereIndiceMvAbast(cnVarmeno, m_partes.Log);
        m_partes.Estacao.AbreSequenciaAbast();
        // What a previous run could not store; the first cycle stores it.
        if (TCaptura* captura = m_partes.Ciclo.Captura())
            captura->CarregaPendentes();
        VerificaTermino();

        bool encerra = false;
        if (m_partes.Estacao.CampoParaPosto(QStringLiteral("UsaConcentrador")) != kSim) {
            const QString texto = QStringLiteral(
                "O sistema não foi configurado para usar concentrador. \r"
                "O aplicativo Fluvio será finalizado.");
            m_partes.Supervisor.Estado(texto);
            Caixa(TTipoMensagem::Informacao, texto);
            encerra = true;
            m_partes.Janela.PedeFimAplicacao(CodigoFalhaConfiguracao);
        }

        codigoFalha = CodigoFalhaConfiguracao;
        m_partes.Concentrador = m_partes.FabricaConcentrador();
        m_partes.Concentrador->PCarregaDllConcentrador();

        // Only the fourth character names the port: COM10 opens port 1.
        const int porta =
            StrToInt(m_partes.Estacao.CampoParaPosto(QStringLiteral("PortaConc")).mid(3, 1));
        if (!m_partes.Concentrador->InicializaSerial(static_cast<std::uint8_t>(porta)))
            throw EErro(QStringLiteral("Erro ao tentar a conexão com a porta serial!!"));
        m_partes.Monitor.PortaSerial(true);
        codigoFalha = CodigoFalhaInicio;
        VerificaTermino();

        if (m_partes.Estacao.CampoParaPosto(QStringLiteral("AcertaDataConc")) == kSim)
            m_partes.Concentrador->AcertaDataHora();

        m_partes.Ciclo.Liga();

        codigoFalha = CodigoFalhaConfiguracao;
        m_partes.Estacao.DefineUsaFid(m_partes.Configuracao.LeUsaFid());
        codigoFalha = CodigoFalhaInicio;
        VerificaTermino();

        m_partes.Supervisor.EstendeInicio(kExtensaoLimpezaS);
        ApagaAbastecimentosAntigos();
        VerificaTermino();
        // What a previous run left shows before the first cycle.
        const TEstadoCiclo estado = m_partes.Ciclo.Estado();
        m_partes.Janela.MostraSituacao(estado);
        m_extensaoInicio.stop();
        // A program that is about to end is not ready for anything.
        if (!encerra)
            m_partes.Monitor.Pronto(estado);
    } catch (const TInterrompida&) {
        Interrompida();
    } catch (const EConfiguracao& e) {
        FalhaInicio(MensagemDe(e), CodigoFalhaConfiguracao);
    } catch (const std::exception& e) {
        // A call cut by the request to end fails like any other.
        if (TerminoPedido())
            Interrompida();
        else
            FalhaInicio(MensagemDe(e), codigoFalha);
    }
}

void TInicializacao::Interrompida() {
    m_extensaoInicio.stop();
    m_partes.Ciclo.Desliga();
    m_partes.Supervisor.Estado(QStringLiteral("Encerrando a pedido, durante a inicialização"));
    // The same orderly end as "&Sair", once the event loop runs.
    m_partes.Janela.PedeFechamento();
}

void TInicializacao::FalhaInicio(const QString& motivo, int codigo) {
    const QString linha = QStringLiteral("Erro na inicialização: ") + motivo;
    m_partes.Supervisor.Estado(linha);
    // The end request goes out even when the error log cannot be written.
    const auto fim = qScopeGuard([this, codigo] { m_partes.Janela.PedeFimAplicacao(codigo); });
    // The line first: nobody may close the box, or something else may.
    try {
        m_partes.Log.GravaLogErro(linha);
    } catch (...) {
        // The box and the exit code still tell it.
    }
    Caixa(TTipoMensagem::Erro, motivo);
    m_partes.Janela.PedeFechamento();
}

void TInicializacao::LigaBanco() {
    TConexao& cnVarmeno = m_partes.Estacao.CnVarmeno();
    try {
        const QString caminho = m_partes.Configuracao.ArquivoCaminho();
        if (!caminho.isEmpty()) {
            const TCaminhoBanco banco = TConfiguracaoEstacao::LeCaminho(caminho);
            // With no database named, the wait for it would never end.
            if (banco.Caminho.trimmed().isEmpty())
                throw EErro(QStringLiteral("O arquivo %1 não informa o banco de dados (CAMINHO).")
                                .arg(QDir::toNativeSeparators(caminho)));
            cnVarmeno.Close();
            banco.AplicaEm(cnVarmeno);
        } else {
            cnVarmeno.Close();
            ConfiguraConexao(cnVarmeno, m_partes.DbVarmeno);
        }
    } catch (const std::exception& e) {
        // The configuration does not mend itself: start-up ends here.
        throw EConfiguracao(
            QStringLiteral("Impossível conectar ao banco de dados pelo seguinte motivo: \r") +
            MensagemDe(e));
    }

    if (AbreConexao())
        return;
    ExigeLoginAceito();
    // After a power cut the station's server often comes up after this
    // computer: nobody has to be there to go on waiting.
    EsperaBanco(true);
    const auto fimEspera = qScopeGuard([this] { EsperaBanco(false); });
    for (;;) {
        m_partes.Supervisor.EstendeInicio(kExtensaoInicioS);
        if (!Espera(m_partes.EsperaLigaBancoMs))
            throw TInterrompida{};
        if (AbreConexao())
            return;
        ExigeLoginAceito();
        VerificaTermino();
        // Under a service manager nobody answers: the wait goes on by itself.
        if (m_partes.Supervisor.Ativo())
            continue;
        const TResposta resposta = m_partes.Dialogos.MensagemComPrazo(
            TTipoMensagem::Informacao,
            QStringLiteral("Impossível conectar ao banco de dados. \r"
                           "Deseja tentar novamente?"),
            TBotoes::SimNao, PrazoPerguntaBancoS, TResposta::Sim);
        VerificaTermino();
        if (resposta != TResposta::Sim)
            return;
    }
}

void TInicializacao::ExigeLoginAceito() const {
    if (m_loginRecusado)
        throw EConfiguracao(QStringLiteral("O banco de dados recusou o usuário ou a senha: ") +
                            m_erroConexao);
}

void TInicializacao::EsperaBanco(bool esperando) {
    if (esperando == m_esperandoBanco)
        return;
    m_esperandoBanco = esperando;
    m_partes.Janela.AguardaBanco(esperando);
    const bool respondeu = !esperando && m_partes.Estacao.CnVarmeno().Connected();
    if (esperando)
        m_partes.Supervisor.Estado(QStringLiteral("Aguardando o banco de dados"));
    else
        m_partes.Supervisor.Estado(respondeu ? QStringLiteral("Iniciando")
                                             : QStringLiteral("Banco de dados inacessível"));
    try {
        if (esperando)
            m_partes.Log.GravaLogErro(
                QStringLiteral("Banco de dados inacessível ao iniciar; aguardando que "
                               "ele responda: ") +
                m_erroConexao);
        else if (respondeu)
            m_partes.Log.GravaLogErro(
                QStringLiteral("O banco de dados respondeu; a inicialização continua"));
    } catch (...) {
        // The wait goes on whether the line was written or not.
    }
}

bool TInicializacao::AbreConexao() {
    TConexao& cnVarmeno = m_partes.Estacao.CnVarmeno();
    try {
        cnVarmeno.Open();
        return cnVarmeno.Connected();
    } catch (const std::exception& e) {
        m_erroConexao = MensagemDe(e);
        m_loginRecusado = LoginRecusado(e);
        return false;
    } catch (...) {
        m_erroConexao = QStringLiteral("Erro desconhecido");
        m_loginRecusado = false;
        return false;
    }
}

void TInicializacao::EscreveCabecalhoLog() {
    m_partes.Janela.MostraCabecalho(m_partes.Arquivos.LinhasCabecalho());
    if (const auto linhas = m_partes.Arquivos.LeArquivoDoDia())
        m_partes.Janela.CarregaLog(*linhas);
}

void TInicializacao::ApagaAbastecimentosAntigos() {
    ::ApagaAbastecimentosAntigos(m_partes.Estacao.CnVarmeno(), m_partes.Relogio, m_partes.Dialogos,
                                 m_partes.Log, m_partes.Termino);
}
