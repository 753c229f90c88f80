#pragma once

// Driving a screen as an operator does: keys go to whatever control has the
// focus, as the keyboard sends them.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QWidget>

#include "AplicacaoTeste.h"

// Shows the window and waits until it has the keyboard.
inline bool MostraAtiva(QWidget* janela) {
    janela->show();
    QApplication::setActiveWindow(janela);
    return QTest::qWaitForWindowActive(janela);
}

inline void Tecla(Qt::Key tecla, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), tecla, mods);
}

inline void Digita(const QString& texto) {
    for (QChar c : texto)
        QTest::keyClick(static_cast<QWidget*>(nullptr), c.toLatin1());
}

// Runs the deletions a closed screen asked for.
inline void LiberaFechadas() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A button's accelerator, as the operator types it: the toolkit presses the
// button a moment later. Returns once the window's button with that
// accelerator has been pressed, its action run by then; false when none was.
inline bool Acelerador(QWidget* janela, Qt::Key tecla) {
    QAbstractButton* botao = nullptr;
    for (QAbstractButton* b : janela->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->isEnabled() && b->shortcut() == QKeySequence(Qt::ALT | tecla))
            botao = b;
    }
    if (botao == nullptr)
        return false;
    QSignalSpy clique(botao, &QAbstractButton::clicked);
    Tecla(tecla, Qt::AltModifier);
    return !clique.isEmpty() || clique.wait(5000);
}
