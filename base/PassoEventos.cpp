/*
 * Runs one pass of pending events while keyboard and mouse input stay queued.
 */
#include "base/PassoEventos.h"

#include <QCoreApplication>
#include <QEventLoop>

void PassoEventosDoCiclo() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
