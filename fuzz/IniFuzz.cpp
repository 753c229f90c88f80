// Any bytes as Caminho.ini, VarmenoECF.INI or BDE.ini: read, looked up, and
// the alias lines through ExtraiCaminhoAlias and ConfiguraConexao.
#include <cstdint>

#include "base/Erro.h"
#include "base/IniFile.h"
#include "data/Bde.h"
#include "data/Conexao.h"
#include "fuzz/ArquivoDaEntrada.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QString caminho = ArquivoDaEntrada(QStringLiteral("BDE.ini"), dados, tamanho);
    if (caminho.isEmpty())
        return 0;
    try {
        const TIniFile ini(caminho);
        (void)ini.ReadString(QStringLiteral("DATABASEESTOQUE"), QStringLiteral("CAMINHO"),
                             QString());
        (void)ini.ReadString(QStringLiteral("POSTO"), QStringLiteral("USA_FID"),
                             QStringLiteral("N"));
        (void)ini.SectionLines(QStringLiteral("Varmeno"));
        (void)ExtraiCaminhoAlias(QStringLiteral("Varmeno"), 13, caminho);
        TDatabaseBde banco;
        banco.ArquivoAliases = caminho;
        TConexao conexao;
        conexao.DefineParametrosPadrao();
        ConfiguraConexao(conexao, banco);
    } catch (const EErro&) {
        // A missing alias is an error the program reports.
    }
    return 0;
}
