#include "app/Inicializacao.h"

#include <QScopeGuard>
#include <QThread>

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
}  // namespace

void TInicializacao::FormCreate() {
    TDialogos& dialogos = m_partes.Dialogos;
    TConexao& cnVarmeno = m_partes.Estacao.CnVarmeno();
    if (m_partes.Supervisor.Ativo()) {
        m_partes.Supervisor.EstendeInicio(kExtensaoInicioS);
        m_extensaoInicio.setInterval(kIntervaloExtensaoMs);
        connect(&m_extensaoInicio, &QTimer::timeout, this,
                [this] { m_partes.Supervisor.EstendeInicio(kExtensaoInicioS); });
        m_extensaoInicio.start();
    }
    // Only a person can mend what fails while this is set.
    int codigoFalha = CodigoFalhaInicio;
    try {
        m_partes.Janela.LimpaLog();
        EscreveCabecalhoLog();
        LigaBanco();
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

        bool encerra = false;
        if (m_partes.Estacao.CampoParaPosto(QStringLiteral("UsaConcentrador")) != kSim) {
            const QString texto = QStringLiteral(
                "O sistema não foi configurado para usar concentrador. \r"
                "O aplicativo Fluvio será finalizado.");
            m_partes.Supervisor.Estado(texto);
            dialogos.Informacao(texto);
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

        if (m_partes.Estacao.CampoParaPosto(QStringLiteral("AcertaDataConc")) == kSim)
            m_partes.Concentrador->AcertaDataHora();

        m_partes.Ciclo.Liga();

        m_partes.Estacao.DefineUsaFid(m_partes.Configuracao.LeUsaFid());

        m_partes.Supervisor.EstendeInicio(kExtensaoLimpezaS);
        ApagaAbastecimentosAntigos();
        // What a previous run left shows before the first cycle.
        const TEstadoCiclo estado = m_partes.Ciclo.Estado();
        m_partes.Janela.MostraSituacao(estado);
        m_extensaoInicio.stop();
        // A program that is about to end is not ready for anything.
        if (!encerra)
            m_partes.Monitor.Pronto(estado);
    } catch (const std::exception& e) {
        FalhaInicio(MensagemDe(e), codigoFalha);
    }
}

void TInicializacao::FalhaInicio(const QString& motivo, int codigo) {
    m_partes.Supervisor.Estado(QStringLiteral("Erro na inicialização: ") + motivo);
    // The end request goes out even when the error log cannot be written.
    const auto fim = qScopeGuard([this, codigo] { m_partes.Janela.PedeFimAplicacao(codigo); });
    // Under the service manager a failure a restart may mend ends by itself,
    // and the unit starts the program again; anything else waits for
    // someone to read it.
    if (codigo == CodigoFalhaInicio && m_partes.Supervisor.Ativo())
        m_partes.Dialogos.MensagemComPrazo(TTipoMensagem::Erro, motivo, TBotoes::Ok, 60,
                                           TResposta::Ok);
    else
        m_partes.Dialogos.Erro(motivo);
    m_partes.Janela.PedeFechamento();
    m_partes.Log.GravaLogErro(QStringLiteral("Erro na inicialização: ") + motivo);
}

void TInicializacao::LigaBanco() {
    TDialogos& dialogos = m_partes.Dialogos;
    TConexao& cnVarmeno = m_partes.Estacao.CnVarmeno();
    try {
        const QString caminho = m_partes.Configuracao.ArquivoCaminho();
        if (!caminho.isEmpty()) {
            const TCaminhoBanco banco = TConfiguracaoEstacao::LeCaminho(caminho);
            cnVarmeno.Close();
            banco.AplicaEm(cnVarmeno);
        } else {
            cnVarmeno.Close();
            ConfiguraConexao(cnVarmeno, m_partes.DbVarmeno);
        }

        if (AbreConexao())
            return;
        // After a power cut the station's server often comes up after this
        // computer: nobody has to be there to go on waiting.
        EsperaBanco(true);
        const auto fimEspera = qScopeGuard([this] { EsperaBanco(false); });
        for (;;) {
            m_partes.Supervisor.EstendeInicio(kExtensaoInicioS);
            if (m_partes.EsperaLigaBancoMs > 0)
                QThread::msleep(static_cast<unsigned long>(m_partes.EsperaLigaBancoMs));
            if (AbreConexao())
                return;
            const TResposta resposta =
                dialogos.MensagemComPrazo(TTipoMensagem::Informacao,
                                          QStringLiteral("Impossível conectar ao banco de dados. \r"
                                                         "Deseja tentar novamente?"),
                                          TBotoes::SimNao, PrazoPerguntaBancoS, TResposta::Sim);
            if (resposta != TResposta::Sim)
                return;
        }
    } catch (const std::exception& e) {
        dialogos.Informacao(
            QStringLiteral("Impossível conectar ao banco de dados pelo seguinte motivo: \r") +
            MensagemDe(e));
    }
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
        return false;
    } catch (...) {
        m_erroConexao = QStringLiteral("Erro desconhecido");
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
                                 m_partes.Log);
}
