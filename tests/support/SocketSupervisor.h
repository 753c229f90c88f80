/*
 * Holds a Unix datagram socket that the test binds itself. It is either abstract, with a name
 * unique to this pid, or a file in a private temporary folder. Endereco keeps the name, with a
 * leading '@' in the abstract case, to hand to the program under test. Recebidas drains the queued
 * datagrams without blocking, and Espera repeats that until a given message arrives.
 */
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstring>

// A socket of the test's own, as the service manager would hand one over.
class TSocketSupervisor {
  public:
    explicit TSocketSupervisor(bool abstrato) {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        QByteArray nome = abstrato
                              ? QByteArray("@comunicador-teste-") + QByteArray::number(::getpid())
                              : QFile::encodeName(m_pasta.filePath(QStringLiteral("notify")));
        // The length given to bind counts only the name's bytes, so no terminating nul is needed.
        std::memcpy(a.sun_path, nome.constData(), std::size_t(nome.size()));
        // A leading nul marks the abstract namespace; Endereco keeps the '@' spelling.
        if (abstrato)
            a.sun_path[0] = '\0';
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&a),
                         socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(nome.size()))),
                  0);
        Endereco = nome;
    }
    ~TSocketSupervisor() { ::close(m_fd); }
    TSocketSupervisor(const TSocketSupervisor&) = delete;
    TSocketSupervisor& operator=(const TSocketSupervisor&) = delete;

    QList<QByteArray> Recebidas() {
        QList<QByteArray> r;
        char buffer[256];
        // The socket is non-blocking, so recv returns -1 once the queue is empty and the loop
        // ends; a datagram longer than 256 bytes comes back truncated.
        for (ssize_t n; (n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0;)
            r << QByteArray(buffer, n);
        return r;
    }

    // Waits up to `prazoMs` for `mensagem`; what came until then, it last
    // when it came.
    QList<QByteArray> Espera(const QByteArray& mensagem, int prazoMs) {
        QList<QByteArray> r;
        QDeadlineTimer prazo(prazoMs);
        while (!prazo.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            // The timeout is at least 1 ms. On a timeout the loop goes back to check the deadline.
            if (::poll(&p, 1, int(std::max<qint64>(1, prazo.remainingTime()))) <= 0)
                continue;
            for (const QByteArray& m : Recebidas()) {
                r << m;
                // Any datagrams drained after the match in the same batch are dropped.
                if (m == mensagem)
                    return r;
            }
        }
        return r;
    }

    QByteArray Endereco;

  private:
    QTemporaryDir m_pasta;
    int m_fd = -1;
};
