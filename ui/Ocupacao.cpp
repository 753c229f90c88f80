#include "ui/Ocupacao.h"

namespace {

int s_ocupadas = 0;
std::vector<std::function<void()>> s_pendentes;

void Roda(std::vector<std::function<void()>>& pendentes) {
    // A request may add requests of its own; they wait for the next round.
    std::vector<std::function<void()>> agora;
    agora.swap(pendentes);
    for (const auto& pedido : agora)
        pedido();
}

}  // namespace

TOcupacao::TOcupacao() : m_viva(std::make_shared<bool>(true)) {}

TOcupacao::~TOcupacao() {
    *m_viva = false;
}

bool TOcupacao::Executa(const std::function<void()>& acao) {
    if (m_ocupada)
        return false;
    m_ocupada = true;
    ++s_ocupadas;
    const std::shared_ptr<bool> viva = m_viva;
    // What waited for the end is done also when the action raised.
    const auto fim = [this, &viva] {
        --s_ocupadas;
        if (*viva) {
            m_ocupada = false;
            Roda(m_pendentes);
        }
        if (s_ocupadas == 0)
            Roda(s_pendentes);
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

void TOcupacao::QuandoLivre(std::function<void()> pedido) {
    if (m_ocupada)
        m_pendentes.push_back(std::move(pedido));
    else
        pedido();
}

bool TOcupacao::AlgumaOcupada() {
    return s_ocupadas > 0;
}

void TOcupacao::QuandoTodasLivres(std::function<void()> pedido) {
    if (s_ocupadas > 0)
        s_pendentes.push_back(std::move(pedido));
    else
        pedido();
}
