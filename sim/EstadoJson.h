#pragma once

// The simulated concentrator's state as the JSON file of its folder holds it.

#include <QJsonObject>

#include "sim/EstadoSimulador.h"

namespace sim {

QJsonObject EstadoParaJson(const TEstado& estado);
// Missing keys read as a fresh state's values.
TEstado EstadoDeJson(const QJsonObject& objeto);

}  // namespace sim
