/*
 * Speaks the service manager's datagram notification protocol. DoProcesso reads the environment
 * and then clears it. The constructor accepts only a socket name that fits and opens a
 * non-blocking datagram socket, and each notification is a single sendto. The injected millisecond
 * clock rate-limits the watchdog keep-alive, and Pronto stamps the first one.
 */
#include "app/Supervisor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QString>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

TSupervisor::TAmbiente TSupervisor::DoProcesso() {
    TAmbiente a;
    a.Socket = qgetenv("NOTIFY_SOCKET");
    bool ok = false;
    const qint64 us = qEnvironmentVariable("WATCHDOG_USEC").toLongLong(&ok);
    const QByteArray pid = qgetenv("WATCHDOG_PID");
    // An unset WATCHDOG_PID counts as this process; an unparsable or non-positive WATCHDOG_USEC
    // leaves WatchdogUs at 0.
    if (ok && us > 0 && (pid.isEmpty() || pid.toLongLong() == qint64(::getpid())))
        a.WatchdogUs = us;
    // Not handed on to anything this process starts.
    qunsetenv("NOTIFY_SOCKET");
    qunsetenv("WATCHDOG_USEC");
    qunsetenv("WATCHDOG_PID");
    return a;
}

TSupervisor::TSupervisor(TAmbiente ambiente) {
    const QByteArray& s = ambiente.Socket;
    sockaddr_un endereco{};
    // Anything else leaves m_socket at -1, so Ativo is false and every later call returns at once.
    if (s.isEmpty() || (s[0] != '/' && s[0] != '@') ||
        s.size() >= qsizetype(sizeof endereco.sun_path))
        return;
    m_endereco = s;
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // WATCHDOG_USEC 30000000 gives 30000 ms; under 1000 us it truncates to 0, which TemWatchdog
    // reads as no watchdog.
    m_intervaloMs = ambiente.WatchdogUs / 1000;
    m_relogioMs = std::move(ambiente.RelogioMs);
    if (!m_relogioMs) {
        // The timer sits in a shared_ptr so the lambda stays copyable for std::function; it starts
        // on the first reading.
        m_relogioMs = [relogio = std::make_shared<QElapsedTimer>()] {
            if (!relogio->isValid())
                relogio->start();
            return relogio->elapsed();
        };
    }
}

TSupervisor::~TSupervisor() {
    if (m_socket >= 0)
        ::close(m_socket);
}

void TSupervisor::Envia(const QByteArray& mensagem) {
    if (m_socket < 0)
        return;
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    std::memcpy(endereco.sun_path, m_endereco.constData(), std::size_t(m_endereco.size()));
    // An abstract name starts with a NUL byte instead of the '@'.
    if (endereco.sun_path[0] == '@')
        endereco.sun_path[0] = '\0';
    // The length covers just the name's bytes with no terminator, which an abstract name needs
    // because its bytes are taken exactly.
    const auto tamanho =
        socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(m_endereco.size()));
    // Never waits: a supervisor that does not read costs the cycle nothing.
    ::sendto(m_socket, mensagem.constData(), std::size_t(mensagem.size()), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&endereco), tamanho);
}

void TSupervisor::Pronto() {
    Envia("READY=1");
    if (TemWatchdog()) {
        Envia("WATCHDOG=1");
        m_ultimoSinal = m_relogioMs();
    }
}

void TSupervisor::Estado(const QString& texto) {
    QString linha = texto;
    // One line: the protocol reads a new line as the next assignment.
    linha.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Envia("STATUS=" + linha.toUtf8());
}

void TSupervisor::EstendeInicio(int segundos) {
    Envia("EXTEND_TIMEOUT_USEC=" + QByteArray::number(qint64(segundos) * 1000000));
}

void TSupervisor::CicloConcluido() {
    if (!TemWatchdog())
        return;
    const qint64 agora = m_relogioMs();
    // With a 30000 ms interval the quarter is 7500: a cycle ending 7499 ms after the last
    // keep-alive sends nothing, one at 7500 sends.
    if (m_ultimoSinal && agora - *m_ultimoSinal < m_intervaloMs / 4)
        return;
    Envia("WATCHDOG=1");
    m_ultimoSinal = agora;
}

void TSupervisor::Parando() {
    Envia("STOPPING=1");
}
