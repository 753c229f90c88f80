#pragma once

#include <QString>
#include <vector>

// A fueling committed to MvAbast, as the capture stored it.
struct TAbastecimentoGravado {
    QString CodBico;
    QString CodigoConcentrador;
    QString Data;  // "dd/mm/yyyy", as the concentrator dated it
    QString Hora;  // "hh:mm" or "hh:mm:ss"
    double Litros = 0;
    double Valor = 0;
    double PrecoUnit = 0;
    // The nozzle's registered price (PrecoVenda) in the fueling's own
    // transaction; negative when unknown.
    double PrecoCadastro = -1;
};

// What whoever watches the station (its health file, the checks on prices
// and the concentrator's clock) learns from the capture. Called after the
// fact, outside any unit of work; an observer handles its own errors.
class TObservadorCaptura {
  public:
    virtual ~TObservadorCaptura() = default;
    // The concentrator answered a read, with a fueling (`abastecimento`) or
    // without one; the journal's retries are no read.
    virtual void Lido(bool /*abastecimento*/) {}
    virtual void Gravado(const TAbastecimentoGravado& /*abastecimento*/) {}
    // Moved to the kept-records file.
    virtual void Retido() {}
    // A record without volume or price, left as the capture always has.
    virtual void Descartado() {}
    // Register numbers skipped, and a totalizer that does not follow on.
    virtual void Lacuna() {}
    virtual void DivergenciaEncerrante() {}
};

using TObservadoresCaptura = std::vector<TObservadorCaptura*>;

// Tells each observer; one that fails never stops the others or the capture.
template <typename F>
void Avisa(const TObservadoresCaptura& observadores, F&& aviso) noexcept {
    for (TObservadorCaptura* o : observadores) {
        try {
            aviso(*o);
        } catch (...) {
        }
    }
}
