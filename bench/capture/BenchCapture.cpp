// Storing one fueling and one status pass, each against its floor on the same
// database file with forced writes (every commit waits for the disk). Run
// from a folder on a real disk: the databases are made there.
//
// BM_Razao* run both sides alternately in one loop and report the ratio.
// BM_RazaoDiarioPiso is the storing the program does (through the journal)
// against the floor, with and without the empty read after each fueling.
// BM_RazaoDiario stores alternately with and without the journal of pending
// fuelings (a flushed line before, a cleared line after), on a database
// without (0) and with (1) forced writes. BM_RazaoHistorico stores
// alternately into a station with 0, 100,000 or 1,000,000 rows of history in
// MvAbast and into an empty one, without (0) and with (1) the index start-up
// asks for (about a minute: the history is made first).
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "PisoInsert.h"
#include "RelogioFixo.h"
#include "app/LogArquivos.h"
#include "base/Dialogos.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "capture/CapturaComDiario.h"
#include "capture/Estacao.h"
#include "capture/GravaAbastecimento.h"
#include "capture/IndiceMvAbast.h"
#include "capture/ProcessaAbastecimento.h"
#include "concentrator/ClassConcentrador.h"
#include "concentrator/StatusBicos.h"
#include "data/Conexao.h"
#include "data/DataSet.h"

namespace {

using Relogio = std::chrono::steady_clock;

double Ms(Relogio::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The activity log as the program writes it: the day's file, opened and
// closed for every line.

int ForcedWrites(TConexao& conexao) {
    TQuery fw;
    fw.SetConnection(&conexao);
    fw.SetSQL(QStringLiteral("Select Mon$Forced_Writes As FW From Mon$Database"));
    fw.Open();
    return fw.AsInteger(QStringLiteral("FW"));
}

// ------------------------------------------------------------ one fueling

// The station with the main window's datasets, and the capture over them.
struct TEstacaoBench {
    // `prepara` runs on the new database before the station connects.
    explicit TEstacaoBench(bool escritaForcada = false,
                           const std::function<void(const QString&)>& prepara = {})
        : pasta(QDir::currentPath() + QStringLiteral("/bench-captura-XXXXXX")),
          banco(CriaBancoTeste(pasta.path(), true, QStringLiteral("estacao.fdb"), escritaForcada)),
          log(pasta.path() + QLatin1Char('/')) {
        if (prepara)
            prepara(banco);
        ConfiguraConexaoTeste(estacao.CnVarmeno(), banco);
        estacao.Abre();
        forcedWrites = ForcedWrites(estacao.CnVarmeno());
        const TCapturaAbastecimento::TAmbiente ambiente{
            .Estacao = estacao,
            .Log = log,
            .Dialogos = dialogos,
            .RestoreMainWindow = [] {},
            .ProcessaEventos = [] {},
            .Observadores = {},
        };
        captura = std::make_unique<TCapturaAbastecimento>(ambiente);
        comDiario = std::make_unique<TCapturaComDiario>(ambiente, pasta.path(), relogio);
        comDiario->CarregaPendentes();
        std::memset(registro.Bytes, 0xCC, sizeof registro.Bytes);
        registro.Bytes[TAbastecimento::OfsPresente] = 1;
        registro::Grava<std::int64_t>(registro.Bytes + TAbastecimento::OfsTotalDinheiro, 255000);
        registro::Grava<double>(registro.Bytes + TAbastecimento::OfsTotalLitros, 4.25);
        registro::Grava<std::int64_t>(registro.Bytes + TAbastecimento::OfsPU, 60000);
        registro::GravaShortString(registro.Bytes + TAbastecimento::OfsCodBico,
                                   TAbastecimento::TamCodBico, "04");
        registro::Grava<std::int32_t>(registro.Bytes + TAbastecimento::OfsRegistro, 42);
        registro::Grava<double>(registro.Bytes + TAbastecimento::OfsEncerrante, 10250.5);
    }
    ~TEstacaoBench() {
        captura.reset();
        comDiario.reset();
    }

    // A fueling a second after the previous one: its slot is free at once.
    void Armazena() {
        Proximo();
        captura->ProcessaAbastecimento(registro);
    }
    void ArmazenaComDiario() {
        Proximo();
        comDiario->ProcessaAbastecimento(registro);
    }
    void Proximo() {
        ++segundo;
        const QString hora = QStringLiteral("%1:%2:%3")
                                 .arg(segundo / 3600 % 24, 2, 10, QLatin1Char('0'))
                                 .arg(segundo / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(segundo % 60, 2, 10, QLatin1Char('0'));
        const int dia = 1 + segundo / 86400 % 28;
        registro::GravaShortString(
            registro.Bytes + TAbastecimento::OfsData, TAbastecimento::TamData,
            QStringLiteral("%1/01/2025").arg(dia, 2, 10, QLatin1Char('0')).toStdString());
        registro::GravaShortString(registro.Bytes + TAbastecimento::OfsHora,
                                   TAbastecimento::TamHora, hora.toStdString());
    }

    QTemporaryDir pasta;
    QString banco;
    TRegistroLogArquivos log;
    TEstacao estacao;
    TDialogosRoteiro dialogos;
    TRelogioSistema relogio;
    std::unique_ptr<TCapturaAbastecimento> captura;
    std::unique_ptr<TCapturaComDiario> comDiario;
    TAbastecimento registro;
    int segundo = 0;
    int forcedWrites = 0;
};

TEstacaoBench& Estacao() {
    // As on a station: every commit waits for the disk.
    static TEstacaoBench e(true);
    return e;
}

TPisoInsert& Piso() {
    static TPisoInsert p(Estacao().banco);
    return p;
}

bool Confere(benchmark::State& state, const TEstacaoBench& e) {
    if (!e.dialogos.Caixas.empty()) {
        state.SkipWithError("a fueling was not stored");
        return false;
    }
    state.counters["forced_writes"] = e.forcedWrites;
    return true;
}

void BM_ArmazenaAbastecimento(benchmark::State& state) {
    TEstacaoBench& e = Estacao();
    for (auto _ : state)
        e.Armazena();
    Confere(state, e);
}

void BM_PisoInsertCommit(benchmark::State& state) {
    TPisoInsert& p = Piso();
    for (auto _ : state)
        p.Executa();
    state.counters["forced_writes"] = Estacao().forcedWrites;
}

void BM_RazaoAbastecimentoPiso(benchmark::State& state) {
    TEstacaoBench& e = Estacao();
    TPisoInsert& p = Piso();
    Relogio::duration captura{}, piso{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        e.Armazena();
        const auto t1 = Relogio::now();
        p.Executa();
        captura += t1 - t0;
        piso += Relogio::now() - t1;
    }
    if (!Confere(state, e))
        return;
    const double n = double(state.iterations());
    state.counters["captura_ms"] = Ms(captura) / n;
    state.counters["piso_ms"] = Ms(piso) / n;
    state.counters["razao"] = Ms(captura) / Ms(piso);
}

void BM_RazaoDiario(benchmark::State& state) {
    static TEstacaoBench semEscritaForcada(false);
    static TEstacaoBench comEscritaForcada(true);
    TEstacaoBench& e = state.range(0) ? comEscritaForcada : semEscritaForcada;
    Relogio::duration com{}, sem{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        e.ArmazenaComDiario();
        const auto t1 = Relogio::now();
        e.Armazena();
        com += t1 - t0;
        sem += Relogio::now() - t1;
    }
    if (!Confere(state, e))
        return;
    if (e.comDiario->Diario().TemPendentes()) {
        state.SkipWithError("a fueling was left in the journal");
        return;
    }
    const double n = double(state.iterations());
    state.counters["com_diario_ms"] = Ms(com) / n;
    state.counters["sem_diario_ms"] = Ms(sem) / n;
    state.counters["custo_diario_ms"] = Ms(com - sem) / n;
    state.counters["razao"] = Ms(com) / Ms(sem);
}

// Storing a fueling as the program does (its journal line flushed first)
// against the floor. range(0) = 1 adds the read that finds the concentrator
// empty after each fueling, as at a station where fuelings come one at a
// time (where the journal is emptied, the activity log flushed first, at
// most once a minute); 2 flushes the activity log after each fueling
// instead (the third forced write the program does not make).
void BM_RazaoDiarioPiso(benchmark::State& state) {
    TEstacaoBench& e = Estacao();
    TPisoInsert& p = Piso();
    const bool leituraVazia = state.range(0) == 1;
    const bool sincronizaLog = state.range(0) == 2;
    Relogio::duration captura{}, piso{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        e.ArmazenaComDiario();
        if (leituraVazia)
            e.comDiario->ProcessaAbastecimento(TAbastecimento());
        if (sincronizaLog)
            e.log.SincronizaLinhasLog();
        const auto t1 = Relogio::now();
        p.Executa();
        captura += t1 - t0;
        piso += Relogio::now() - t1;
    }
    if (!Confere(state, e))
        return;
    if (e.comDiario->Diario().TemPendentes()) {
        state.SkipWithError("a fueling was left in the journal");
        return;
    }
    const double n = double(state.iterations());
    state.counters["captura_ms"] = Ms(captura) / n;
    state.counters["piso_ms"] = Ms(piso) / n;
    state.counters["razao"] = Ms(captura) / Ms(piso);
}

// ------------------------------------------------------------ history

// `linhas` fuelings of the three wired nozzles, about 900 a day, the last on
// 31/12/2024 (the benchmark's own start on 01/01/2025): one INSERT ... SELECT
// inside the engine.
QString SqlHistorico(int linhas) {
    return QStringLiteral(
               "INSERT INTO MvAbast (Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, "
               "CodGrade, PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal) "
               "WITH RECURSIVE d AS (SELECT 0 AS i FROM RDB$DATABASE UNION ALL "
               "SELECT i + 1 FROM d WHERE i < 99) "
               "SELECT CAST('31.12.2024' AS DATE) - "
               "CAST((%1 - 1 - n - MOD(%1 - 1 - n, 900)) / 900 AS INTEGER), "
               "LPAD(CAST(CAST((m - MOD(m, 60)) / 60 AS INTEGER) AS VARCHAR(12)), 2, '0') || ':' "
               "|| LPAD(CAST(CAST(MOD(m, 60) AS INTEGER) AS VARCHAR(12)), 2, '0') || ':00', "
               "SUBSTRING('010203' FROM 2 * MOD(n, 3) + 1 FOR 2), 'GASOLINA COMUM', 20, 118, "
               "'001', '01', 5.9, 0, 'N', MOD(n, 9999) + 1, "
               "CAST((n - MOD(n, 9999)) / 9999 AS INTEGER), 1000 + n * 20 "
               "FROM (SELECT n, 360 + MOD(n, 900) m FROM (SELECT a.i + 100 * b.i + 10000 * c.i n "
               "FROM d a CROSS JOIN d b CROSS JOIN d c) x WHERE n < %1) y")
        .arg(linhas);
}

// A station whose MvAbast holds `linhas` rows and, as asked, the recommended
// index or no index at all (the schema's own are dropped).
std::unique_ptr<TEstacaoBench> EstacaoComHistorico(int linhas, bool indice, double& cargaS) {
    return std::make_unique<TEstacaoBench>(true, [&](const QString& banco) {
        const auto t0 = Relogio::now();
        QString script =
            QStringLiteral("DROP INDEX IX_MvAbast_Slot; DROP INDEX IX_MvAbast_Emitido; COMMIT;");
        if (linhas > 0)
            script += SqlHistorico(linhas) + QStringLiteral("; COMMIT;");
        if (indice)
            script += SqlCriaIndiceMvAbast() + QStringLiteral("; COMMIT;");
        ExecutaSql(banco, script);
        cargaS = Ms(Relogio::now() - t0) / 1000;
    });
}

// Storing against the size of the station's history: alternately one
// fueling into a station with range(0) rows in MvAbast and one into an
// empty one, both with (range(1) = 1) or without the recommended index.
void BM_RazaoHistorico(benchmark::State& state) {
    const int linhas = int(state.range(0));
    const bool indice = state.range(1) != 0;
    double carga = 0;
    double cargaVazia = 0;
    const auto cheia = EstacaoComHistorico(linhas, indice, carga);
    const auto vazia = EstacaoComHistorico(0, indice, cargaVazia);
    // The first fueling of a run also reads what came before, for the
    // continuity check.
    const auto t0 = Relogio::now();
    cheia->Armazena();
    const Relogio::duration primeiro = Relogio::now() - t0;
    vazia->Armazena();
    Relogio::duration comHistorico{}, semHistorico{};
    for (auto _ : state) {
        const auto t1 = Relogio::now();
        cheia->Armazena();
        const auto t2 = Relogio::now();
        vazia->Armazena();
        comHistorico += t2 - t1;
        semHistorico += Relogio::now() - t2;
    }
    if (!Confere(state, *cheia) || !Confere(state, *vazia))
        return;
    const double n = double(state.iterations());
    state.counters["historico_ms"] = Ms(comHistorico) / n;
    state.counters["vazia_ms"] = Ms(semHistorico) / n;
    state.counters["razao"] = Ms(comHistorico) / Ms(semHistorico);
    state.counters["primeiro_ms"] = Ms(primeiro);
    state.counters["carga_s"] = carga;
    state.counters["indice"] = TemIndiceMvAbast(cheia->estacao.CnVarmeno()) ? 1 : 0;
}

// ------------------------------------------------------------ status pass

class TConcentradorStatus final : public TConcentrador {
  public:
    QString GetLeStatus() override {
        // 48 letters, all of them published.
        return QStringLiteral("ABCEFLP").repeated(7).left(48);
    }
};

class TConcentradorUmaLetra final : public TConcentrador {
  public:
    QString GetLeStatus() override {
        QString status = QStringLiteral("ABCEFLP").repeated(7).left(48);
        m_troca = !m_troca;
        status[4] = m_troca ? QLatin1Char('A') : QLatin1Char('B');
        return status;
    }

  private:
    bool m_troca = false;
};

struct TStatusBench {
    TStatusBench()
        : pasta(QDir::currentPath() + QStringLiteral("/bench-status-XXXXXX")),
          banco(CriaBancoTeste(pasta.path(), false, QStringLiteral("estacao.fdb"), true)) {
        ConfiguraConexaoTeste(conexao, banco);
        conexao.Open();
        forcedWrites = ForcedWrites(conexao);
        TQuery bombas;
        bombas.SetConnection(&conexao);
        bombas.SetSQL(
            QStringLiteral("INSERT INTO Bombas (CodBico, CodConcentrador, statusbico) "
                           "WITH RECURSIVE n AS (SELECT 4 AS c FROM RDB$DATABASE UNION ALL "
                           "SELECT c + 1 FROM n WHERE c < 227) "
                           "SELECT LPAD(CAST(CAST(c AS INTEGER) AS VARCHAR(3)), 3, '0'), "
                           "LPAD(CAST(CAST(c AS INTEGER) AS VARCHAR(3)), 3, '0'), 'L' FROM n"));
        bombas.ExecSQL();
        update.SetConnection(&conexao);
        update.SetSQL(SqlAtualizaStatusBico());
    }

    // The pass as first written: the same 192 UPDATEs, each committed alone.
    void Autocommit() {
        const QString status = concentrador.GetLeStatus();
        for (qsizetype p = 1; p <= status.size(); ++p) {
            const TCanal canal =
                LocalizaCanal(QStringLiteral("%1").arg(p + 3, 3, 10, QLatin1Char('0')));
            for (const QString& codigo : canal.Codigos) {
                update.ParamText(QStringLiteral("PStatusBico"), QString(status[p - 1]));
                update.ParamText(QStringLiteral("PCodConcentrador"), codigo);
                update.ExecSQL();
            }
        }
    }

    QTemporaryDir pasta;
    QString banco;
    TConexao conexao;
    TConcentradorStatus concentrador;
    TRegistroLogArquivos log{pasta.path() + QLatin1Char('/')};
    // Every pass of `publicacao` is a full one: its clock moves ten minutes
    // before each. `ociosa` sees the same letters pass after pass; `umaLetra`
    // sees one nozzle change its letter at every pass.
    TRelogioFixo relogioCompleta;
    TStatusBicos publicacao{conexao, [this] { return &concentrador; }, log, &relogioCompleta};
    TRelogioFixo relogioOciosa;
    TStatusBicos ociosa{conexao, [this] { return &concentrador; }, log, &relogioOciosa};
    TConcentradorUmaLetra alternado;
    TStatusBicos umaLetra{conexao, [this] { return &alternado; }, log, &relogioOciosa};
    TQuery update;
    int forcedWrites = 0;
};

TStatusBench& Status() {
    static TStatusBench s;
    return s;
}

void PassagemCompleta(TStatusBench& s) {
    s.relogioCompleta.Avanca(TStatusBicos::IntervaloCompletaSegundos);
    s.publicacao.AtualizaStatusBicos();
}

void BM_PassagemStatus48(benchmark::State& state) {
    TStatusBench& s = Status();
    for (auto _ : state)
        PassagemCompleta(s);
    state.counters["forced_writes"] = s.forcedWrites;
}

void BM_StatusAutocommit192(benchmark::State& state) {
    TStatusBench& s = Status();
    for (auto _ : state)
        s.Autocommit();
    state.counters["forced_writes"] = s.forcedWrites;
}

void BM_RazaoStatusAutocommit(benchmark::State& state) {
    TStatusBench& s = Status();
    Relogio::duration passagem{}, autocommit{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        PassagemCompleta(s);
        const auto t1 = Relogio::now();
        s.Autocommit();
        passagem += t1 - t0;
        autocommit += Relogio::now() - t1;
    }
    const double n = double(state.iterations());
    state.counters["passagem_ms"] = Ms(passagem) / n;
    state.counters["autocommit_ms"] = Ms(autocommit) / n;
    state.counters["razao"] = Ms(passagem) / Ms(autocommit);
    state.counters["forced_writes"] = s.forcedWrites;
}

// An idle station's pass (the same 48 letters as the pass before), one where
// a single nozzle's letter changed, and a full pass, alternately in one loop.
void BM_RazaoStatusOciosaCompleta(benchmark::State& state) {
    TStatusBench& s = Status();
    s.ociosa.AtualizaStatusBicos();
    s.umaLetra.AtualizaStatusBicos();
    Relogio::duration ociosa{}, umaLetra{}, completa{};
    for (auto _ : state) {
        const auto t0 = Relogio::now();
        s.ociosa.AtualizaStatusBicos();
        const auto t1 = Relogio::now();
        s.umaLetra.AtualizaStatusBicos();
        const auto t2 = Relogio::now();
        PassagemCompleta(s);
        ociosa += t1 - t0;
        umaLetra += t2 - t1;
        completa += Relogio::now() - t2;
    }
    if (s.ociosa.ProximaCompleta() || s.umaLetra.ProximaCompleta()) {
        state.SkipWithError("an incremental pass turned into a full one");
        return;
    }
    const double n = double(state.iterations());
    state.counters["ociosa_ms"] = Ms(ociosa) / n;
    state.counters["uma_letra_ms"] = Ms(umaLetra) / n;
    state.counters["completa_ms"] = Ms(completa) / n;
    state.counters["razao"] = Ms(ociosa) / Ms(completa);
    state.counters["forced_writes"] = s.forcedWrites;
}

BENCHMARK(BM_ArmazenaAbastecimento)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PisoInsertCommit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RazaoAbastecimentoPiso)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RazaoDiario)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RazaoDiarioPiso)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RazaoHistorico)
    ->ArgsProduct({{0, 100000, 1000000}, {0, 1}})
    ->ArgNames({"linhas", "indice"})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassagemStatus48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusAutocommit192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RazaoStatusAutocommit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RazaoStatusOciosaCompleta)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
