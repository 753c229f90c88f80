// Any bytes as the kept-records file: read, each line described, and the file
// rewritten. A rewrite must give back every line it was handed, and a line
// that could be read must come back as the same record.
#include <cstdint>
#include <cstdlib>

#include "base/Erro.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/RegistrosRetidos.h"
#include "fuzz/ArquivoDaEntrada.h"

namespace {

bool MesmoRegistro(const TRegistroRetido& a, const TRegistroRetido& b) {
    if (!a.Defeito.isEmpty())
        return a.Linha == b.Linha && !b.Defeito.isEmpty();
    return b.Defeito.isEmpty() && a.LidoEm == b.LidoEm && a.Forma == b.Forma && a.Bytes == b.Bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QString caminho =
        ArquivoDaEntrada(TDiarioAbastecimentos::NomeArquivoRetidos(), dados, tamanho);
    if (caminho.isEmpty())
        return 0;
    try {
        const std::vector<TRegistroRetido> lidos = LeRegistrosRetidos(caminho);
        for (const TRegistroRetido& r : lidos)
            (void)DescreveRegistroRetido(r);
        ReescreveRegistrosRetidos(caminho, lidos);
        const std::vector<TRegistroRetido> relidos = LeRegistrosRetidos(caminho);
        if (relidos.size() != lidos.size())
            std::abort();
        for (std::size_t i = 0; i < lidos.size(); ++i)
            if (!MesmoRegistro(lidos[i], relidos[i]))
                std::abort();
    } catch (const EErro&) {
        // A file that cannot be read or written is reported by the program.
    }
    return 0;
}
