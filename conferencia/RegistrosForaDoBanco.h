#pragma once

#include <QString>
#include <vector>

#include "conferencia/LivroEncerrantes.h"

// The journal's pending fuelings and the kept records of the program's
// directory, read through the capture's own read-only functions, never
// written; records that name no nozzle or carry no number are left out.
std::vector<TRegistroForaDoBanco> LeRegistrosForaDoBanco(const QString& diretorioPrograma);
