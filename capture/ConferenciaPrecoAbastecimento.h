#pragma once

#include <QSet>
#include <QString>

#include "capture/ObservadorCaptura.h"

class TAlteracoesPreco;
class TRegistroLog;

// Whether a fueling at `precoAbastecimento` on a nozzle whose sale price is
// `precoVenda` tells of a stale price: another price, and not the one a
// recent change on that nozzle replaced. A nozzle without a sale price
// (zero) says nothing.
bool PrecoAbastecimentoSuspeito(const QString& codBico, double precoAbastecimento,
                                double precoVenda, const TAlteracoesPreco& alteracoes);

// The error-log line.
QString TextoPrecoDiferente(const QString& codBico, double precoAbastecimento, double precoVenda);

// Compares each stored fueling's price with its nozzle's sale price (read by
// the capture in the fueling's transaction) and tells the error log when the
// pump sold at another price. It never touches the fueling; a price that
// could not be read is left for the next fueling.
class TConferenciaPrecoAbastecimento final : public TObservadorCaptura {
  public:
    TConferenciaPrecoAbastecimento(TRegistroLog& log, const TAlteracoesPreco& alteracoes);

    void Gravado(const TAbastecimentoGravado& abastecimento) override;

    // Some nozzle's last fueling was at another price than its sale price.
    bool EmAlerta() const { return !m_bicosDivergentes.isEmpty(); }

  private:
    TRegistroLog& m_log;
    const TAlteracoesPreco& m_alteracoes;
    QSet<QString> m_bicosDivergentes;
};
