/*
 * Gathers the fueling records that sit outside the database: first the journal's pending entries,
 * marked not retained, then the retained-records file in the program's directory, marked retained.
 * Retained records that carry a defect are skipped. Each record's bytes go through Decodifica,
 * which drops any record whose size does not match its form, whose litres or totalizer are not
 * finite, or that has no concentrator code.
 */
#include "conferencia/RegistrosForaDoBanco.h"

#include <QDir>
#include <cmath>
#include <optional>

#include "capture/DadosAbastecimento.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/RegistrosRetidos.h"

namespace {

std::optional<TRegistroForaDoBanco> Decodifica(const QByteArray& bytes, TFormaRegistro forma,
                                               bool retido) {
    // The length is checked before parsing, so TAbastecimentoLido::De is only handed bytes of the
    // size its form expects.
    if (bytes.size() != qsizetype(TamanhoRegistro(forma)))
        return std::nullopt;
    const TAbastecimentoLido a = TAbastecimentoLido::De(bytes, forma);
    if (!std::isfinite(a.Litros) || !std::isfinite(a.Encerrante) || a.CodigoConcentrador.isEmpty())
        return std::nullopt;
    TRegistroForaDoBanco f;
    f.CodConcentrador = a.CodigoConcentrador;
    f.Litros = a.Litros;
    f.Encerrante = a.Encerrante;
    f.Retido = retido;
    return f;
}

}  // namespace

std::vector<TRegistroForaDoBanco> LeRegistrosForaDoBanco(const QString& diretorioPrograma) {
    std::vector<TRegistroForaDoBanco> registros;
    const QDir pasta(diretorioPrograma);
    for (const TDiarioAbastecimentos::Entrada& e :
         TDiarioAbastecimentos::LePendentes(diretorioPrograma)) {
        if (auto r = Decodifica(e.Bytes, e.Forma, false))
            registros.push_back(std::move(*r));
    }
    // Pending entries come first and retained ones after, so the result keeps that order.
    for (const TRegistroRetido& retido :
         LeRegistrosRetidos(pasta.filePath(TDiarioAbastecimentos::NomeArquivoRetidos()))) {
        if (!retido.Defeito.isEmpty())
            continue;
        if (auto r = Decodifica(retido.Bytes, retido.Forma, true))
            registros.push_back(std::move(*r));
    }
    return registros;
}
