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
    // Looked up in the lines kept (a fake log has one day).
    bool TemLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                     double litros, const QString& id, const QDate& /*desde*/) override {
        ++Procuras;
        for (const Linha& l : Linhas) {
            if (l.Data == data && l.Hora == hora && l.CodBico == codBico &&
                qRound64(l.Litros * 1000) == qRound64(litros * 1000) &&
                l.Id.right(3) == id.right(3))
                return true;
        }
        return false;
    }
    void SincronizaLinhasLog() override {
        if (AoSincronizar)
            AoSincronizar();
        Sincronizadas = Linhas.size();
    }
    QStringList Erros;
    std::vector<Linha> Linhas;
    // How many of Linhas were on disk at the last flush; lookups made.
    std::size_t Sincronizadas = 0;
    int Procuras = 0;
    std::function<void()> AoGravarErro;
    std::function<void()> AoEscrever;
    std::function<void()> AoSincronizar;
};
