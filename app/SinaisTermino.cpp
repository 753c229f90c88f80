/*
 * Turns SIGTERM and SIGINT into a Qt signal. The handler sets a global flag and writes the signal
 * number as one byte into one end of a socket pair. Once enabled, a QSocketNotifier on the other
 * end drains the bytes and emits Termino for each. The pair and the saved previous handlers live
 * at file scope, which limits it to one instance; the destructor puts the old handlers back before
 * closing the pair.
 */
#include "app/SinaisTermino.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>

namespace {
int g_par[2] = {-1, -1};
std::atomic<bool> g_pedido{false};
// A handler may store to a lock-free atomic; a locking one could deadlock inside the handler.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
struct sigaction g_anteriorTerm;
struct sigaction g_anteriorInt;

void AoSinal(int sinal) {
    g_pedido.store(true);
    const unsigned char byte = static_cast<unsigned char>(sinal);
    // Only async-signal-safe calls here; a full pipe just drops the byte.
    [[maybe_unused]] const ssize_t n = ::write(g_par[0], &byte, 1);
}
}  // namespace

TSinaisTermino::TSinaisTermino(QObject* dono) : QObject(dono) {
    Q_ASSERT(g_par[0] < 0);
    // On failure no handler is installed and m_notificador stays null, so Ativa does nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_par) != 0)
        return;
    ::fcntl(g_par[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_par[1], F_SETFL, O_NONBLOCK);
    m_notificador = new QSocketNotifier(g_par[1], QSocketNotifier::Read, this);
    // Kept off until Ativa, so bytes written earlier wait in the socket and are read only once the
    // event loop can act on them.
    m_notificador->setEnabled(false);
    connect(m_notificador, &QSocketNotifier::activated, this, &TSinaisTermino::Le);

    struct sigaction acao = {};
    acao.sa_handler = AoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &acao, &g_anteriorTerm);
    ::sigaction(SIGINT, &acao, &g_anteriorInt);
}

TSinaisTermino::~TSinaisTermino() {
    if (g_par[0] < 0)
        return;
    ::sigaction(SIGTERM, &g_anteriorTerm, nullptr);
    ::sigaction(SIGINT, &g_anteriorInt, nullptr);
    delete m_notificador;
    ::close(g_par[0]);
    ::close(g_par[1]);
    g_par[0] = g_par[1] = -1;
}

const std::atomic<bool>& TSinaisTermino::Pedido() {
    return g_pedido;
}

void TSinaisTermino::Ativa() {
    if (m_notificador)
        m_notificador->setEnabled(true);
}

void TSinaisTermino::Le() {
    unsigned char byte = 0;
    while (::read(g_par[1], &byte, 1) == 1)
        emit Termino(byte);
}
