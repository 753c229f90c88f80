#pragma once

#include <QObject>
#include <atomic>

class QSocketNotifier;

// SIGTERM and SIGINT (logout, shutdown, a service stop, Ctrl+C) turned into
// an ordinary event of the event loop, so they take the same close path as
// the tray's "&Sair" and never interrupt a cycle. One instance at a time;
// the previous handlers come back when it is destroyed. Signals that come
// before Ativa() wait in the pipe; start-up, which runs before the event
// loop, looks at Pedido() between its steps and in its waits.
class TSinaisTermino final : public QObject {
    Q_OBJECT
  public:
    explicit TSinaisTermino(QObject* dono = nullptr);
    ~TSinaisTermino() override;
    Q_DISABLE_COPY_MOVE(TSinaisTermino)

    void Ativa();
    // Set once a signal has come; never cleared.
    static const std::atomic<bool>& Pedido();

  signals:
    void Termino(int sinal);

  private:
    void Le();
    QSocketNotifier* m_notificador = nullptr;
};
