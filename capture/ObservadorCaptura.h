#pragma once

#include <vector>

#include "capture/DadosAbastecimento.h"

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
