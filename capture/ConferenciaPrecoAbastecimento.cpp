/*
 * Flags a stored fueling whose unit price differs from its nozzle's registered sale price, unless
 * a recent price change on that nozzle explains it, and writes one error-log line. Each nozzle's
 * last divergence is kept in thousandths with the time its line was written. A repeat of the same
 * pair within the interval stays silent, and a fueling at the right price clears the nozzle.
 */
#include "capture/ConferenciaPrecoAbastecimento.h"

#include <cmath>

#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "base/Utilitarios.h"
#include "capture/AlteracoesPreco.h"

namespace {
const QString kMascaraPreco = QStringLiteral("0.000");
}

bool PrecoAbastecimentoSuspeito(const QString& codBico, double precoAbastecimento,
                                double precoVenda, const TAlteracoesPreco& alteracoes) {
    // A sale price that rounds to zero thousandths (0.0004 gives 0) means the nozzle has none, so
    // nothing is flagged.
    if (std::llround(precoVenda * 1000) <= 0)
        return false;
    return PrecoDiferente(precoAbastecimento, precoVenda) &&
           !alteracoes.PrecoAnteriorRecente(codBico, precoAbastecimento);
}

QString TextoPrecoDiferente(const QString& codBico, double precoAbastecimento, double precoVenda) {
    return QStringLiteral(
               "Preço do abastecimento diferente do preço de venda do bico %1: "
               "abastecimento R$ %2, cadastro R$ %3")
        .arg(codBico, FormatFloat(kMascaraPreco, precoAbastecimento),
             FormatFloat(kMascaraPreco, precoVenda));
}

TConferenciaPrecoAbastecimento::TConferenciaPrecoAbastecimento(TRegistroLog& log,
                                                               const TAlteracoesPreco& alteracoes,
                                                               const TCronometro& cronometro)
    : m_log(log), m_alteracoes(alteracoes), m_cronometro(cronometro) {}

void TConferenciaPrecoAbastecimento::Gravado(const TAbastecimentoGravado& abastecimento) {
    // Read by the capture in the fueling's own transaction.
    const double precoVenda = abastecimento.PrecoCadastro;
    // Negative means the price could not be read; the nozzle's state is left as it was.
    if (precoVenda < 0)
        return;
    const QString& codBico = abastecimento.Bico.CodBico;
    const double preco = abastecimento.Lido.PrecoUnit;
    if (!PrecoAbastecimentoSuspeito(codBico, preco, precoVenda, m_alteracoes)) {
        // Clearing here lets a later divergence be told at once, even within the hour.
        m_bicosDivergentes.remove(codBico);
        return;
    }
    // Kept in thousandths so that 5.899 and 5.8990001 both become 5899 and count as the same line.
    const TDivergencia agora{std::llround(preco * 1000), std::llround(precoVenda * 1000),
                             m_cronometro.Milissegundos()};
    const auto anterior = m_bicosDivergentes.constFind(codBico);
    // Logged at 0 ms, the same pair at 3,000,000 ms is skipped. At 3,600,000 ms it is logged
    // again. A skipped repeat leaves LogMs alone, so the hour counts from the last line written.
    if (anterior != m_bicosDivergentes.cend() && anterior->Preco == agora.Preco &&
        anterior->Venda == agora.Venda && agora.LogMs - anterior->LogMs < IntervaloLogMs)
        return;
    m_bicosDivergentes.insert(codBico, agora);
    m_log.GravaLogErro(TextoPrecoDiferente(codBico, preco, precoVenda));
}
