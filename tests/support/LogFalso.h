#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "base/RegistroLog.h"

// The one fake log of the tests: it keeps every error line and every
// fueling line it is given; a hook can make a write fail or look at the
// program at that moment.
class TLogFalso final : public TRegistroLog {
  public:
    struct Linha {
        QString Data, Hora, CodBico;
        double Litros, Total, PrecoUnit;
        QString Sequencia, Id, Canal;
    };
    void GravaLogErro(const QString& texto) override {
        if (AoGravarErro)
            AoGravarErro();
        Erros << texto;
    }
    void EscreveLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                         double litros, double total, double precoUnit, const QString& sequencia,
                         const QString& id, const QString& canal) override {
        if (AoEscrever)
            AoEscrever();
        Linhas.push_back({data, hora, codBico, litros, total, precoUnit, sequencia, id, canal});
    }
    QStringList Erros;
    std::vector<Linha> Linhas;
    std::function<void()> AoGravarErro;
    std::function<void()> AoEscrever;
};
