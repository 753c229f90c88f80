#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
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
    // Raises EArquivoInutilizavel when the file cannot be created, opened or
    // locked.
    bool Adquire();
    bool Adquirida() const { return m_arquivo.has_value(); }
    void Libera();

    const QString& Caminho() const { return m_caminho; }

  private:
    QString m_caminho;
    std::optional<TArquivo> m_arquivo;
};

// What a second copy does before it ends.
struct TAvisoOutraCopia {
    TDialogos& Dialogos;
    // One line in the error log.
    std::function<void(const QString&)> GravaLogErro;
    // A service manager runs the program: nobody is at the screen.
    bool SemTela = false;
    // The box closes by itself after this many seconds.
    int PrazoS = 60;
};

// At start-up: true when this copy must end (with the code only a person
// can mend) before touching the concentrator or any other file: another
// copy already runs from the same folder, or the lock's file cannot be used
// (a link, a folder, ...: the line names it and why). Before, one line in
// the error log and, with somebody at the screen, an information box that
// closes by itself.
bool OutraCopiaEmExecucao(TTravaExecucao& trava, const TAvisoOutraCopia& aviso);
