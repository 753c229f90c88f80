#pragma once

#include <functional>
#include <utility>
#include <vector>

// Something under way that a request must not cut (a polling cycle, a
// window's action that lets events run): a request made meanwhile waits for
// its end, in order; one made while nothing is under way runs at once.
class TAdiamento final {
  public:
    bool EmAndamento() const { return m_emAndamento; }

    void Inicia() { m_emAndamento = true; }
    // Ends it and hands over what waited; running it is the caller's
    // choice (at once, or once control is back in the event loop).
    std::vector<std::function<void()>> Termina() {
        m_emAndamento = false;
        return std::exchange(m_pendentes, {});
    }

    void QuandoLivre(std::function<void()> pedido) {
        if (m_emAndamento)
            m_pendentes.push_back(std::move(pedido));
        else
            pedido();
    }

  private:
    bool m_emAndamento = false;
    std::vector<std::function<void()>> m_pendentes;
};
