// The Firebird client library: started once, on the first connection, and
// stopped once, by the program entry.
#include <ibase.h>

#include <atomic>

#include "data/ClienteFirebird.h"
#include "data/EncerramentoBanco.h"

namespace {

std::atomic<int> recusas{0};

// The client library catches SIGINT and SIGTERM itself and, on its own
// thread, shuts every attachment down at once: a pass cut in the middle and
// a race with the process's exit. The program takes those signals through
// its own close path, so the library's shutdown on a signal is refused.
int RecusaEncerramentoPorSinal(const int motivo, const int, void*) {
    if (motivo != fb_shutrsn_signal)
        return 0;
    ++recusas;
    return 1;
}

Firebird::IMaster* IniciaCliente() {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(status, RecusaEncerramentoPorSinal, fb_shut_confirmation, nullptr);
    return master;
}

}  // namespace

Firebird::IMaster* fb::Master() {
    static Firebird::IMaster* master = IniciaCliente();
    return master;
}

int fb::EncerramentosRecusados() {
    return recusas.load();
}

void EncerraBanco() {
    fb_shutdown(0, fb_shutrsn_app_stopped);
}
