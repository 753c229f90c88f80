/*
 * Collects the fuelling records that are still outside the database: the journal's pending entries
 * and the held records file in the program directory. Each record's bytes are decoded as a fid
 * record or a plain fuelling record. A record is dropped when its size is wrong, when its litres
 * or totalizer are not finite, or when its nozzle code cannot be turned into a concentrator code.
 * Held records come after the pending ones, and only held ones have Retido set.
 */
#include "screens/RegistrosForaDoBanco.h"

#include <QDir>
#include <cmath>
#include <cstring>

#include "base/Erro.h"
#include "base/Win1252.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/ProcessaAbastecimento.h"
#include "capture/RegistrosRetidos.h"
#include "capture/registros/Abastecimento.h"

namespace {

template <typename TRegistro>
std::optional<TRegistroForaDoBanco> Decodifica(const QByteArray& bytes, bool retido) {
    // Bytes of any other length than the record type's Tamanho are skipped, never read short.
    if (bytes.size() != qsizetype(TRegistro::Tamanho))
        return std::nullopt;
    TRegistro r;
    std::memcpy(r.Bytes, bytes.constData(), sizeof r.Bytes);
    if (!std::isfinite(r.TotalLitros()) || !std::isfinite(r.Encerrante()))
        return std::nullopt;
    TRegistroForaDoBanco f;
    try {
        const std::string hexa = r.CodBico();
        f.CodConcentrador =
            CodigoConcentradorDe(De1252(hexa.data(), static_cast<qsizetype>(hexa.size())));
    } catch (const EErro&) {
        return std::nullopt;
    }
    f.Litros = r.TotalLitros();
    f.Encerrante = r.Encerrante();
    f.Retido = retido;
    return f;
}

std::optional<TRegistroForaDoBanco> Decodifica(const QByteArray& bytes, bool fid, bool retido) {
    return fid ? Decodifica<TAbastecimentoFid>(bytes, retido)
               : Decodifica<TAbastecimento>(bytes, retido);
}

}  // namespace

std::vector<TRegistroForaDoBanco> LeRegistrosForaDoBanco(const QString& diretorioPrograma) {
    std::vector<TRegistroForaDoBanco> registros;
    const QDir pasta(diretorioPrograma);
    for (const TDiarioAbastecimentos::Entrada& e :
         TDiarioAbastecimentos::LePendentes(diretorioPrograma)) {
        if (auto r = Decodifica(e.Bytes, e.Forma == TFormaRegistro::Fid, false))
            registros.push_back(std::move(*r));
    }
    for (const TRegistroRetido& retido :
         LeRegistrosRetidos(pasta.filePath(TDiarioAbastecimentos::NomeArquivoRetidos()))) {
        // A held record that carries a defect note is left out.
        if (!retido.Defeito.isEmpty())
            continue;
        if (auto r = Decodifica(retido.Bytes, retido.Forma == TFormaRegistro::Fid, true))
            registros.push_back(std::move(*r));
    }
    return registros;
}
