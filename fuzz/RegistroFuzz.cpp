// Any 144 or 176 bytes the concentrator's library may fill, through the
// decoding a fueling goes through before the database: the present flag,
// the rounding, the nozzle code, the short strings whatever their length
// bytes say, the date and time texts, the tag, the log line's numbers.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/Utilitarios.h"
#include "capture/DadosAbastecimento.h"
#include "capture/registros/Abastecimento.h"

namespace {

template <typename TRegistro>
void Decodifica(const std::uint8_t* dados, std::size_t tamanho) {
    TRegistro r;
    std::memset(r.Bytes, 0, sizeof r.Bytes);
    std::memcpy(r.Bytes, dados, std::min(tamanho, sizeof r.Bytes));
    const TAbastecimentoLido a = TAbastecimentoLido::De(r);
    if (!a.Presente || a.SemVolumeOuPreco())
        return;
    (void)FloatToStr(a.Valor);
    (void)FormataNumero(QStringLiteral("#,##0.000"), a.Litros);
    (void)FormataNumero(QStringLiteral("#,##0.00"), a.Encerrante);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho > TAbastecimento::Tamanho)
        Decodifica<TAbastecimentoFid>(dados, tamanho);
    else
        Decodifica<TAbastecimento>(dados, tamanho);
    return 0;
}
