#pragma once

#include <QSet>
#include <QString>

#include "capture/ObservadorCaptura.h"

class TAlteracoesPreco;
class TConexao;
class TRegistroLog;

// Prices are kept with three decimals; a difference beyond them is another
// price.
bool PrecoDiferente(double preco, double outro);

// Whether a fueling at `precoAbastecimento` on a nozzle whose sale price is
// `precoVenda` tells of a stale price: another price, and not the one a
// recent change on that nozzle replaced. A nozzle without a sale price
// (zero) says nothing.
bool PrecoAbastecimentoSuspeito(const QString& codBico, double precoAbastecimento,
                                double precoVenda, const TAlteracoesPreco& alteracoes);

// The error-log line.
QString TextoPrecoDiferente(const QString& codBico, double precoAbastecimento, double precoVenda);

// Reads the nozzle's sale price after each stored fueling and tells the error
// log when the pump sold at another price. It never touches the fueling; a
// failure of its own read is left for the next fueling.
class TConferenciaPrecoAbastecimento final : public TObservadorCaptura {
  public:
    TConferenciaPrecoAbastecimento(TConexao& conexao, TRegistroLog& log,
                                   const TAlteracoesPreco& alteracoes);

    void Gravado(const TAbastecimentoGravado& abastecimento) override;

    // Some nozzle's last fueling was at another price than its sale price.
    bool EmAlerta() const { return !m_bicosDivergentes.isEmpty(); }

  private:
    TConexao& m_conexao;
    TRegistroLog& m_log;
    const TAlteracoesPreco& m_alteracoes;
    QSet<QString> m_bicosDivergentes;
};
