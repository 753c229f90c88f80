#include "app/Comunicador.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "capture/ApagaAbastecimentos.h"
#include "capture/Captura.h"
#include "capture/CapturaComDiario.h"
#include "capture/EstruturaBanco.h"
#include "capture/IndiceMvAbast.h"
#include "concentrator/ClassCompanyTec.h"
#include "concentrator/ClassConcentrador.h"
#include "concentrator/StatusBicos.h"
#include "data/DataSet.h"
#include "data/DataSetEditavel.h"

namespace {
const QString kSim = QStringLiteral("S");

TAmbienteComunicador Completa(TAmbienteComunicador a) {
    Q_ASSERT(a.Dialogos && a.Relogio && a.Janela);
    if (!a.ProcessaEventos)
        a.ProcessaEventos = [] { QCoreApplication::processEvents(); };
    return a;
}
}  // namespace

TComunicador::TComunicador(TAmbienteComunicador ambiente, QObject* dono)
    : QObject(dono),
      m_ambiente(Completa(std::move(ambiente))),
      m_configuracao(m_ambiente.DiretorioPrograma, m_ambiente.DiretorioTrabalho),
      m_arquivos(*m_ambiente.Relogio, m_configuracao.DiretorioPrograma(),
                 [this] { m_ambiente.ProcessaEventos(); }),
      m_dbVarmeno(m_configuracao.DbVarmeno()),
      m_saude(m_estacao.CnVarmeno(), *this,
              m_ambiente.Cronometro ? *m_ambiente.Cronometro : m_cronometroSistema,
              m_ambiente.IntervaloReconexaoMs),
      m_ciclo(TAmbienteCiclo{
          .Estacao = m_estacao,
          .Saude = m_saude,
          .Janela = *m_ambiente.Janela,
          .Log = *this,
          .Concentrador = [this] { return m_concentrador.get(); },
          .ProcessaEventos = [this] { m_ambiente.ProcessaEventos(); },
          .ReportaErro = m_ambiente.ReportaErro,
          .CicloConcluido = [this] { m_monitor.CicloConcluido(EstadoCiclo()); },
          .CompletaSituacao =
              [this](TSituacaoEstacao& s) {
                  s.PrecoDivergente = m_avisos.PrecoDivergente();
                  s.RelogioConcentrador = m_avisos.RelogioDivergente();
              },
          .Cronometro = m_ambiente.Cronometro ? m_ambiente.Cronometro : &m_cronometroSistema,
      }),
      m_avisos(*this, *m_ambiente.Relogio,
               m_ambiente.Cronometro ? *m_ambiente.Cronometro : m_cronometroSistema),
      m_supervisor(m_ambiente.Supervisor ? std::move(*m_ambiente.Supervisor)
                                         : TSupervisor::DoProcesso()),
      m_monitor(
          TMonitorEstacao::TAmbiente{
              .Relogio = *m_ambiente.Relogio,
              .Cronometro = m_ambiente.Cronometro ? *m_ambiente.Cronometro : m_cronometroSistema,
              .Log = *this,
              .ArquivoMetricas = m_configuracao.LeArquivoMetricas(),
              .Supervisor = &m_supervisor,
              .CodigosBicos = [this] { return CodigosBicos(); },
          },
          m_ambiente.Versao) {
    if (!m_ambiente.FabricaConcentrador) {
        m_ambiente.FabricaConcentrador =
            [dir = m_configuracao.DiretorioPrograma()]() -> std::unique_ptr<TConcentrador> {
            return std::make_unique<TCompanyTec>(dir);
        };
    }
    m_estacao.CnVarmeno().DefineParametrosPadrao();
}

TComunicador::~TComunicador() {
    FormDestroy();
}

void TComunicador::RestoreMainWindow() {
    m_ambiente.Janela->RestoreMainWindow();
}

TCapturaAbastecimento::TAmbiente TComunicador::AmbienteCaptura() {
    return TCapturaAbastecimento::TAmbiente{
        .Estacao = m_estacao,
        .Log = *this,
        .Dialogos = Dialogos(),
        .RestoreMainWindow = [this] { RestoreMainWindow(); },
        .ProcessaEventos = [this] { m_ambiente.ProcessaEventos(); },
        .Observadores = TodosObservadores(),
    };
}

TObservadoresCaptura TComunicador::TodosObservadores() {
    TObservadoresCaptura observadores = m_avisos.Observadores();
    observadores.push_back(&m_monitor);
    return observadores;
}

void TComunicador::DefineVersao(const QString& versao) {
    m_versao = versao;
    m_monitor.DefineVersao(versao);
}

TEstadoCiclo TComunicador::EstadoCiclo() const {
    TEstadoCiclo e;
    e.BancoAcessivel = !m_saude.BancoInacessivel() && m_estacao.CnVarmeno().Connected();
    if (const TCaptura* captura = m_ciclo.Captura()) {
        e.PendentesDiario = captura->QuantosPendentes();
        e.PendenteMaisAntigo = captura->PendenteMaisAntigo();
        e.RetidosArquivo = captura->QuantosRetidos();
    }
    if (const TPublicacaoStatus* publicacao = m_ciclo.Publicacao())
        e.Letras = publicacao->LetrasPublicadas();
    e.Recuperando = m_ciclo.Recuperando();
    return e;
}

QHash<QString, QString> TComunicador::CodigosBicos() {
    QHash<QString, QString> codigos;
    TConexao& conexao = m_estacao.CnVarmeno();
    if (!conexao.Connected() || conexao.UnidadeDeTelaAberta())
        return codigos;
    TQuery q;
    q.SetConnection(&conexao);
    q.SetSQL(QStringLiteral("Select CodConcentrador, CodBico From Bombas"));
    q.Open();
    for (; !q.Eof(); q.Next())
        codigos.insert(q.AsString(QStringLiteral("CodConcentrador")).trimmed(),
                       q.AsString(QStringLiteral("CodBico")).trimmed());
    return codigos;
}

void TComunicador::LigaCapturaDoPrograma() {
    m_ciclo.DefineCaptura(
        std::make_unique<TCapturaComDiario>(AmbienteCaptura(), DiretorioPrograma(), Relogio()));
    // The driver exists only once start-up has created it.
    m_ciclo.DefinePublicacaoStatus(std::make_unique<TStatusBicos>(
        m_estacao.CnVarmeno(), [this] { return Concentrador(); }, *this, &Relogio()));
}

// ---------------------------------------------------------------- start-up

namespace {
// Each turn of the wait for the database (7 s, an attempt of at most 5 s,
// the 10 s question) fits well within one extension of the start.
constexpr int kExtensaoInicioS = 60;
constexpr int kIntervaloExtensaoMs = 20000;
// The purge is bounded at 120 s and lets no event run meanwhile.
constexpr int kExtensaoLimpezaS = 150;
}  // namespace

void TComunicador::FormCreate() {
    TDialogos& dialogos = *m_ambiente.Dialogos;
    TConexao& cnVarmeno = m_estacao.CnVarmeno();
    if (m_supervisor.Ativo()) {
        m_supervisor.EstendeInicio(kExtensaoInicioS);
        m_extensaoInicio.setInterval(kIntervaloExtensaoMs);
        connect(&m_extensaoInicio, &QTimer::timeout, this,
                [this] { m_supervisor.EstendeInicio(kExtensaoInicioS); });
        m_extensaoInicio.start();
    }
    // Only a person can mend what fails while this is set.
    int codigoFalha = CodigoFalhaInicio;
    try {
        m_ambiente.Janela->LimpaLog();
        EscreveCabecalhoLog();
        LigaBanco();
        m_estacao.LigaDataSets();
        // With the connection still closed, opening makes one last attempt.
        if (!cnVarmeno.Connected())
            cnVarmeno.Open();
        m_estacao.AbreParaPosto();
        // A table or column the management software's database lacks is
        // told now, not by every fueling that fails on it.
        const QStringList faltas = EstruturaQueFalta(
            cnVarmeno, m_estacao.CampoParaPosto(QStringLiteral("visualizastatusbomba")) == kSim);
        if (!faltas.isEmpty()) {
            codigoFalha = CodigoFalhaConfiguracao;
            throw EErro(TextoEstruturaQueFalta(faltas));
        }
        ConfereIndiceMvAbast(cnVarmeno, *this);
        m_estacao.AbreSequenciaAbast();
        // What a previous run could not store; the first cycle stores it.
        if (TCaptura* captura = m_ciclo.Captura())
            captura->CarregaPendentes();

        bool encerra = false;
        if (m_estacao.CampoParaPosto(QStringLiteral("UsaConcentrador")) != kSim) {
            const QString texto = QStringLiteral(
                "O sistema não foi configurado para usar concentrador. \r"
                "O aplicativo Fluvio será finalizado.");
            m_supervisor.Estado(texto);
            dialogos.Informacao(texto);
            encerra = true;
            m_ambiente.Janela->PedeFimAplicacao(CodigoFalhaConfiguracao);
        }

        codigoFalha = CodigoFalhaConfiguracao;
        m_concentrador = m_ambiente.FabricaConcentrador();
        m_concentrador->PCarregaDllConcentrador();

        // Only the fourth character names the port: COM10 opens port 1.
        const int porta = StrToInt(m_estacao.CampoParaPosto(QStringLiteral("PortaConc")).mid(3, 1));
        if (!m_concentrador->InicializaSerial(static_cast<std::uint8_t>(porta)))
            throw EErro(QStringLiteral("Erro ao tentar a conexão com a porta serial!!"));
        m_monitor.PortaSerial(true);
        codigoFalha = CodigoFalhaInicio;

        if (m_estacao.CampoParaPosto(QStringLiteral("AcertaDataConc")) == kSim)
            m_concentrador->AcertaDataHora();

        m_ciclo.Liga();

        m_estacao.DefineUsaFid(m_configuracao.LeUsaFid());

        m_supervisor.EstendeInicio(kExtensaoLimpezaS);
        ApagaAbastecimentosAntigos();
        // What a previous run left shows before the first cycle.
        m_ciclo.AtualizaSituacao();
        m_extensaoInicio.stop();
        // A program that is about to end is not ready for anything.
        if (!encerra)
            m_monitor.Pronto(EstadoCiclo());
    } catch (const std::exception& e) {
        FalhaInicio(MensagemDe(e), codigoFalha);
    }
}

void TComunicador::FalhaInicio(const QString& motivo, int codigo) {
    m_supervisor.Estado(QStringLiteral("Erro na inicialização: ") + motivo);
    // The end request goes out even when the error log cannot be written.
    const auto fim = qScopeGuard([this, codigo] { m_ambiente.Janela->PedeFimAplicacao(codigo); });
    // Under the service manager a failure a restart may mend ends by itself,
    // and the unit starts the program again; anything else waits for
    // someone to read it.
    if (codigo == CodigoFalhaInicio && m_supervisor.Ativo())
        m_ambiente.Dialogos->MensagemComPrazo(TTipoMensagem::Erro, motivo, TBotoes::Ok, 60,
                                              TResposta::Ok);
    else
        m_ambiente.Dialogos->Erro(motivo);
    m_ambiente.Janela->PedeFechamento();
    GravaLogErro(QStringLiteral("Erro na inicialização: ") + motivo);
}

void TComunicador::LigaBanco() {
    TDialogos& dialogos = *m_ambiente.Dialogos;
    TConexao& cnVarmeno = m_estacao.CnVarmeno();
    try {
        const QString caminho = m_configuracao.ArquivoCaminho();
        if (!caminho.isEmpty()) {
            const TCaminhoBanco banco = TConfiguracaoEstacao::LeCaminho(caminho);
            cnVarmeno.Close();
            banco.AplicaEm(cnVarmeno);
        } else {
            cnVarmeno.Close();
            ConfiguraConexao(cnVarmeno, m_dbVarmeno);
        }

        if (AbreConexao())
            return;
        // After a power cut the station's server often comes up after this
        // computer: nobody has to be there to go on waiting.
        EsperaBanco(true);
        const auto fimEspera = qScopeGuard([this] { EsperaBanco(false); });
        for (;;) {
            m_supervisor.EstendeInicio(kExtensaoInicioS);
            if (m_ambiente.EsperaLigaBancoMs > 0)
                QThread::msleep(static_cast<unsigned long>(m_ambiente.EsperaLigaBancoMs));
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

void TComunicador::EsperaBanco(bool esperando) {
    if (esperando == m_esperandoBanco)
        return;
    m_esperandoBanco = esperando;
    m_ambiente.Janela->AguardaBanco(esperando);
    const bool respondeu = !esperando && m_estacao.CnVarmeno().Connected();
    if (esperando)
        m_supervisor.Estado(QStringLiteral("Aguardando o banco de dados"));
    else
        m_supervisor.Estado(respondeu ? QStringLiteral("Iniciando")
                                      : QStringLiteral("Banco de dados inacessível"));
    try {
        if (esperando)
            GravaLogErro(QStringLiteral("Banco de dados inacessível ao iniciar; aguardando que "
                                        "ele responda: ") +
                         m_erroConexao);
        else if (respondeu)
            GravaLogErro(QStringLiteral("O banco de dados respondeu; a inicialização continua"));
    } catch (...) {
        // The wait goes on whether the line was written or not.
    }
}

bool TComunicador::AbreConexao() {
    TConexao& cnVarmeno = m_estacao.CnVarmeno();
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

void TComunicador::EscreveCabecalhoLog() {
    m_ambiente.Janela->MostraCabecalho(m_arquivos.LinhasCabecalho());
    if (const auto linhas = m_arquivos.LeArquivoDoDia())
        m_ambiente.Janela->CarregaLog(*linhas);
}

void TComunicador::ApagaAbastecimentosAntigos() {
    ::ApagaAbastecimentosAntigos(m_estacao.CnVarmeno(), *m_ambiente.Relogio, *m_ambiente.Dialogos,
                                 *this);
}

// ---------------------------------------------------------------- clock

void TComunicador::SpeedButton2Click() {
    const QDateTime agora = m_ambiente.Relogio->Agora();
    const QString pergunta =
        QStringLiteral(
            "Deseja sincronizar a Data/Hora do Concentrador com a Data/Hora do "
            "Sistema?\rData: ") +
        DateToStr(agora.date()) + QStringLiteral("\r") + QStringLiteral("Hora: ") +
        TimeToStr(agora.time());
    if (!m_ambiente.Dialogos->Confirmacao(pergunta))
        return;
    if (!m_concentrador)
        return;
    m_concentrador->AcertaDataHora();
    m_ambiente.Dialogos->Informacao(QStringLiteral("Data/Hora sincronizada com sucesso!"));
    m_ambiente.Janela->FechaJanela();
}

// ---------------------------------------------------------------- shutdown

void TComunicador::FormClose() {
    if (m_concentrador)
        m_concentrador->FinalizaSerial();
    m_monitor.Parando();
}

void TComunicador::FormDestroy() {
    m_concentrador.reset();
}

// ---------------------------------------------------------------- logs

void TComunicador::GravaLogErro(const QString& texto) {
    m_arquivos.GravaLogErro(texto);
}

void TComunicador::EscreveLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                                   double litros, double total, double precoUnit,
                                   const QString& sequencia, const QString& id,
                                   const QString& canal) {
    const QString linha = TLogArquivos::MontaLinhaLog(data, hora, codBico, litros, total, precoUnit,
                                                      sequencia, id, canal);
    m_arquivos.EscreveLinhaLog(
        linha, [this](const QString& l) { m_ambiente.Janela->AcrescentaLinhaLog(l); });
}
