#pragma once

#include <QChar>
#include <QHash>
#include <QString>

// One nozzle status publishing pass; raises on failure.
class TPublicacaoStatus {
  public:
    virtual ~TPublicacaoStatus() = default;
    virtual void AtualizaStatusBicos() = 0;
    // Concentrator code -> status letter, as the last good pass left them.
    virtual QHash<QString, QChar> LetrasPublicadas() const { return {}; }
};
