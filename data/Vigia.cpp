#include "data/Vigia.h"

#include <firebird/Interface.h>

#include "data/ClienteFirebird.h"

TVigia::~TVigia() {
    {
        std::lock_guard<std::mutex> trava(m_trava);
        m_fim = true;
        m_att = nullptr;
    }
    m_aviso.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TVigia::Arma(Firebird::IAttachment* att, int limiteMs) {
    bool acorda = false;
    {
        std::lock_guard<std::mutex> trava(m_trava);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Laco(); });
        const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
        // A deadline earlier than the one waited for must wake the thread.
        acorda = m_ocioso || prazo < m_prazoEsperado;
        m_att = att;
        m_prazo = prazo;
    }
    if (acorda)
        m_aviso.notify_all();
}

void TVigia::Desarma() {
    std::lock_guard<std::mutex> trava(m_trava);
    m_att = nullptr;
}

void TVigia::DefineInterrupcao(const std::atomic<bool>* pedido) {
    {
        std::lock_guard<std::mutex> trava(m_trava);
        m_interrupcao = pedido;
    }
    m_aviso.notify_all();
}

void TVigia::Laco() {
    using namespace std::chrono_literals;
    std::unique_lock<std::mutex> trava(m_trava);
    while (!m_fim) {
        if (!m_att) {
            m_ocioso = true;
            m_aviso.wait(trava);
            m_ocioso = false;
            continue;
        }
        const auto prazo = m_prazo;
        m_prazoEsperado = prazo;
        // A request to end is looked at every 50 ms while a call runs.
        const auto acorda =
            m_interrupcao ? std::min(prazo, std::chrono::steady_clock::now() + 50ms) : prazo;
        if (m_aviso.wait_until(trava, acorda) != std::cv_status::timeout)
            continue;  // disarmed or armed anew
        if (!m_att || m_prazo != prazo)
            continue;
        if (m_interrupcao && m_interrupcao->load()) {
            // The call fails as cancelled; the attachment stays usable for
            // the orderly end that follows.
            fb::TStatusMudo st;
            m_att->cancelOperation(&st, fb_cancel_raise);
            m_att = nullptr;
        } else if (std::chrono::steady_clock::now() >= prazo) {
            fb::TStatusMudo st;
            m_att->cancelOperation(&st, fb_cancel_abort);
            m_att = nullptr;
        }
    }
}
