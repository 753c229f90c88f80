/*
 * Keeps this program's recent price changes for each nozzle and answers whether a price was the
 * old one of a change still inside the validity window; entries older than the window are dropped
 * before each new record and each query.
 */
#include "capture/AlteracoesPreco.h"

#include <algorithm>
#include <cmath>

#include "base/Relogio.h"

// Both prices are rounded to thousandths: 4.9994 and 4.999 both give 4999 and count as equal,
// while 4.9996 gives 5000 and counts as different.
bool PrecoDiferente(double preco, double outro) {
    return std::llround(preco * 1000) != std::llround(outro * 1000);
}

TAlteracoesPreco::TAlteracoesPreco(const TCronometro& cronometro, qint64 validadeMs)
    : m_cronometro(cronometro), m_validadeMs(validadeMs) {}

void TAlteracoesPreco::Registra(const QString& codBico, double anterior, double novo) {
    if (!PrecoDiferente(anterior, novo))
        return;
    DescartaAntigas();
    m_alteracoes.push_back({codBico, anterior, novo, m_cronometro.Milissegundos()});
}

bool TAlteracoesPreco::PrecoAnteriorRecente(const QString& codBico, double preco) const {
    DescartaAntigas();
    return std::any_of(m_alteracoes.begin(), m_alteracoes.end(), [&](const TAlteracao& a) {
        return a.CodBico == codBico && !PrecoDiferente(a.Anterior, preco);
    });
}

void TAlteracoesPreco::DescartaAntigas() const {
    const qint64 agora = m_cronometro.Milissegundos();
    std::erase_if(m_alteracoes,
                  [&](const TAlteracao& a) { return agora - a.QuandoMs > m_validadeMs; });
}
