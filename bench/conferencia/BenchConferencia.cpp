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
#include "EstacaoSintetica.h"
#include "RelogioFixo.h"
#include "base/FormatSettings.h"
#include "conferencia/ConferenciaTurno.h"
#include "conferencia/TelaConferenciaTurno.h"
#include "conferencia/TelaLivroEncerrantes.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/Transacao.h"

namespace {

// 150,000 fuelings of 15 to 36 litres.
const TEstacaoSintetica Estacao{.Bicos = 16,
                                .Dias = 30,
                                .PorBico = 9375,
                                .Inicio = QDate(2025, 6, 1),
                                .LitrosBase = 1500,
                                .LitrosPorBico = 100};
const int Dias = Estacao.Dias;
const QDate Inicio = Estacao.Inicio;

struct TBase {
    TBase()
        : pasta(QDir::currentPath() + QStringLiteral("/bench-conferencia-XXXXXX")),
          arquivo(CriaBancoTeste(pasta.path(), true, QStringLiteral("conferencia.fdb"))) {
        DefineFormatSettings(TFormatSettings{});
        segundosCarga = Estacao.Carrega(arquivo, conexao);
    }

    void DefineIndice(bool indice) {
        if (indice == comIndice)
            return;
        ExecutaSql(arquivo, indice ? QStringLiteral("CREATE INDEX IX_MvAbast_Slot ON MvAbast "
                                                    "(Data, Hora, CodBico);COMMIT;")
                                   : QStringLiteral("DROP INDEX IX_MvAbast_Slot;COMMIT;"));
        comIndice = indice;
    }

    static QDateTime Agora() { return Estacao.Agora(); }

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
        if (t.Controle == ControleTurno(80))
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
