#include "screens/LeituraEncerrante.h"

#include <string>

#include "base/Win1252.h"
#include "concentrator/ClassConcentrador.h"

namespace {
// The reading mode of the totalizer in litres, the letter L.
constexpr char ModoLeitura = 76;
}  // namespace

std::optional<double> LeEncerranteBico(TConcentrador& driver, const QString& codigoConcentrador) {
    driver.LerEncerrante(ModoLeitura, codigoConcentrador);
    const std::string codigo = driver.Encerrante.Codigo();
    const double valor = driver.Encerrante.Valor();
    if (valor > 0 && De1252(codigo.data(), qsizetype(codigo.size())) == codigoConcentrador)
        return valor;
    return std::nullopt;
}
