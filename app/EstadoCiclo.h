#pragma once

#include <QChar>
#include <QDateTime>
#include <QHash>
#include <QString>

// Trouble the station should see without opening the window: the tray's
// alerts.
struct TSituacaoEstacao {
    bool BancoInacessivel = false;
    bool Pendentes = false;            // fuelings in the journal, not yet stored
    bool Retidos = false;              // kept records exist
    bool PrecoDivergente = false;      // a fueling at another price than its nozzle's
    bool RelogioConcentrador = false;  // the concentrator's clock drifts
    bool ArquivoInutilizavel = false;  // a file of the program's folder cannot be used
    bool operator==(const TSituacaoEstacao&) const = default;
};

// The station as a cycle left it, taken once after start-up and after every
// cycle: the window and its tray show it, the metrics file writes it.
struct TEstadoCiclo {
    TSituacaoEstacao Situacao;
    // The database answers and the link is up.
    bool BancoAcessivel = false;
    int PendentesDiario = 0;
    QDateTime PendenteMaisAntigo;  // invalid when none waits
    int RetidosArquivo = 0;
    // Concentrator code -> status letter, as the last good pass left them.
    QHash<QString, QChar> Letras;
    // A backlog drains: cycles come back to back.
    bool Recuperando = false;
};
