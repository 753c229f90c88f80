#pragma once

// The records the simulated library hands over, byte for byte.

#include "capture/registros/BytesRegistro.h"
#include "sim/EstadoSimulador.h"

namespace sim {

// Fills every byte of a record that no field claims, so a test can prove that
// nobody reads them.
inline constexpr unsigned char Padrao = 0xCC;

// The fueling in the record of that form; `bytes` holds TamanhoRegistro(forma).
void PreencheRegistro(const TPendente& a, unsigned char* bytes, TFormaRegistro forma);

}  // namespace sim
