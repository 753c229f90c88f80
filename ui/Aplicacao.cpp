/*
 * Wraps Qt's event dispatch so that an exception escaping any handler is reported instead of
 * leaving the event loop, either to the general error report or to stderr when none is set.
 */
#include "ui/Aplicacao.h"

#include <cstdio>

#include "base/Erro.h"
#include "ui/RelatorioErro.h"

namespace {
void Reporta(const QString& texto) {
    if (TRelatorioErro* relatorio = TRelatorioErro::Geral())
        relatorio->Reporta(texto);
    else
        std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}
}  // namespace

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv) {}

bool TAplicacao::notify(QObject* receptor, QEvent* evento) {
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& e) {
        Reporta(MensagemDe(e));
    } catch (...) {
        Reporta(TextoErroDesconhecido());
    }
    // After a caught exception, the event counts as not handled.
    return false;
}
