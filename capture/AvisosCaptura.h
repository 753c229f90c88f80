#pragma once

#include <QtGlobal>

#include "capture/AlteracoesPreco.h"
#include "capture/ConferenciaPrecoAbastecimento.h"
#include "capture/ObservadorCaptura.h"
#include "capture/RelogioConcentrador.h"

class TCronometro;
class TRegistroLog;
class TRelogio;

// The checks that watch what the capture stores and warn the station: a
// fueling at a stale price and a concentrator clock that drifts. They only
// write the error log and raise the tray's alert.
class TAvisosCaptura final {
  public:
    TAvisosCaptura(TRegistroLog& log, const TRelogio& relogio, const TCronometro& cronometro);
    Q_DISABLE_COPY_MOVE(TAvisosCaptura)

    TObservadoresCaptura Observadores() { return {&m_preco, &m_relogio}; }
    // What the price screen tells after it commits.
    TAlteracoesPreco& AlteracoesPreco() { return m_alteracoes; }

    bool PrecoDivergente() const { return m_preco.EmAlerta(); }
    bool RelogioDivergente() const { return m_relogio.EmAlerta(); }

  private:
    TAlteracoesPreco m_alteracoes;
    TConferenciaPrecoAbastecimento m_preco;
    TConferenciaRelogioConcentrador m_relogio;
};
