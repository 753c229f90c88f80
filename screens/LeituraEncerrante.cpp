#include "screens/LeituraEncerrante.h"

#include <string>

#include "base/Win1252.h"
#include "concentrator/ClassConcentrador.h"

std::optional<double> LeEncerranteBico(TConcentrador& driver, const QString& codigoConcentrador) {
    driver.LerEncerrante(static_cast<char>(companytec::ModoEncerranteL), codigoConcentrador);
    const std::string codigo = driver.Encerrante.Codigo();
    const double valor = driver.Encerrante.Valor();
    if (valor > 0 && De1252(codigo.data(), qsizetype(codigo.size())) == codigoConcentrador)
        return valor;
    return std::nullopt;
}
