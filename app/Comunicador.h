#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/CicloLeitura.h"
#include "app/ConfiguracaoEstacao.h"
#include "app/JanelaComunicador.h"
#include "app/LogArquivos.h"
#include "app/MonitorEstacao.h"
#include "app/SaudeBanco.h"
#include "app/Supervisor.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "capture/AvisosCaptura.h"
#include "capture/Estacao.h"
#include "capture/ProcessaAbastecimento.h"
#include "data/Bde.h"

class TConcentrador;
class TDialogos;

// Everything from outside that the logic uses.
struct TAmbienteComunicador {
    TDialogos* Dialogos = nullptr;
    const TRelogio* Relogio = nullptr;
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
    // Lets pending events run; by default QCoreApplication::processEvents.
    std::function<void()> ProcessaEventos;
    // The general error report for what escapes a handler; by default the
    // error log.
    std::function<void(const QString&)> ReportaErro;
    // The program's version for its metrics file, known from the start (the
    // window's title takes it only later, from DefineVersao).
    QString Versao;
    // The service manager this process was started under; by default what
    // its environment says (none outside systemd).
    std::optional<TSupervisor::TAmbiente> Supervisor;
};

// The main window's logic without widgets: the station (connection and
// long-lived datasets), the concentrator driver, the start-up sequence and
// the shutdown, the clock button and the logs. The polling cycle and the
// link's health are parts of their own, wired here.
class TComunicador final : public QObject, public TRegistroLog {
    Q_OBJECT
  public:
    // Exit codes of a start-up that ends the program: one a restart may mend
    // (the database, the disk), and one only a person can (the station's
    // configuration, the library, the serial port, the database's
    // structure); the service unit does not restart the second.
    static constexpr int CodigoFalhaInicio = 1;
    static constexpr int CodigoFalhaConfiguracao = 78;
    // The retry question answers "&Sim" by itself after this many seconds.
    static constexpr int PrazoPerguntaBancoS = 10;

    explicit TComunicador(TAmbienteComunicador ambiente, QObject* dono = nullptr);
    ~TComunicador() override;

    // Start-up steps 1-13 under one error handler.
    void FormCreate();
    void LigaBanco();
    bool AbreConexao();
    void EscreveCabecalhoLog();
    void ApagaAbastecimentosAntigos();

    // "Alterar &Data/Hora": asks, sets the concentrator clock and closes the
    // window. An error of the driver leaves it before the success box.
    void SpeedButton2Click();

    void FormClose();
    void FormDestroy();

    // TRegistroLog: file first, then the view.
    void GravaLogErro(const QString& texto) override;
    void EscreveLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                         double litros, double total, double precoUnit, const QString& sequencia,
                         const QString& id, const QString& canal) override;

    void RestoreMainWindow();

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
    TDialogos& Dialogos() { return *m_ambiente.Dialogos; }
    const TRelogio& Relogio() const { return *m_ambiente.Relogio; }
    const QString& DiretorioPrograma() const { return m_configuracao.DiretorioPrograma(); }

  private:
    // The station's checks on prices and clock, and its health file.
    TObservadoresCaptura TodosObservadores();
    TEstadoCiclo EstadoCiclo() const;
    // Concentrator code -> CodBico, for the health file's labels; empty
    // while a screen's unit of work holds the connection.
    QHash<QString, QString> CodigosBicos();
    // Start-up waits for the database: the error log, the tray and the
    // service manager hear when it starts and when it ends.
    void EsperaBanco(bool esperando);
    // The start ends the program; `codigo` is its exit code.
    void FalhaInicio(const QString& motivo, int codigo);

    TAmbienteComunicador m_ambiente;
    TConfiguracaoEstacao m_configuracao;
    TLogArquivos m_arquivos;
    TCronometroSistema m_cronometroSistema;
    TEstacao m_estacao;
    TDatabaseBde m_dbVarmeno;
    TSaudeBanco m_saude;
    TCicloLeitura m_ciclo;
    std::unique_ptr<TConcentrador> m_concentrador;
    QString m_versao;
    TAvisosCaptura m_avisos;
    TSupervisor m_supervisor;
    TMonitorEstacao m_monitor;
    // Keeps the service manager's start timeout away while start-up waits
    // on a box or the database.
    QTimer m_extensaoInicio;
    QString m_erroConexao;  // why the last AbreConexao failed
    bool m_esperandoBanco = false;
};
