#pragma once

#include <QString>
#include <QStringList>

// Trouble the station should see without opening the window.
struct TSituacaoEstacao {
    bool BancoInacessivel = false;
    bool Pendentes = false;            // fuelings in the journal, not yet stored
    bool Retidos = false;              // kept records exist
    bool PrecoDivergente = false;      // a fueling at another price than its nozzle's
    bool RelogioConcentrador = false;  // the concentrator's clock drifts
    bool operator==(const TSituacaoEstacao&) const = default;
};

// What the logic needs the main window to show or do.
class TJanelaComunicador {
  public:
    virtual ~TJanelaComunicador() = default;

    virtual void MostraCabecalho(const QStringList& linhas) = 0;
    virtual void LimpaLog() = 0;
    virtual void CarregaLog(const QStringList& linhas) = 0;
    virtual void AcrescentaLinhaLog(const QString& linha) = 0;
    // Status bar panel 0.
    virtual void MostraStatus(const QString& texto) = 0;

    virtual void RestoreMainWindow() = 0;
    virtual void HideMainWindow() = 0;
    // A close request the event loop handles later (start-up failure).
    virtual void PedeFechamento() = 0;
    // Closes the window now, the same path as the tray's "&Sair".
    virtual void FechaJanela() = 0;
    // Ends the event loop with `codigo` as the exit code; a request made
    // before the loop runs is kept.
    virtual void PedeFimAplicacao(int codigo = 0) = 0;
    // Start-up waits for the database: the tray's hint says so.
    virtual void AguardaBanco(bool /*aguardando*/) {}
    // After start-up and after every cycle.
    virtual void MostraSituacao(const TSituacaoEstacao& /*situacao*/) {}
};
