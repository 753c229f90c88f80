// Any bytes as the journal of pending fuelings a crash left behind: loaded,
// its damaged lines skipped, what is pending written out again.
#include <QFileInfo>
#include <cstdint>

#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "capture/DiarioAbastecimentos.h"
#include "fuzz/ArquivoDaEntrada.h"

namespace {

class TLogMudo final : public TRegistroLog {
  public:
    void GravaLogErro(const QString&) override {}
    void EscreveLinhaLog(const QString&, const QString&, const QString&, double, double, double,
                         const QString&, const QString&, const QString&) override {}
};

class TRelogioParado final : public TRelogio {
  public:
    QDateTime Agora() const override { return QDateTime(QDate(2024, 12, 25), QTime(14, 35)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QString caminho = ArquivoDaEntrada(TDiarioAbastecimentos::NomeArquivo(), dados, tamanho);
    if (caminho.isEmpty())
        return 0;
    TLogMudo log;
    TRelogioParado relogio;
    TDiarioAbastecimentos diario(QFileInfo(caminho).path(), log, relogio);
    try {
        // Another program's view first (the running program may be writing).
        (void)TDiarioAbastecimentos::LePendentes(QFileInfo(caminho).path());
        diario.Carrega();
        for (const TDiarioAbastecimentos::Entrada& e : diario.Pendentes())
            (void)diario.Procura(e.Numero);
        if (diario.TemPendentes())
            diario.Conclui(diario.Pendentes().front().Numero);
    } catch (const std::exception&) {
        // A journal that cannot be written is reported by the program.
    }
    return 0;
}
