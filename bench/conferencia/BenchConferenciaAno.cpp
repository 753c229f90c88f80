// The book of readings over a year of a large station: 60 nozzles, three
// shifts a day for 365 days (1,095 shifts, and the one before them), the
// readings filed at the end of each shift, 1,800,000 fuelings made inside
// the engine by one INSERT ... SELECT. Run from a folder on a real disk: the
// database is made there (about 0.3 GB; the load takes about a minute).
//
// BM_TelaLivroDoAno: from the click on "Abrir" with the year's dates to the
// rows on the grid, with the process's peak memory above what it held
// before the click (the kernel's high-water mark, reset first). Beside it,
// BM_SomaIndependente: the same litres and money summed by the engine alone.
// Before timing, the book's stored litres per nozzle and day are checked
// against a SUM(Litragem) over the same rows. BM_ExportaAno: the year's CSV
// (pdf:0) and PDF (pdf:1) from the open book.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>
#include <type_traits>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "EstacaoSintetica.h"
#include "RelogioFixo.h"
#include "base/FormatSettings.h"
#include "conferencia/ConferenciaTurno.h"
#include "conferencia/ExportaConferencia.h"
#include "conferencia/TelaConferenciaTurno.h"
#include "conferencia/TelaLivroEncerrantes.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/Transacao.h"

namespace {

// 1,800,000 fuelings of 10 to 31 litres.
const TEstacaoSintetica Estacao{.Bicos = 60,
                                .Dias = 365,
                                .PorBico = 30000,
                                .Inicio = QDate(2025, 1, 1),
                                .LitrosBase = 1000,
                                .LitrosPorBico = 10};
const int Dias = Estacao.Dias;
const QDate Inicio = Estacao.Inicio;

// The book's litres as thousandths, whether it keeps them so or as litres.
template <typename T>
qint64 Ml(T valor) {
    if constexpr (std::is_integral_v<T>)
        return valor;
    else
        return std::llround(valor * 1000);
}

qint64 KbDe(const char* campo) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linha : status.readAll().split('\n')) {
        if (linha.startsWith(campo))
            return linha.mid(qsizetype(qstrlen(campo))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The high-water mark starts again from what the process holds now.
void ZeraPico() {
    QFile limpa(QStringLiteral("/proc/self/clear_refs"));
    if (limpa.open(QIODevice::WriteOnly))
        limpa.write("5");
}

struct TBase {
    TBase() : pasta(QDir::currentPath() + QStringLiteral("/bench-conferencia-ano-XXXXXX")) {
        DefineFormatSettings(TFormatSettings{});
        // COMUNICADOR_BANCO_ANO=<file>: made there once, and used again.
        const QString guardado = qEnvironmentVariable("COMUNICADOR_BANCO_ANO");
        if (!guardado.isEmpty() && QFile::exists(guardado)) {
            arquivo = guardado;
            ConfiguraConexaoTeste(conexao, arquivo);
            return;
        }
        arquivo = CriaBancoTeste(pasta.path(), true, QStringLiteral("ano.fdb"));
        segundosCarga = Estacao.Carrega(arquivo, conexao);
        if (!guardado.isEmpty()) {
            conexao.Close();
            QFile::copy(arquivo, guardado);
            arquivo = guardado;
            ConfiguraConexaoTeste(conexao, arquivo);
        }
    }

    static QDateTime Agora() { return Estacao.Agora(); }

    QTemporaryDir pasta;
    QString arquivo;
    TConexao conexao;
    double segundosCarga = 0;
};

TBase& Base() {
    static TBase base;
    return base;
}

// The engine's own sums: litres in thousandths, money in cents.
struct TSoma {
    qint64 Ml = 0;
    qint64 Centavos = 0;
    std::map<std::pair<QString, QDate>, qint64> PorBicoEDia;
};

TSoma SomaDoBanco(bool porDia) {
    TDataSet soma;
    soma.SetConnection(&Base().conexao);
    const TLimiteChamada limite(Base().conexao, 10 * 60 * 1000);
    soma.SetSQL(porDia ? QStringLiteral("Select CodBico, Data, Sum(Litragem) Litros, "
                                        "Sum(Valor) Valor From MvAbast "
                                        "Where Data Between :PDe And :PAte Group By CodBico, Data")
                       : QStringLiteral("Select Sum(Litragem) Litros, Sum(Valor) Valor "
                                        "From MvAbast Where Data Between :PDe And :PAte"));
    soma.ParamDate(QStringLiteral("PDe"), Inicio);
    soma.ParamDate(QStringLiteral("PAte"), Inicio.addDays(Dias - 1));
    soma.Open();
    TSoma s;
    for (soma.First(); !soma.Eof(); soma.Next()) {
        const qint64 ml = std::llround(soma.AsFloat(QStringLiteral("Litros")) * 1000);
        s.Ml += ml;
        s.Centavos += std::llround(soma.AsFloat(QStringLiteral("Valor")) * 100);
        if (porDia)
            s.PorBicoEDia[{soma.AsString(QStringLiteral("CodBico")).trimmed(),
                           soma.AsDate(QStringLiteral("Data"))}] = ml;
    }
    return s;
}

// The book against the engine's sums; the number of mismatches.
int Confronta(const TLivroPeriodo& livro) {
    const TSoma banco = SomaDoBanco(true);
    int erradas = 0;
    std::size_t linhas = 0;
    for (const TTotalLivro& m : livro.Movimento()) {
        ++linhas;
        const auto it = banco.PorBicoEDia.find({m.CodBico, m.Dia});
        if (it == banco.PorBicoEDia.end() || it->second != Ml(m.LitrosGravados))
            ++erradas;
    }
    if (linhas != banco.PorBicoEDia.size())
        ++erradas;
    if (Ml(livro.Total().LitrosGravados) != banco.Ml)
        ++erradas;
    return erradas;
}

// From the click on "Abrir" with the year's dates to the rows on the grid.
void BM_TelaLivroDoAno(benchmark::State& state) {
    TBase& b = Base();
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
    tela->AbaLivro->DtDe->setDate(Inicio);
    tela->AbaLivro->DtAte->setDate(Inicio.addDays(Dias - 1));
    qint64 acima = 0;
    for (auto _ : state) {
        ZeraPico();
        const qint64 parado = KbDe("VmRSS:");
        QTest::mouseClick(tela->AbaLivro->BtAbrirLivro, Qt::LeftButton);
        if (!QTest::qWaitFor([tela] { return tela->AbaLivro->LivroAberto() && !tela->Ocupada(); },
                             600000))
            state.SkipWithError("o livro não abriu em 10 min");
        acima = std::max(acima, KbDe("VmHWM:") - parado);
    }
    state.counters["mb_pico_acima_do_parado"] = double(acima) / 1024.0;
    state.counters["linhas"] = double(tela->AbaLivro->Livro().Linhas().size());
    state.counters["abastecimentos"] = tela->AbaLivro->Livro().Total().Abastecimentos;
    state.counters["confronto_erros"] = Confronta(tela->AbaLivro->Livro());
    state.counters["s_carga"] = b.segundosCarga;
    std::fprintf(stderr, "rodapé: %s\n", tela->PainelRodape->text().toUtf8().constData());
    delete tela;
}

// The book's logic alone, each step timed from the progress texts.
void BM_LivroDoAno(benchmark::State& state) {
    TLivroPeriodo livro(Base().conexao, QString());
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
        ZeraPico();
        const qint64 parado = KbDe("VmRSS:");
        livro.Abre(Inicio, Inicio.addDays(Dias - 1), TBase::Agora());
        ms[QStringLiteral("livro")] += double(passo.nsecsElapsed()) / 1e6;
        state.counters["mb_pico_acima_do_parado"] = double(KbDe("VmHWM:") - parado) / 1024.0;
    }
    const double n = double(state.iterations());
    for (const auto& [texto, total] : ms)
        std::fprintf(stderr, "%10.0f ms  %s\n", total / n, texto.toUtf8().constData());
    state.counters["linhas"] = double(livro.Linhas().size());
}

// The year's exports from the open book: the CSV and the PDF (about 1,600
// pages), each with the peak memory above what the process held before.
void BM_ExportaAno(benchmark::State& state) {
    TLivroPeriodo livro(Base().conexao, QString());
    livro.Abre(Inicio, Inicio.addDays(Dias - 1), TBase::Agora());
    const bool pdf = state.range(0) != 0;
    qint64 acima = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        ZeraPico();
        const qint64 parado = KbDe("VmRSS:");
        const QByteArray arquivo =
            pdf ? PdfLivro(livro, TBase::Agora()) : CsvLivro(livro, TBase::Agora());
        acima = std::max(acima, KbDe("VmHWM:") - parado);
        bytes = arquivo.size();
    }
    state.counters["mb_arquivo"] = double(bytes) / 1e6;
    state.counters["mb_pico_acima_do_parado"] = double(acima) / 1024.0;
}

// The same year summed by the engine alone.
void BM_SomaIndependente(benchmark::State& state) {
    TSoma s;
    for (auto _ : state)
        s = SomaDoBanco(false);
    state.counters["litros"] = double(s.Ml) / 1000.0;
    state.counters["reais"] = double(s.Centavos) / 100.0;
}

BENCHMARK(BM_LivroDoAno)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TelaLivroDoAno)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportaAno)
    ->ArgName("pdf")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SomaIndependente)->Unit(benchmark::kMillisecond)->Iterations(3);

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
