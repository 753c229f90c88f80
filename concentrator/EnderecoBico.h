#pragma once

#include <QString>

// A nozzle has two names on the concentrator: the station keeps its code as
// three decimal digits ("004"), the library addresses it by the same number
// in upper-case hexadecimal of at least two digits ("04"). Fuelings come
// back with the hexadecimal form.

// "004" -> "04", "196" -> "C4", "256" -> "100". Raises the integer
// conversion error on a code that is not a decimal integer.
QString EnderecoBico(const QString& codigo);

// "1F" -> "031", "ff" -> "255". Raises on an empty or non-hexadecimal
// address.
QString CodigoConcentradorDe(const QString& endereco);
