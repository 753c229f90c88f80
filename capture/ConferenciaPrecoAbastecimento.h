#pragma once

#include <QHash>
#include <QString>

#include "capture/ObservadorCaptura.h"

class TAlteracoesPreco;
class TCronometro;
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
// could not be read is left for the next fueling. A nozzle that keeps
// selling at the same other price is told once an hour, not at every
// fueling: each fueling is stored with its price, and a flood of equal
// lines would push the rest of the error log out of its bound.
class TConferenciaPrecoAbastecimento final : public TObservadorCaptura {
  public:
    static constexpr qint64 IntervaloLogMs = qint64{60} * 60 * 1000;

    TConferenciaPrecoAbastecimento(TRegistroLog& log, const TAlteracoesPreco& alteracoes,
                                   const TCronometro& cronometro);

    void Gravado(const TAbastecimentoGravado& abastecimento) override;

    // Some nozzle's last fueling was at another price than its sale price.
    bool EmAlerta() const { return !m_bicosDivergentes.isEmpty(); }

  private:
    // What a nozzle's last line said, in thousandths, and when.
    struct TDivergencia {
        qint64 Preco = 0;
        qint64 Venda = 0;
        qint64 LogMs = 0;
    };

    TRegistroLog& m_log;
    const TAlteracoesPreco& m_alteracoes;
    const TCronometro& m_cronometro;
    QHash<QString, TDivergencia> m_bicosDivergentes;
};
