#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "capture/ObservadorCaptura.h"

class TConexao;
class TRegistroLog;

// Whether a fueling's closing totalizer is one: NULL (read as 0) and 0 are
// not, nor anything below.
bool TemEncerrante(double encerranteFinal);

// The most recent rows by sequence and register number, one per nozzle,
// among those dated :PDesde or later.
QString SqlUltimosAbastecimentos();

// Tells the station, in the error log, about fuelings it never received: a
// register number skipped, or litres a nozzle's totalizer counted that no
// stored fueling accounts for. It only reports; it never refuses or changes
// a fueling, and a failure of its own never reaches the storing.
//
// What came before is read from MvAbast once, before the first fueling of
// the run is stored, and then followed in memory.
class TContinuidadeAbastecimentos final {
  public:
    // The concentrator rounds volume and totalizer on their own; a
    // difference up to this many litres is no gap.
    static constexpr double ToleranciaLitros = 0.02;
    static constexpr int UltimoRegistro = 9999;

    explicit TContinuidadeAbastecimentos(TRegistroLog& log, TObservadoresCaptura observadores = {});
    Q_DISABLE_COPY_MOVE(TContinuidadeAbastecimentos)

    // The days before the first fueling's date that are read for what came
    // before: the window starts at the first and grows fourfold, up to the
    // last, until every nozzle wired to the concentrator has a row in it.
    static constexpr int JanelaInicialDias = 1;
    static constexpr int JanelaMaximaDias = 64;

    // The last register number and each nozzle's last closing totalizer, from
    // the most recent rows by sequence and register number among those dated
    // from the window's start on (later dates too: a concentrator's clock may
    // run ahead). A nozzle idle for longer than the widest window starts
    // afresh, as at its first fueling ever. `data` is the date of the first
    // fueling of the run. Raises on a database error (the check then stays
    // off until it is read).
    void Carrega(TConexao& conexao, const QDate& data);
    // The same from values at hand: the last register number handed over
    // (none when nothing was ever stored) and each nozzle's last closing
    // totalizer.
    void Inicia(std::optional<int> ultimoRegistro, QHash<QString, double> encerrantes);
    bool Carregado() const { return m_carregado; }

    // A record with a fueling that did not become a row (dropped, kept,
    // failed and waiting): its register number was handed over all the same.
    void Entregue(int id);
    // A committed fueling with its row in MvAbast. Writes one error-log line
    // per gap found; a fueling without a totalizer is followed by nothing
    // and leaves the nozzle's last one as it was.
    void Gravado(const QString& codBico, int id, double litros, double encerranteFinal);

    // What a gap looks like in the error log.
    static QString LinhaRegistros(int primeiro, int ultimo);
    static QString LinhaReinicio(int anterior, int id);
    static QString LinhaEncerrante(const QString& codBico, double anterior, double inicial);

  private:
    void ConfereRegistro(int id);
    void Grava(const QString& linha);

    TRegistroLog& m_log;
    TObservadoresCaptura m_observadores;
    bool m_carregado = false;
    std::optional<int> m_ultimoRegistro;
    QHash<QString, double> m_encerrantes;
};
