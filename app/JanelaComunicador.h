#pragma once

#include <QString>
#include <QStringList>

#include "app/EstadoCiclo.h"

// What the program shows in its window, or asks of it.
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
    virtual void MostraSituacao(const TEstadoCiclo& /*estado*/) {}
};
