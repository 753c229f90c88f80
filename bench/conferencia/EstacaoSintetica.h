#pragma once

// A station made up for the book's benchmarks: `Bicos` nozzles, three shifts
// a day for `Dias` days (and the shift before them), each shift's readings
// filed a second before its end, `PorBico` fuelings a nozzle made inside the
// engine by one INSERT ... SELECT. The last nozzle passes its top (1,000,000
// l) within the period.

#include <QDate>
#include <QDateTime>
#include <QString>

class TConexao;

struct TEstacaoSintetica {
    int Bicos = 0;
    int Dias = 0;
    int PorBico = 0;
    QDate Inicio;
    // A fueling of nozzle b holds LitrosBase + LitrosPorBico * b centilitres,
    // plus 0, 5 or 10 litres in turn.
    int LitrosBase = 0;
    int LitrosPorBico = 0;

    // Seconds between a nozzle's fuelings: spread evenly over the period.
    double Intervalo() const { return double(Dias) * 86400 / PorBico; }
    // A nozzle's k-th fueling, in seconds from the first day's start; the
    // nozzles a few seconds apart.
    qint64 Segundo(int k, int bico) const;
    // Where a nozzle's counter stands before the period, and after its k-th
    // fueling, in centilitres.
    qint64 Base(int bico) const;
    qint64 Encerrante(int k, int bico) const;
    // The morning after the last day.
    QDateTime Agora() const { return {Inicio.addDays(Dias), QTime(9, 0)}; }

    // Fills `arquivo`, a database just made with the demo schema, through
    // `conexao` (configured on it here); the seconds the fuelings and the
    // readings took.
    double Carrega(const QString& arquivo, TConexao& conexao) const;

  private:
    QString SqlCarga() const;
    void GravaLeituras(TConexao& conexao) const;
};

// The shift's key in MvTurno: the shift before the period is 0.
QString ControleTurno(int turno);
