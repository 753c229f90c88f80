#include "ui/Ocupacao.h"

namespace {

// Every window's action counts, and what waits for all of them.
int s_ocupadas = 0;
TAdiamento s_todas;

void Roda(const std::vector<std::function<void()>>& pedidos) {
    // A request may add requests of its own; they wait for the next round.
    for (const auto& pedido : pedidos)
        pedido();
}

}  // namespace

TOcupacao::TOcupacao() : m_viva(std::make_shared<bool>(true)) {}

TOcupacao::~TOcupacao() {
    *m_viva = false;
}

bool TOcupacao::Executa(const std::function<void()>& acao) {
    if (m_acao.EmAndamento())
        return false;
    m_acao.Inicia();
    if (s_ocupadas++ == 0)
        s_todas.Inicia();
    const std::shared_ptr<bool> viva = m_viva;
    // What waited for the end is done also when the action raised.
    const auto fim = [this, &viva] {
        --s_ocupadas;
        if (*viva)
            Roda(m_acao.Termina());
        if (s_ocupadas == 0)
            Roda(s_todas.Termina());
    };
    try {
        acao();
    } catch (...) {
        fim();
        throw;
    }
    fim();
    return true;
}

bool TOcupacao::AlgumaOcupada() {
    return s_ocupadas > 0;
}

void TOcupacao::QuandoTodasLivres(std::function<void()> pedido) {
    s_todas.QuandoLivre(std::move(pedido));
}
