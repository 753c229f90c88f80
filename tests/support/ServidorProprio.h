#pragma once

// A private Firebird server of one test alone, on a port of its own, laid out
// by scripts/firebird-server.sh: it is killed, frozen and started again in
// the middle of a run while the shared fixture's server serves the others.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "BancoTeste.h"

class TServidorProprio {
  public:
    explicit TServidorProprio(int porta) : m_porta(porta) { EXPECT_TRUE(m_pasta.isValid()); }
    ~TServidorProprio() { Executa(QStringLiteral("stop")); }
    TServidorProprio(const TServidorProprio&) = delete;
    TServidorProprio& operator=(const TServidorProprio&) = delete;

    // "start" or "stop", waited for.
    bool Executa(const QString& acao) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), Argumentos(acao));
        const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
        EXPECT_TRUE(ok) << acao.toStdString() << ": " << p.readAll().toStdString();
        return ok;
    }
    // The same, in `processo`, without waiting: the caller's event loop runs.
    void ExecutaSemEsperar(QProcess& processo, const QString& acao) const {
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.start(QStringLiteral("bash"), Argumentos(acao));
    }
    // SIGSTOP freezes it as a hung server or a pulled cable leaves a link;
    // SIGCONT brings it back; SIGKILL is a crash.
    bool Sinal(int sinal) const {
        QFile f(QDir(m_pasta.path()).filePath(QStringLiteral("firebird.pid")));
        const qint64 pid = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
        return pid > 0 && ::kill(pid_t(pid), sinal) == 0;
    }
    QString Endereco(const QString& arquivo) const {
        return QStringLiteral("127.0.0.1/%1:%2").arg(m_porta).arg(arquivo);
    }

  private:
    QStringList Argumentos(const QString& acao) const {
        QStringList args{QStringLiteral(COMUNICADOR_SOURCE_DIR "/scripts/firebird-server.sh"), acao,
                         m_pasta.path(), QString::number(m_porta)};
        if (acao == QLatin1String("start"))
            args << SenhaServidorTeste();
        return args;
    }

    int m_porta;
    QTemporaryDir m_pasta;
};
