#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

class TCronometro;

// Prices are kept with three decimals; a difference beyond them is another
// price.
bool PrecoDiferente(double preco, double outro);

// The prices this program's price screen changed lately. A pump finishes at
// the old price a fueling started before the change, so for a while that
// price is no sign of a stale sale price.
class TAlteracoesPreco final {
  public:
    static constexpr qint64 ValidadeMs = qint64{10} * 60 * 1000;

    explicit TAlteracoesPreco(const TCronometro& cronometro, qint64 validadeMs = ValidadeMs);

    // After the new price is committed.
    void Registra(const QString& codBico, double anterior, double novo);
    // Whether `preco` was in force on `codBico` before a change made within
    // the last ValidadeMs; compared to the third decimal.
    bool PrecoAnteriorRecente(const QString& codBico, double preco) const;

  private:
    struct TAlteracao {
        QString CodBico;
        double Anterior = 0;
        double Novo = 0;
        qint64 QuandoMs = 0;
    };
    void DescartaAntigas() const;

    const TCronometro& m_cronometro;
    qint64 m_validadeMs;
    mutable std::vector<TAlteracao> m_alteracoes;
};
