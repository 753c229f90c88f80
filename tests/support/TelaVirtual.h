#pragma once

// A virtual display of the test's own (Xvfb) with a tray host (trayer), for
// tests that look at the built program's windows from outside, as a person
// at the station would: which are showing, and a picture of the screen.

#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

class TTelaVirtual {
  public:
    TTelaVirtual() {
        // Two test programs may look for a free display at once: a server
        // that cannot take the number ends at once, and the next is tried.
        for (int n = 90 + int(::getpid() % 16) * 10; n < 260; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            m_servidor.start(QStringLiteral("Xvfb"),
                             {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1024x640x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
            if (!m_servidor.waitForStarted(5000))
                return;
            QDeadlineTimer prazo(10000);
            while (!prazo.hasExpired() && m_servidor.state() == QProcess::Running &&
                   !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                QThread::msleep(50);
            if (m_servidor.state() == QProcess::Running &&
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                break;
            m_servidor.kill();
            m_servidor.waitForFinished(5000);
            m_display.clear();
        }
        if (m_display.isEmpty())
            return;
        m_bandeja.setProcessEnvironment(Ambiente());
        m_bandeja.start(
            QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
             QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
             QStringLiteral("28"), QStringLiteral("--transparent"), QStringLiteral("false")});
        m_pronta = m_bandeja.waitForStarted(5000);
        // The tray host takes a moment to claim the tray.
        QThread::msleep(800);
    }
    ~TTelaVirtual() {
        for (QProcess* p : {&m_bandeja, &m_servidor}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }
    TTelaVirtual(const TTelaVirtual&) = delete;
    TTelaVirtual& operator=(const TTelaVirtual&) = delete;

    bool Pronta() const { return m_pronta; }
    const QString& Display() const { return m_display; }

    // The environment of a program that shows its windows here.
    QProcessEnvironment Ambiente(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const {
        base.insert(QStringLiteral("DISPLAY"), m_display);
        base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        base.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return base;
    }

    // How many windows whose title matches `titulo` (a regular expression)
    // are showing.
    int Janelas(const QString& titulo) const {
        QProcess p;
        p.setProcessEnvironment(Ambiente());
        p.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), titulo});
        if (!p.waitForFinished(10000))
            return -1;
        return int(p.readAllStandardOutput().split('\n').count() - 1);
    }

    // A picture of the whole screen; false when it could not be taken.
    bool Captura(const QString& arquivo) const {
        QProcess p;
        p.setProcessEnvironment(Ambiente());
        p.start(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), arquivo});
        return p.waitForFinished(20000) && p.exitCode() == 0;
    }

  private:
    QProcess m_servidor;
    QProcess m_bandeja;
    QString m_display;
    bool m_pronta = false;
};
