#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// Readiness and liveness for a service manager (systemd's notification
// protocol): "READY=1" once start-up has finished, "WATCHDOG=1" while polling
// cycles keep completing, "STOPPING=1" on the way out; while start-up waits
// (for the database, for a person at a box) "STATUS=" says why and
// "EXTEND_TIMEOUT_USEC=" keeps the start from timing out. Started without a
// supervisor (no NOTIFY_SOCKET), it does nothing.
class TSupervisor final {
  public:
    struct TAmbiente {
        QByteArray Socket;      // NOTIFY_SOCKET: a path, or "@name" (abstract)
        qint64 WatchdogUs = 0;  // WATCHDOG_USEC; 0 = no watchdog
        // A monotonic clock in milliseconds; by default the system's.
        std::function<qint64()> RelogioMs;
    };
    // What the service manager handed this process; a watchdog meant for
    // another process (WATCHDOG_PID) is not ours.
    static TAmbiente DoProcesso();

    explicit TSupervisor(TAmbiente ambiente = DoProcesso());
    ~TSupervisor();
    Q_DISABLE_COPY_MOVE(TSupervisor)

    bool Ativo() const { return m_socket >= 0; }
    bool TemWatchdog() const { return Ativo() && m_intervaloMs > 0; }

    void Pronto();
    // What the program is doing, for `systemctl status`.
    void Estado(const QString& texto);
    // The start may take `segundos` more from now.
    void EstendeInicio(int segundos);
    // A cycle has completed: the keep-alive goes out, at most four times per
    // watchdog interval. A cycle that does not complete sends none, so the
    // service manager sees a program that stopped polling.
    void CicloConcluido();
    void Parando();

  private:
    void Envia(const QByteArray& mensagem);

    int m_socket = -1;
    QByteArray m_endereco;
    qint64 m_intervaloMs = 0;
    std::function<qint64()> m_relogioMs;
    std::optional<qint64> m_ultimoSinal;
};
