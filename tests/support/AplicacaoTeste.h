#pragma once

// The test process's one application object: the program's own (widgets,
// offscreen) for the tests that show windows, a core one for the rest.
// Whichever comes first stays for the whole process.

#include <QApplication>
#include <QCoreApplication>

#include "ui/Aplicacao.h"

inline void GaranteAplicacao() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char nome[] = "teste";
    static char* argv[] = {nome, nullptr};
    auto* app = new TAplicacao(argc, argv);
    app->setQuitOnLastWindowClosed(false);
}
