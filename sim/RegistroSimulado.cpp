/*
 * Turns a queued fueling into the raw record bytes the simulated library hands over.
 * PreencheRegistro first floods the whole buffer, either with the single byte a test forced or
 * with Padrao. It then sets the present flag and writes each field at the offsets of the chosen
 * layout. The Fid layout also gets the tag in its own field.
 */
#include "sim/RegistroSimulado.h"

#include <cstring>

namespace sim {

namespace {

// A field as the fueling asks for it: its text, with the length byte it was
// given when it must lie.
void GravaCampo(unsigned char* campo, std::size_t tamanho, const QByteArray& texto,
                int comprimento) {
    // A negative comprimento passes std::nullopt. Any other value is cast to one byte, so 300
    // would become 44, though simconc masks its lengths to 0..255 first.
    registro::GravaShortString(
        campo, tamanho, texto.toStdString(),
        comprimento >= 0 ? std::optional<unsigned char>(static_cast<unsigned char>(comprimento))
                         : std::nullopt);
}

template <typename TRegistro>
void PreencheCampos(const TPendente& a, unsigned char* bytes) {
    registro::Grava<std::int64_t>(bytes + TRegistro::OfsTotalDinheiro, a.Valor);
    registro::Grava<double>(bytes + TRegistro::OfsTotalLitros, a.Litros);
    registro::Grava<std::int64_t>(bytes + TRegistro::OfsPU, a.Preco);
    // CodigoBruto, when set, replaces the hex rendering of Codigo, so any text at all can be
    // stored as the nozzle code.
    GravaCampo(bytes + TRegistro::OfsCodBico, TRegistro::TamCodBico,
               a.CodigoBruto ? *a.CodigoBruto : CodigoHex(a.Codigo), a.TamCodigo);
    GravaCampo(bytes + TRegistro::OfsData, TRegistro::TamData, a.Data, a.TamData);
    GravaCampo(bytes + TRegistro::OfsHora, TRegistro::TamHora, a.Hora, a.TamHora);
    registro::Grava<std::int32_t>(bytes + TRegistro::OfsRegistro, a.Registro);
    registro::Grava<double>(bytes + TRegistro::OfsEncerrante, a.Encerrante);
}

}  // namespace

void PreencheRegistro(const TPendente& a, unsigned char* bytes, TFormaRegistro forma) {
    const std::size_t tamanho = TamanhoRegistro(forma);
    if (a.TodosOsBytes) {
        std::memset(bytes, *a.TodosOsBytes, tamanho);
        return;
    }
    // Padrao fills every byte no field claims. The present flag sits at the same TAbastecimento
    // offset for both layouts.
    std::memset(bytes, Padrao, tamanho);
    bytes[TAbastecimento::OfsPresente] = 1;
    if (forma == TFormaRegistro::Fid) {
        PreencheCampos<TAbastecimentoFid>(a, bytes);
        GravaCampo(bytes + TAbastecimentoFid::OfsCodFid, TAbastecimentoFid::TamCodFid, a.Tag,
                   a.TamTag);
    } else {
        PreencheCampos<TAbastecimento>(a, bytes);
    }
}

}  // namespace sim
