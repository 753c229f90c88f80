// The book of readings over a month, as a busy station keeps it: 16 nozzles,
// three shifts a day for 30 days (90 shifts, and the one before them), the
// readings filed at the end of each shift, 150,000 fuelings made inside the
// engine by one INSERT ... SELECT. Run from a folder on a real disk: the
// database is made there.
//
// Before timing anything the book is checked against the database on its
// own: its stored litres per nozzle and day equal a SUM(Litragem) over the
// same rows, and its litres by totalizer per nozzle equal the last closing
// less the first opening plus the wraps (nozzle 16 passes its top).
//
// BM_LivroDoMes is the book's logic (reading and reckoning); BM_TelaLivroDoMes
// the screen's second tab from the click to the rows on the grid;
// BM_TurnoDoMes one shift of it. indice:0 drops every index on MvAbast.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "RelogioFixo.h"
#include "base/FormatSettings.h"
#include "conferencia/ConferenciaTurno.h"
#include "conferencia/TelaConferenciaTurno.h"
#include "conferencia/TelaLivroEncerrantes.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/Transacao.h"

namespace {

constexpr int Bicos = 16;
constexpr int Dias = 30;
constexpr int PorBico = 9375;  // 150,000 fuelings
// A nozzle's k-th fueling, in seconds from 01/06/2025 00:00: spread evenly
// over the month, a few seconds apart between nozzles.
constexpr double Intervalo = double(Dias) * 86400 / PorBico;
const QDate Inicio(2025, 6, 1);

qint64 Segundo(int k, int bico) {
    return qint64(std::floor(k * Intervalo)) + 7 + bico;
}
// Fuelings of 15 to 36 litres: 15 + b litres, plus 0, 5 or 10 in turn.
// Where nozzle b's counter stands before the month, in centilitres; nozzle
// 16 passes its top (1,000,000 l) in the month.
qint64 Base(int bico) {
    return bico == Bicos ? qint64(80000000) : qint64(1000000) * bico + 50;
}
qint64 Encerrante(int k, int bico) {
    const qint64 a = 1500 + 100 * bico;
    const qint64 n = k;
    const qint64 soma = (n + 1) * a + 500 * ((n + 2) / 3) + 1000 * ((n + 1) / 3);
    return (Base(bico) + soma) % 100000000;
}

// The same formulas in the engine's SQL (dialect 1: FLOOR for whole
// divisions), one statement: n crossed with itself.
const char* const Carga =
    "INSERT INTO MvAbast (Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, "
    "CodGrade, PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal) "
    "WITH RECURSIVE n AS (SELECT 0 AS x FROM RDB$DATABASE UNION ALL "
    "  SELECT x + 1 FROM n WHERE x < 99), "
    "seq AS (SELECT a.x * 10000 + b.x * 100 + c.x AS i FROM n a CROSS JOIN n b CROSS JOIN n c "
    "  WHERE a.x * 10000 + b.x * 100 + c.x < %1), "
    "f AS (SELECT i, CAST(i - FLOOR(i / 16) * 16 + 1 AS INTEGER) AS b, "
    "  CAST(FLOOR(i / 16) AS INTEGER) AS k FROM seq), "
    "g AS (SELECT i, b, k, CAST(FLOOR(k * %2) + 7 + b AS INTEGER) AS s, "
    "  1500 + 100 * b + 500 * (k - FLOOR(k / 3) * 3) AS cl, "
    "  (CASE WHEN b = 16 THEN 80000000 ELSE 1000000 * b + 50 END) + (k + 1) * (1500 + 100 * b) "
    "  + 500 * FLOOR((k + 2) / 3) + 1000 * FLOOR((k + 1) / 3) AS e FROM f) "
    "SELECT CAST('01.06.2025' AS DATE) + FLOOR(s / 86400), "
    "  LPAD(CAST(FLOOR((s - FLOOR(s / 86400) * 86400) / 3600) AS INTEGER), 2, '0') || ':' || "
    "  LPAD(CAST(FLOOR((s - FLOOR(s / 3600) * 3600) / 60) AS INTEGER), 2, '0') || ':' || "
    "  LPAD(CAST(s - FLOOR(s / 60) * 60 AS INTEGER), 2, '0'), "
    "  LPAD(b, 2, '0'), 'GASOLINA', cl / 100.0, cl / 100.0 * 6.19, '001', '01', 6.19, 0, 'N', "
    "  i - FLOOR(i / 9999) * 9999 + 1, FLOOR(i / 9999) + 1, "
    "  (e - FLOOR(e / 100000000) * 100000000) / 100.0 "
    "FROM g";

QString Controle(int turno) {
    return QStringLiteral("%1").arg(turno, 6, 10, QLatin1Char('0'));
}

struct TBase {
    TBase()
        : pasta(QDir::currentPath() + QStringLiteral("/bench-conferencia-XXXXXX")),
          arquivo(CriaBancoTeste(pasta.path(), true, QStringLiteral("conferencia.fdb"))) {
        DefineFormatSettings(TFormatSettings{});
        QString sql = QStringLiteral("DELETE FROM Bombas; DELETE FROM MvTurno;");
        for (int b = 1; b <= Bicos; ++b)
            sql += QStringLiteral(
                       "INSERT INTO Bombas (CodBico, Descricao, CodTanque, "
                       "CodConcentrador, PrecoVenda, EncerranteIni, statusbico) VALUES "
                       "('%1', 'BICO %1', '0%2', '%3', 6.19, 0, 'L');")
                       .arg(b, 2, 10, QLatin1Char('0'))
                       .arg((b - 1) % 4 + 1)
                       .arg(b + 3, 3, 10, QLatin1Char('0'));
        // The shift before the month, then three a day.
        for (int t = 0; t <= 3 * Dias; ++t) {
            const QDateTime de = QDateTime(Inicio, QTime(0, 0)).addSecs(qint64(t - 1) * 8 * 3600);
            const QDateTime ate = de.addSecs(qint64{8} * 3600);
            sql += QStringLiteral(
                       "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, "
                       "HrAbertura, DtTermino, HrTermino, CodTurno, CodVendedor, "
                       "DtFechamento, HrFechamento, Status) VALUES ('%1', '00', '%2', "
                       "'30.12.1899 %3', '%4', '30.12.1899 %5', '1', '001', '%4', "
                       "'%6', 'F');")
                       .arg(Controle(t), de.date().toString(QStringLiteral("dd.MM.yyyy")),
                            de.time().toString(QStringLiteral("HH:mm:ss")),
                            ate.addSecs(-1).date().toString(QStringLiteral("dd.MM.yyyy")),
                            ate.addSecs(-1).time().toString(QStringLiteral("HH:mm:ss")),
                            ate.addSecs(-1).time().toString(QStringLiteral("HH:mm:ss")));
        }
        ExecutaSql(arquivo, sql + QStringLiteral("COMMIT;"));
        ConfiguraConexaoTeste(conexao, arquivo);
        QElapsedTimer tempo;
        tempo.start();
        {
            const TLimiteChamada limite(conexao, 30 * 60 * 1000);
            IniciaTransacao(conexao);
            TQuery carga;
            carga.SetConnection(&conexao);
            carga.SetSQL(QString::fromLatin1(Carga).arg(Bicos * PorBico).arg(Intervalo, 0, 'f', 2));
            carga.ExecSQL();
            GravaLeituras();
            ConfirmaTransacao(conexao);
        }
        segundosCarga = double(tempo.elapsed()) / 1000.0;
    }

    // Each shift's readings filed a second before its end: where the
    // nozzle's counter stands after its last fueling by then.
    void GravaLeituras() {
        TQuery leitura;
        leitura.SetConnection(&conexao);
        leitura.SetSQL(QStringLiteral(
            "INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, CodBico, EncerranteIni, "
            "EncerranteFim, Saida, DataLeitura, HoraLeitura) VALUES ('00', :PTurno, :PBico, 0, "
            ":PFim, :PFim, :PData, :PHora)"));
        for (int b = 1; b <= Bicos; ++b) {
            int k = -1;
            for (int t = 0; t <= 3 * Dias; ++t) {
                const qint64 fim = qint64(t) * 8 * 3600 - 1;
                while (k + 1 < PorBico && Segundo(k + 1, b) <= fim)
                    ++k;
                const QDateTime momento = QDateTime(Inicio, QTime(0, 0)).addSecs(fim);
                leitura.ParamText(QStringLiteral("PTurno"), Controle(t));
                leitura.ParamText(QStringLiteral("PBico"),
                                  QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0')));
                leitura.ParamDouble(QStringLiteral("PFim"),
                                    double(k < 0 ? Base(b) : Encerrante(k, b)) / 100.0);
                leitura.ParamDateTime(QStringLiteral("PData"), momento);
                leitura.ParamText(QStringLiteral("PHora"),
                                  momento.time().toString(QStringLiteral("HH:mm:ss")));
                leitura.ExecSQL();
            }
        }
    }

    void DefineIndice(bool indice) {
        if (indice == comIndice)
            return;
        ExecutaSql(arquivo, indice ? QStringLiteral("CREATE INDEX IX_MvAbast_Slot ON MvAbast "
                                                    "(Data, Hora, CodBico);COMMIT;")
                                   : QStringLiteral("DROP INDEX IX_MvAbast_Slot;COMMIT;"));
        comIndice = indice;
    }

    static QDateTime Agora() { return {Inicio.addDays(Dias), QTime(9, 0)}; }

    QTemporaryDir pasta;
    QString arquivo;
    TConexao conexao;
    double segundosCarga = 0;
    bool comIndice = true;
};

TBase& Base() {
    static TBase base;
    return base;
}

// The book against the database on its own; the number of mismatches.
int Confronta(const TLivroPeriodo& livro, double& voltas) {
    int erradas = 0;
    TDataSet soma;
    soma.SetConnection(&Base().conexao);
    soma.SetSQL(
        QStringLiteral("Select CodBico, Data, Sum(Litragem) Litros From MvAbast "
                       "Where Data Between :PDe And :PAte Group By CodBico, Data"));
    soma.ParamDate(QStringLiteral("PDe"), Inicio);
    soma.ParamDate(QStringLiteral("PAte"), Inicio.addDays(Dias - 1));
    soma.Open();
    std::map<std::pair<QString, QDate>, double> banco;
    std::map<QString, double> porBico;
    for (soma.First(); !soma.Eof(); soma.Next()) {
        const QString bico = soma.AsString(QStringLiteral("CodBico")).trimmed();
        banco[{bico, soma.AsDate(QStringLiteral("Data"))}] = soma.AsFloat(QStringLiteral("Litros"));
        porBico[bico] += soma.AsFloat(QStringLiteral("Litros"));
    }
    std::size_t linhas = 0;
    for (const TTotalLivro& m : livro.Movimento()) {
        ++linhas;
        if (Mililitros(banco[{m.CodBico, m.Dia}]) != m.LitrosGravados)
            ++erradas;
    }
    if (linhas != banco.size())
        ++erradas;
    voltas = 0;
    for (const TTotalLivro& b : livro.PorBico()) {
        voltas += double(b.Voltas) / 1000;
        if (b.Fechamento - b.Abertura + b.Voltas != b.LitrosEncerrante ||
            Mililitros(porBico[b.CodBico]) != b.LitrosEncerrante)
            ++erradas;
    }
    return erradas;
}

void BM_LivroDoMes(benchmark::State& state) {
    TBase& b = Base();
    b.DefineIndice(state.range(0) != 0);
    TLivroPeriodo livro(b.conexao, QString());
    // The time of each step, from the progress texts.
    QElapsedTimer passo;
    std::map<QString, double> ms;
    QString atual;
    livro.DefineProgresso([&](const QString& texto) {
        if (!atual.isEmpty())
            ms[atual] += double(passo.nsecsElapsed()) / 1e6;
        atual = texto;
        passo.restart();
    });
    for (auto _ : state) {
        atual.clear();
        livro.Abre(Inicio, Inicio.addDays(Dias - 1), TBase::Agora());
        ms[QStringLiteral("livro")] += double(passo.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(livro.Linhas().size());
    }
    const double n = double(state.iterations());
    for (const auto& [texto, total] : ms) {
        if (texto.contains(QStringLiteral("abastecimentos do período")))
            state.counters["ms_le_abastecimentos"] = total / n;
        else if (texto == QStringLiteral("livro"))
            state.counters["ms_monta_livro"] = total / n;
    }
    double voltas = 0;
    const int erradas = Confronta(livro, voltas);
    if (erradas != 0)
        state.SkipWithError("o livro não bate com o banco");
    state.counters["turnos"] = double(livro.Turnos().size());
    state.counters["linhas"] = double(livro.Linhas().size());
    state.counters["abastecimentos"] = livro.Total().Abastecimentos;
    state.counters["divergentes"] = livro.Divergentes();
    state.counters["nao_conferidas"] = livro.Total().NaoConferidos;
    state.counters["litros_gravados"] = double(livro.Total().LitrosGravados) / 1000;
    state.counters["voltas_l"] = voltas;
    state.counters["confronto_erros"] = erradas;
    state.counters["s_carga"] = b.segundosCarga;
}

// From the click on "Mês" to the rows on the grid.
void BM_TelaLivroDoMes(benchmark::State& state) {
    TBase& b = Base();
    b.DefineIndice(state.range(0) != 0);
    TDialogosRoteiro dialogos;
    TRelogioFixo relogio(TBase::Agora());
    TAmbienteTela ambiente;
    ambiente.Conexao = &b.conexao;
    ambiente.Dialogos = &dialogos;
    ambiente.Relogio = &relogio;
    auto* tela = new TFConferenciaTurno(ambiente);
    tela->show();
    if (!QTest::qWaitFor([tela] { return tela->Conferida() && !tela->Ocupada(); }, 60000))
        state.SkipWithError("a tela não conferiu o turno em 60 s");
    tela->Abas->setCurrentIndex(1);
    tela->AbaLivro->DtAte->setDate(Inicio.addDays(Dias - 1));
    for (auto _ : state) {
        QTest::mouseClick(tela->AbaLivro->BtMes, Qt::LeftButton);
        if (!QTest::qWaitFor([tela] { return tela->AbaLivro->LivroAberto() && !tela->Ocupada(); },
                             60000))
            state.SkipWithError("o livro não abriu em 60 s");
        benchmark::DoNotOptimize(tela->AbaLivro->GridLivro->model()->rowCount());
    }
    state.counters["linhas_na_grade"] = tela->AbaLivro->GridLivro->model()->rowCount();
    delete tela;
}

void BM_TurnoDoMes(benchmark::State& state) {
    TBase& b = Base();
    b.DefineIndice(state.range(0) != 0);
    TConferenciaTurno conferencia(b.conexao, QString());
    TTurnoConferencia turno;
    for (const TTurnoConferencia& t : conferencia.TurnosRecentes(TBase::Agora()))
        if (t.Controle == Controle(80))
            turno = t;
    for (auto _ : state) {
        conferencia.Confere(turno, TBase::Agora());
        benchmark::DoNotOptimize(conferencia.Linhas().size());
    }
    state.counters["divergentes"] = conferencia.Divergentes();
    state.counters["abastecimentos_no_turno"] = conferencia.Total().Abastecimentos;
}

BENCHMARK(BM_LivroDoMes)
    ->ArgName("indice")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TelaLivroDoMes)
    ->ArgName("indice")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TurnoDoMes)
    ->ArgName("indice")
    ->Arg(1)
    ->Arg(0)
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
