/*
 * Decodes a concentrator record into TAbastecimentoLido. It copies the numbers and the
 * Windows-1252 texts, then reads address, date and time from them. A failure is kept in Defeito
 * instead of being raised, so a bad record still yields every field that could be read. One
 * template serves both record forms, and bytes are routed through ComRegistro to the matching
 * overload.
 */
#include "capture/DadosAbastecimento.h"

#include <cmath>
#include <string>

#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "concentrator/EnderecoBico.h"

namespace {

QString Texto(const std::string& bytes) {
    return De1252(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Runs `le`; on a conversion error keeps its message as the record's first
// defect and leaves the field empty.
template <typename F>
void Le(QString& defeito, F&& le) {
    try {
        le();
    } catch (const std::exception& e) {
        // Only the first defect is kept. Non-numeric litres or totalizer come first, then address,
        // date and time in that order.
        if (defeito.isEmpty())
            defeito = MensagemDe(e);
    }
}

template <typename TRegistro>
TAbastecimentoLido Decodifica(const TRegistro& r, TFormaRegistro forma) {
    TAbastecimentoLido a;
    a.Forma = forma;
    a.Presente = r.Presente();
    a.Valor = r.TotalDinheiro();
    a.Litros = r.TotalLitros();
    a.PrecoUnit = r.PU();
    a.Endereco = Texto(r.CodBico());
    a.Data = Texto(r.Data());
    a.Hora = Texto(r.Hora());
    a.Registro = r.Registro();
    a.Encerrante = r.Encerrante();
    // Chosen at compile time: only a record type with CodFid() fills the tag.
    if constexpr (requires { r.CodFid(); })
        a.CodFid = Texto(r.CodFid());

    // No such fueling can be stored, and it is no empty record either.
    if (!std::isfinite(a.Litros) || !std::isfinite(a.Encerrante)) {
        a.Defeito = QStringLiteral(
                        "O registro traz litros ou encerrante que não são números (litros: %1, "
                        "encerrante: %2)")
                        .arg(a.Litros)
                        .arg(a.Encerrante);
    }
    // Still run after a numeric defect, so the readable fields stay filled.
    Le(a.Defeito, [&] { a.CodigoConcentrador = CodigoConcentradorDe(a.Endereco); });
    Le(a.Defeito, [&] { a.Dia = StrToDate(a.Data); });
    Le(a.Defeito, [&] { a.Horario = StrToTime(a.Hora); });
    return a;
}

}  // namespace

bool TAbastecimentoLido::SemVolumeOuPreco() const {
    // Rounded to two decimals: 0.004 litres gives 0.00, which counts as no fueling.
    return Arredonda(Litros, 2) == 0 || Arredonda(PrecoUnit, 2) == 0;
}

TAbastecimentoLido TAbastecimentoLido::De(const TAbastecimento& registro) {
    return Decodifica(registro, TFormaRegistro::Padrao);
}

TAbastecimentoLido TAbastecimentoLido::De(const TAbastecimentoFid& registro) {
    return Decodifica(registro, TFormaRegistro::Fid);
}

TAbastecimentoLido TAbastecimentoLido::De(const QByteArray& bytes, TFormaRegistro forma) {
    return ComRegistro(bytes, forma, [](const auto& registro) { return De(registro); });
}
