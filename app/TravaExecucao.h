#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "base/Arquivo.h"

class TDialogos;

// An advisory lock (flock) on a file in the program directory, held by the
// running program. The system lets it go when the process ends, however it
// ends, so a crash never leaves a stale lock behind. Tools beside the program
// take the same lock to refuse to run while it runs.
class TTravaExecucao final {
  public:
    static QString NomeArquivo() { return QStringLiteral("Comunicador.trava"); }

    explicit TTravaExecucao(const QString& diretorio);
    ~TTravaExecucao();
    Q_DISABLE_COPY_MOVE(TTravaExecucao)

    // Takes the lock without waiting; false when another process holds it.
    // Raises when the file cannot be created or opened.
    bool Adquire();
    bool Adquirida() const { return m_arquivo.has_value(); }
    void Libera();

    const QString& Caminho() const { return m_caminho; }

  private:
    QString m_caminho;
    std::optional<TArquivo> m_arquivo;
};

// At start-up: true when another copy already runs from the same folder,
// after saying so in an information box; this copy must then end before
// touching the concentrator or the files. A folder that cannot hold the lock
// file lets the program run all the same (it takes no fueling while its
// journal cannot be written there).
bool OutraCopiaEmExecucao(TTravaExecucao& trava, TDialogos& dialogos);
