#pragma once

#include <QCoreApplication>

// A core application object for the tests that need an event loop and
// timers but no widgets; a widgets one made first (AplicacaoTeste.h) serves
// as well.
inline void GaranteAplicacaoCore() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char nome[] = "teste";
    static char* argv[] = {nome, nullptr};
    new QCoreApplication(argc, argv);
}
