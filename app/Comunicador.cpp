/*
 * Builds the program's core from the caller's environment and wires each part to the members built
 * before it, so declaration order in the header is also construction order: configuration, log
 * files, log, station, database health, checks, supervisor, monitor, polling cycle and start-up
 * each take references to earlier members. What the caller left empty gets a default here: the
 * event step, the driver factory and the clock. Closing stops the cycle before the serial port is
 * finished, and destruction releases the driver.
 */
#include "app/Comunicador.h"

#include "app/JanelaComunicador.h"
#include "base/Erro.h"
#include "base/PassoEventos.h"
#include "capture/CapturaComDiario.h"
#include "concentrator/AcertoRelogio.h"
#include "concentrator/ClassCompanyTec.h"
#include "concentrator/ClassConcentrador.h"
#include "concentrator/StatusBicos.h"
#include "data/DataSet.h"

namespace {
// The three pointers are only asserted in debug builds. Filling an empty ProcessaEventos here
// means every lambda below that calls m_ambiente.ProcessaEventos always has a target.
TAmbienteComunicador Completa(TAmbienteComunicador a) {
    Q_ASSERT(a.Dialogos && a.Relogio && a.Janela);
    if (!a.ProcessaEventos)
        a.ProcessaEventos = PassoEventosDoCiclo;
    return a;
}

// The driver over the library beside the program.
std::function<std::unique_ptr<TConcentrador>()> FabricaPadrao(const QString& diretorio) {
    // The directory is captured by value, and a driver is made only when start-up calls the
    // factory, not when the core is built.
    return [diretorio]() -> std::unique_ptr<TConcentrador> {
        return std::make_unique<TCompanyTec>(diretorio);
    };
}
}  // namespace

// m_ambiente is completed first because every later initializer reads from it.
TComunicador::TComunicador(TAmbienteComunicador ambiente, QObject* dono)
    : QObject(dono),
      m_ambiente(Completa(std::move(ambiente))),
      m_configuracao(m_ambiente.DiretorioPrograma, m_ambiente.DiretorioTrabalho),
      m_arquivos(*m_ambiente.Relogio, m_configuracao.DiretorioPrograma(),
                 [this] { m_ambiente.ProcessaEventos(); }),
      m_log(m_arquivos, *m_ambiente.Janela),
      m_dbVarmeno(m_configuracao.DbVarmeno()),
      m_saude(m_estacao.CnVarmeno(), m_log, Cronometro(), m_ambiente.IntervaloReconexaoMs),
      m_avisos(m_log, *m_ambiente.Relogio, Cronometro()),
      m_supervisor(m_ambiente.Supervisor ? std::move(*m_ambiente.Supervisor)
                                         : TSupervisor::DoProcesso()),
      m_monitor(
          TMonitorEstacao::TAmbiente{
              .Relogio = *m_ambiente.Relogio,
              .Cronometro = Cronometro(),
              .Log = m_log,
              .ArquivoMetricas = LeArquivoMetricas(),
              .Supervisor = &m_supervisor,
              .CodigosBicos = [this] { return CodigosBicos(); },
          },
          m_ambiente.Versao),
      m_ciclo(TAmbienteCiclo{
          .Estacao = m_estacao,
          .Saude = m_saude,
          .Janela = *m_ambiente.Janela,
          .Log = m_log,
          .Concentrador = m_concentrador,
          .ProcessaEventos = [this] { m_ambiente.ProcessaEventos(); },
          .ReportaErro = m_ambiente.ReportaErro,
          .Avisos = &m_avisos,
          .CicloConcluido = [this](const TEstadoCiclo& e) { m_monitor.CicloConcluido(e); },
          .Cronometro = &Cronometro(),
      }),
      m_inicio(TInicializacao::TPartes{
          .Dialogos = *m_ambiente.Dialogos,
          .Relogio = *m_ambiente.Relogio,
          .Janela = *m_ambiente.Janela,
          .Configuracao = m_configuracao,
          .Arquivos = m_arquivos,
          .Log = m_log,
          .Estacao = m_estacao,
          .DbVarmeno = m_dbVarmeno,
          .Supervisor = m_supervisor,
          .Monitor = m_monitor,
          .Ciclo = m_ciclo,
          .Concentrador = m_concentrador,
          .FabricaConcentrador = m_ambiente.FabricaConcentrador
                                     ? m_ambiente.FabricaConcentrador
                                     : FabricaPadrao(m_configuracao.DiretorioPrograma()),
          .EsperaLigaBancoMs = m_ambiente.EsperaLigaBancoMs,
          .Termino = m_ambiente.Termino,
          .ErroConfiguracao = m_erroConfiguracao,
      }) {
    m_estacao.CnVarmeno().DefineParametrosPadrao();
}

// Resetting the driver in the body runs before any member is destroyed, so the cycle and start-up,
// which hold references to m_concentrador, never see it destroyed under them.
TComunicador::~TComunicador() {
    FormDestroy();
}

// Runs inside m_monitor's initializer; m_erroConfiguracao is declared earlier and so already
// exists. On failure the message is kept and an empty path is handed to the monitor instead of
// raising.
QString TComunicador::LeArquivoMetricas() {
    try {
        return m_configuracao.LeArquivoMetricas();
    } catch (const std::exception& e) {
        m_erroConfiguracao = MensagemDe(e);
        return QString();
    }
}

// The reference stays valid for the core's lifetime: either the injected clock, which outlives it,
// or the member steady clock.
const TCronometro& TComunicador::Cronometro() const {
    return m_ambiente.Cronometro ? *m_ambiente.Cronometro : m_cronometroSistema;
}

TCapturaAbastecimento::TAmbiente TComunicador::AmbienteCaptura() {
    return TCapturaAbastecimento::TAmbiente{
        .Estacao = m_estacao,
        .Log = m_log,
        .Dialogos = Dialogos(),
        .RestoreMainWindow = [this] { m_ambiente.Janela->RestoreMainWindow(); },
        .ProcessaEventos = [this] { m_ambiente.ProcessaEventos(); },
        .Observadores = TodosObservadores(),
    };
}

// The checks' observers come first and the monitor is appended last, so it is told after them.
TObservadoresCaptura TComunicador::TodosObservadores() {
    TObservadoresCaptura observadores = m_avisos.Observadores();
    observadores.push_back(&m_monitor);
    return observadores;
}

void TComunicador::DefineVersao(const QString& versao) {
    m_versao = versao;
    m_monitor.DefineVersao(versao);
}

// With a duplicate CodConcentrador the last row read wins, since insert replaces the earlier
// value; both codes are trimmed before use.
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

// Both objects are handed to the cycle, which owns them from then on; calling this again replaces
// the previous capture and publication.
void TComunicador::LigaCapturaDoPrograma() {
    m_ciclo.DefineCaptura(
        std::make_unique<TCapturaComDiario>(AmbienteCaptura(), DiretorioPrograma(), Relogio()));
    // The driver exists only once start-up has created it.
    m_ciclo.DefinePublicacaoStatus(std::make_unique<TStatusBicos>(
        m_estacao.CnVarmeno(), [this] { return Concentrador(); }, m_log, &Relogio()));
}

void TComunicador::SpeedButton2Click() {
    // The window closes only when the clock adjustment reports success; a null driver is passed as
    // is when start-up has not created one.
    if (AcertaRelogioConcentrador(m_concentrador.get(), Dialogos(), Relogio().Agora()))
        m_ambiente.Janela->FechaJanela();
}

void TComunicador::FormClose() {
    // No cycle after the port is closed: the end is only posted, and a
    // timer already due (a backlog restarts the cycle at once) would read
    // the concentrator again before the event loop stops.
    m_ciclo.Desliga();
    // The driver may still be empty when start-up never created it.
    if (m_concentrador)
        m_concentrador->FinalizaSerial();
    m_monitor.Parando();
}

// Also called from the destructor, so it may run twice; resetting an empty pointer does nothing.
void TComunicador::FormDestroy() {
    m_concentrador.reset();
}
