#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class TCicloLeitura;
class TConcentrador;
class TConfiguracaoEstacao;
struct TDatabaseBde;
class TDialogos;
enum class TTipoMensagem;
class TEstacao;
class TJanelaComunicador;
class TLogArquivos;
class TMonitorEstacao;
class TRegistroLog;
class TRelogio;
class TSupervisor;

// The start-up sequence (steps 1-13 of FormCreate): the log views, the
// database with its wait, the station's parameters and structure, the
// driver and its serial port, the clock, the polling timer, the FID switch,
// the purge. Anything that fails ends the program by itself: a line in the
// error log, and a box that closes by itself unless a service manager runs
// the program (then nobody is at the screen). A request to end (SIGTERM)
// stops start-up at once, waits and the purge included, and the program
// ends as "&Sair" ends it.
class TInicializacao final : public QObject {
    Q_OBJECT
  public:
    // Everything belongs to the program and outlives this object.
    struct TPartes {
        TDialogos& Dialogos;
        const TRelogio& Relogio;
        TJanelaComunicador& Janela;
        const TConfiguracaoEstacao& Configuracao;
        TLogArquivos& Arquivos;
        TRegistroLog& Log;
        TEstacao& Estacao;
        const TDatabaseBde& DbVarmeno;
        TSupervisor& Supervisor;
        TMonitorEstacao& Monitor;
        TCicloLeitura& Ciclo;
        // Filled by step 8.
        std::unique_ptr<TConcentrador>& Concentrador;
        std::function<std::unique_ptr<TConcentrador>()> FabricaConcentrador;
        // Pause between connection attempts; no events run.
        int EsperaLigaBancoMs = 7000;
        // Set when the program is asked to end (SIGTERM); may be null.
        const std::atomic<bool>* Termino = nullptr;
        // What reading the configuration found wrong before start-up (an
        // unreadable VarmenoECF.INI); empty when nothing.
        QString ErroConfiguracao;
    };

    // Exit codes of a start-up that ends the program: one a restart may mend
    // (the database, the disk), and one only a person can (the station's
    // configuration files, a login the database refuses, the library, the
    // serial port, the database's structure, a second copy); the service
    // unit does not restart the second.
    static constexpr int CodigoFalhaInicio = 1;
    static constexpr int CodigoFalhaConfiguracao = 78;
    // The retry question answers "&Sim" by itself after this many seconds.
    static constexpr int PrazoPerguntaBancoS = 10;
    // A start-up box closes by itself after this many seconds.
    static constexpr int PrazoCaixaS = 60;

    explicit TInicializacao(TPartes partes, QObject* dono = nullptr);
    Q_DISABLE_COPY_MOVE(TInicializacao)

    // Steps 1-13 under one error handler.
    void FormCreate();
    void LigaBanco();
    bool AbreConexao();
    void EscreveCabecalhoLog();
    void ApagaAbastecimentosAntigos();

  private:
    // Start-up waits for the database: the error log, the tray and the
    // service manager hear when it starts and when it ends.
    void EsperaBanco(bool esperando);
    // The start ends the program; `codigo` is its exit code.
    void FalhaInicio(const QString& motivo, int codigo);
    // The start was cut by a request to end: the close path of "&Sair".
    void Interrompida();
    bool TerminoPedido() const;
    // Raises what cuts start-up short when the program was asked to end.
    void VerificaTermino() const;
    // Sleeps `ms`, in steps; false when the program was asked to end.
    bool Espera(int ms) const;
    // A box that closes by itself; none under a service manager.
    void Caixa(TTipoMensagem tipo, const QString& texto);
    // A login the database refused ends start-up; waiting cannot mend it.
    void ExigeLoginAceito() const;

    TPartes m_partes;
    // Keeps the service manager's start timeout away while start-up waits
    // on a box or the database.
    QTimer m_extensaoInicio;
    QString m_erroConexao;         // why the last AbreConexao failed
    bool m_loginRecusado = false;  // ... and whether the database refused the login
    bool m_esperandoBanco = false;
};
