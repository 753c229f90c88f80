#pragma once

#include <QDate>
#include <QString>
#include <cstdio>

#include "base/Arquivo.h"

// The activity log and the error log as the lower layers see them;
// TLogComunicador implements it (files beside the program and the view).
class TRegistroLog {
  public:
    virtual ~TRegistroLog() = default;

    // One time-stamped line "dd/mm/yy hh:mm:ss text" in LogErroConcentrador.
    virtual void GravaLogErro(const QString& texto) = 0;

    // One fueling line in the day's LogFluvio file and in the on-screen view.
    // The total (5) comes after the unit price (6) in the line.
    virtual void EscreveLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                                 double litros, double total, double precoUnit,
                                 const QString& sequencia, const QString& id,
                                 const QString& canal) = 0;

    // Whether the activity log already holds the line of a fueling with this
    // date, time, nozzle, litres and register number, in the files of the
    // days from `desde` to today: what a replay of a fueling asks before it
    // writes the line again. Raises when a file cannot be read.
    virtual bool TemLinhaLog(const QString& /*data*/, const QString& /*hora*/,
                             const QString& /*codBico*/, double /*litros*/, const QString& /*id*/,
                             const QDate& /*desde*/) {
        return false;
    }
    // Every fueling line written so far on disk, with its file's name.
    // Raises when the disk refuses; the lines may then be lost, and a later
    // call raises as well (a second flush would prove nothing).
    virtual void SincronizaLinhasLog() {}

    // A file of the program's folder that this account cannot use (`nome`,
    // `causa`: why): one error line naming it, again at most once an hour
    // while it lasts, and the tray's alert meanwhile. Never raises.
    virtual void FalhaArquivo(const QString& nome, const QString& causa) noexcept {
        try {
            GravaLogErro(TextoArquivoInutilizavel(nome, causa));
        } catch (...) {
        }
    }
    // The file is used again.
    virtual void ArquivoVoltou(const QString& /*nome*/) {}
    // Some file of the folder, the error log included, cannot be used now.
    virtual bool HaArquivoInutilizavel() const { return false; }
};

// One line in the error log; on stderr when there is no log or it cannot be
// written: nowhere else is left to tell.
inline void RegistraErro(TRegistroLog* log, const QString& texto) noexcept {
    try {
        if (log) {
            log->GravaLogErro(texto);
            return;
        }
    } catch (...) {
    }
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}
