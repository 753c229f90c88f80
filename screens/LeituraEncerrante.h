#pragma once

#include <QString>
#include <optional>

class TConcentrador;

// Reads a nozzle's totalizer in litres through the driver (LerEncerrante
// with the letter L and the decimal code as stored). The reading counts only
// when it is above 0 and names the code asked for; otherwise there is none.
// What the driver raises reaches the caller.
std::optional<double> LeEncerranteBico(TConcentrador& driver, const QString& codigoConcentrador);
