#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/CicloLeitura.h"
#include "app/ConfiguracaoEstacao.h"
#include "app/Inicializacao.h"
#include "app/LogArquivos.h"
#include "app/LogComunicador.h"
#include "app/MonitorEstacao.h"
#include "app/SaudeBanco.h"
#include "app/Supervisor.h"
#include "base/Relogio.h"
#include "capture/AvisosCaptura.h"
#include "capture/Estacao.h"
#include "capture/ProcessaAbastecimento.h"
#include "data/Bde.h"

class TConcentrador;
class TDialogos;
class TJanelaComunicador;

// Everything from outside that the program's core uses.
struct TAmbienteComunicador {
    TDialogos* Dialogos = nullptr;
    const TRelogio* Relogio = nullptr;
    // Where the core shows what it does.
    TJanelaComunicador* Janela = nullptr;
    // Directory of the running program (log files, VarmenoECF.INI, BDE.ini)
    // and the working directory (Caminho.ini).
    QString DiretorioPrograma;
    QString DiretorioTrabalho;
    std::function<std::unique_ptr<TConcentrador>()> FabricaConcentrador;
    // Pause between connection attempts; the thread sleeps, no events run.
    int EsperaLigaBancoMs = 7000;
    // Least time between two reconnect attempts while the database is out
    // of reach, counted on `Cronometro` (by default the steady clock).
    int IntervaloReconexaoMs = 10000;
    const TCronometro* Cronometro = nullptr;
    // Lets pending events run inside a cycle; by default PassoEventosDoCiclo,
    // which keeps a person's input waiting.
    std::function<void()> ProcessaEventos;
    // The general error report for what escapes a cycle; by default the
    // error log.
    std::function<void(const QString&)> ReportaErro;
    // The program's version for its metrics file, known from the start (the
    // window's title takes it only later, from DefineVersao).
    QString Versao;
    // The service manager this process was started under; by default what
    // its environment says (none outside systemd).
    std::optional<TSupervisor::TAmbiente> Supervisor;
    // Set when the program is asked to end (SIGTERM); start-up looks at it.
    const std::atomic<bool>* Termino = nullptr;
};

// The program without its window, built and wired once here: the station
// (connection and long-lived datasets), the concentrator driver, the log,
// the polling cycle with the capture and the status publishing, the link's
// health, the checks on the stored fuelings, the service manager and the
// metrics file. Start-up is TInicializacao's; what the core shows goes to
// the window through TJanelaComunicador.
class TComunicador final : public QObject {
    Q_OBJECT
  public:
    static constexpr int CodigoFalhaInicio = TInicializacao::CodigoFalhaInicio;
    static constexpr int CodigoFalhaConfiguracao = TInicializacao::CodigoFalhaConfiguracao;
    static constexpr int PrazoPerguntaBancoS = TInicializacao::PrazoPerguntaBancoS;

    explicit TComunicador(TAmbienteComunicador ambiente, QObject* dono = nullptr);
    ~TComunicador() override;
    Q_DISABLE_COPY_MOVE(TComunicador)

    // Start-up steps 1-13.
    void FormCreate() { m_inicio.FormCreate(); }
    TInicializacao& Inicializacao() { return m_inicio; }

    // "Alterar &Data/Hora": asks, sets the concentrator clock and closes the
    // window. An error of the driver leaves it before the success box.
    void SpeedButton2Click();

    // The window closes (the serial port with it), and is destroyed.
    void FormClose();
    void FormDestroy();

    // What the fueling capture works with: this core's station, log,
    // dialogs and hooks.
    TCapturaAbastecimento::TAmbiente AmbienteCaptura();
    // The program's own capture and status publishing: the journal of
    // pending fuelings beside the program, the nozzle status pass over the
    // driver. Before FormCreate.
    void LigaCapturaDoPrograma();

    TEstacao& Estacao() { return m_estacao; }
    TCicloLeitura& Ciclo() { return m_ciclo; }
    const TSaudeBanco& Saude() const { return m_saude; }
    TAvisosCaptura& Avisos() { return m_avisos; }
    // The driver, empty until start-up has created it.
    TConcentrador* Concentrador() const { return m_concentrador.get(); }
    const TDatabaseBde& DbVarmeno() const { return m_dbVarmeno; }
    const QString& Versao() const { return m_versao; }
    void DefineVersao(const QString& versao);
    const TMonitorEstacao& Monitor() const { return m_monitor; }

    TLogArquivos& Arquivos() { return m_arquivos; }
    // The error log and the activity log: files, then the view.
    TRegistroLog& Log() { return m_log; }
    TDialogos& Dialogos() { return *m_ambiente.Dialogos; }
    const TRelogio& Relogio() const { return *m_ambiente.Relogio; }
    const QString& DiretorioPrograma() const { return m_configuracao.DiretorioPrograma(); }

  private:
    // The metrics file's path; an unreadable VarmenoECF.INI is kept for
    // start-up to report, since nothing may raise before it.
    QString LeArquivoMetricas();
    // The station's checks on prices and clock, and its health file.
    TObservadoresCaptura TodosObservadores();
    // Concentrator code -> CodBico, for the health file's labels; empty
    // while a screen's unit of work holds the connection.
    QHash<QString, QString> CodigosBicos();
    const TCronometro& Cronometro() const;

    TAmbienteComunicador m_ambiente;
    TConfiguracaoEstacao m_configuracao;
    QString m_erroConfiguracao;  // before m_monitor, which fills it
    TLogArquivos m_arquivos;
    TLogComunicador m_log;
    TCronometroSistema m_cronometroSistema;
    TEstacao m_estacao;
    TDatabaseBde m_dbVarmeno;
    TSaudeBanco m_saude;
    std::unique_ptr<TConcentrador> m_concentrador;
    QString m_versao;
    TAvisosCaptura m_avisos;
    TSupervisor m_supervisor;
    TMonitorEstacao m_monitor;
    TCicloLeitura m_ciclo;
    TInicializacao m_inicio;
};
