// The shift reconciliation over an MvAbast of a million rows (a year of
// three nozzles), as station databases often keep it: first without any
// index on MvAbast, then with one on (Data, Hora, CodBico). The rows are
// made inside the engine by one INSERT ... SELECT (no round trip per row).
// Run from a folder on a real disk: the database (about 150 MB) is made
// there.
//
// BM_AbreTela is the screen as the operator opens it (offscreen): from its
// creation to the numbers on the grid. bico_parado:1 adds a nozzle whose
// last fueling was in January, which takes two passes more; indice:1 puts
// an index on (Data, Hora, CodBico). The counters split the reconciliation
// into its passes over MvAbast.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "RelogioFixo.h"
#include "base/FormatSettings.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "screens/ConferenciaTurno.h"
#include "screens/TelaConferenciaTurno.h"

namespace {

constexpr int Linhas = 1000000;

// 2740 fuelings a day, 31 seconds apart, round the three nozzles (10, 20
// and 30 litres each), for 365 days from 01/01/2024; each nozzle's
// totalizer moves exactly by its litres, so no row of the reconciliation is
// red. One statement: a recursive set of 100 numbers crossed three times.
const char* const Carga =
    "INSERT INTO MvAbast (Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, "
    "CodGrade, PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal) "
    "WITH RECURSIVE n AS (SELECT 0 AS x FROM RDB$DATABASE UNION ALL "
    "  SELECT x + 1 FROM n WHERE x < 99), "
    "seq AS (SELECT a.x * 10000 + b.x * 100 + c.x AS i FROM n a CROSS JOIN n b CROSS JOIN n c), "
    "t AS (SELECT i, CAST(FLOOR(i / 2740) AS INTEGER) AS dia, "
    "  CAST((i - FLOOR(i / 2740) * 2740) * 31 AS INTEGER) AS s, "
    "  CAST(i - FLOOR(i / 3) * 3 + 1 AS INTEGER) AS bico, CAST(FLOOR(i / 3) AS INTEGER) AS k "
    "  FROM seq WHERE i < %1) "
    "SELECT CAST('01.01.2024' AS DATE) + dia, "
    "  LPAD(CAST(FLOOR(s / 3600) AS INTEGER), 2, '0') || ':' || "
    "  LPAD(CAST(FLOOR((s - FLOOR(s / 3600) * 3600) / 60) AS INTEGER), 2, '0') || ':' || "
    "  LPAD(CAST(s - FLOOR(s / 60) * 60 AS INTEGER), 2, '0'), "
    "  '0' || bico, 'GASOLINA', 10 * bico, 10 * bico * 5.899, '001', '01', 5.899, 0, 'S', "
    "  i - FLOOR(i / 9999) * 9999 + 1, FLOOR(i / 9999) + 1, 10000 * bico + 10 * bico * (k + 1) "
    "FROM t";

// The shift on the last day of the year, 06:00 to 14:00.
const QDate DiaTurno = QDate(2024, 1, 1).addDays(364);

struct TBase {
    TBase()
        : pasta(QDir::currentPath() + QStringLiteral("/bench-conferencia-XXXXXX")),
          arquivo(CriaBancoTeste(pasta.path(), true, QStringLiteral("conferencia.fdb"))) {
        DefineFormatSettings(TFormatSettings{});
        // Without a single index on MvAbast.
        ExecutaSql(arquivo,
                   QStringLiteral("DROP INDEX IX_MvAbast_Slot;DROP INDEX IX_MvAbast_Emitido;"
                                  "DELETE FROM MvTurno;"
                                  "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, "
                                  "HrAbertura, DtTermino, HrTermino, CodTurno, CodVendedor, "
                                  "Status) VALUES ('000365', '00', '%1', '30.12.1899 06:00:00', "
                                  "'%1', '30.12.1899 14:00:00', '1', '001', 'N');COMMIT;")
                       .arg(DiaTurno.toString(QStringLiteral("dd.MM.yyyy"))));
        ConfiguraConexaoTeste(conexao, arquivo);
        QElapsedTimer tempo;
        tempo.start();
        {
            const TLimiteChamada limite(conexao, 30 * 60 * 1000);
            IniciaTransacao(conexao);
            TQuery carga;
            carga.SetConnection(&conexao);
            carga.SetSQL(QString::fromLatin1(Carga).arg(Linhas));
            carga.ExecSQL();
            ConfirmaTransacao(conexao);
        }
        segundosCarga = double(tempo.elapsed()) / 1000.0;
    }

    // A nozzle that sold once, in January: its last fueling before the
    // shift takes passes of its own.
    void DefineBicoParado(bool parado) {
        if (parado == bicoParado)
            return;
        ExecutaSql(
            arquivo,
            parado ? QStringLiteral("INSERT INTO Bombas (CodBico, Descricao, CodTanque, "
                                    "CodConcentrador, PrecoVenda, EncerranteIni, statusbico) "
                                    "VALUES ('05', 'BICO 05 PARADO', '01', '069', 5.899, 0, 'L');"
                                    "INSERT INTO MvAbast (Data, Hora, CodBico, Litragem, Valor, "
                                    "Emitido, Id, Sequencia, EncerranteFinal) VALUES "
                                    "('02.01.2024', '10:00:00', '05', 7, 41.29, 'S', 1, 1, 507);"
                                    "COMMIT;")
                   : QStringLiteral("DELETE FROM MvAbast WHERE CodBico = '05';"
                                    "DELETE FROM Bombas WHERE CodBico = '05';COMMIT;"));
        bicoParado = parado;
    }

    void DefineIndice(bool indice) {
        if (indice == comIndice)
            return;
        const TLimiteChamada limite(conexao, 30 * 60 * 1000);
        TQuery ddl;
        ddl.SetConnection(&conexao);
        ddl.SetSQL(indice ? QStringLiteral("CREATE INDEX IX_MvAbast_Conferencia ON MvAbast "
                                           "(Data, Hora, CodBico)")
                          : QStringLiteral("DROP INDEX IX_MvAbast_Conferencia"));
        ddl.ExecSQL();
        comIndice = indice;
    }

    TTurnoConferencia Turno() {
        TDataSet mvTurno;
        mvTurno.SetConnection(&conexao);
        return *TConferenciaTurno::TurnoAberto(mvTurno, Agora());
    }

    static QDateTime Agora() { return {DiaTurno, QTime(13, 0)}; }

    QTemporaryDir pasta;
    QString arquivo;
    TConexao conexao;
    double segundosCarga = 0;
    bool bicoParado = false;
    bool comIndice = false;
};

TBase& Base() {
    static TBase base;
    return base;
}

void Confere(benchmark::State& state) {
    TBase& b = Base();
    TConferenciaTurno conferencia(b.conexao, QString());
    const TTurnoConferencia turno = b.Turno();
    QElapsedTimer passo;
    double msAbastecimentos = 0;
    double msUltimos = 0;
    double* atual = nullptr;
    conferencia.DefineProgresso([&](const QString& texto) {
        if (atual != nullptr)
            *atual += double(passo.nsecsElapsed()) / 1e6;
        atual = texto.contains(QStringLiteral("abastecimentos do turno")) ? &msAbastecimentos
                : texto.contains(QStringLiteral("último abastecimento"))  ? &msUltimos
                                                                          : nullptr;
        passo.restart();
    });
    for (auto _ : state) {
        atual = nullptr;
        conferencia.Confere(turno);
        benchmark::DoNotOptimize(conferencia.Linhas().size());
    }
    const double n = double(state.iterations());
    state.counters["ms_abastecimentos_do_turno"] = msAbastecimentos / n;
    state.counters["ms_ultimo_antes_do_turno"] = msUltimos / n;
    state.counters["divergentes"] = conferencia.Divergentes();
    state.counters["abastecimentos_no_turno"] = conferencia.Total().Abastecimentos;
    state.counters["s_carga_1M"] = b.segundosCarga;
}

void Prepara(bool bicoParado, bool indice) {
    Base().DefineBicoParado(bicoParado);
    Base().DefineIndice(indice);
}

// From the screen's creation to the numbers on its grid.
void AbreTela(benchmark::State& state) {
    TBase& b = Base();
    TDialogosRoteiro dialogos;
    TRelogioFixo relogio(TBase::Agora());
    TAmbienteTela ambiente;
    ambiente.Conexao = &b.conexao;
    ambiente.Dialogos = &dialogos;
    ambiente.Relogio = &relogio;
    for (auto _ : state) {
        auto* tela = new TFConferenciaTurno(ambiente);
        tela->show();
        if (!QTest::qWaitFor([tela] { return tela->Conferida() && !tela->Ocupada(); }, 60000))
            state.SkipWithError("a tela não conferiu em 60 s");
        state.PauseTiming();
        delete tela;
        state.ResumeTiming();
    }
}

// Arguments: a nozzle idle since January (1) or not (0); an index on
// (Data, Hora, CodBico) (1) or none at all (0).
void BM_Confere(benchmark::State& state) {
    Prepara(state.range(0) != 0, state.range(1) != 0);
    Confere(state);
}

void BM_AbreTela(benchmark::State& state) {
    Prepara(state.range(0) != 0, state.range(1) != 0);
    AbreTela(state);
}

BENCHMARK(BM_Confere)
    ->ArgNames({"bico_parado", "indice"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_AbreTela)
    ->ArgNames({"bico_parado", "indice"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
