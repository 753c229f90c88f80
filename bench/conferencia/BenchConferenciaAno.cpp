// The book of readings over a year of a large station: 60 nozzles, three
// shifts a day for 365 days (1,095 shifts, and the one before them), the
// readings filed at the end of each shift, 1,800,000 fuelings made inside
// the engine by one INSERT ... SELECT. Run from a folder on a real disk: the
// database is made there (about 0.5 GB; the load takes minutes).
//
// BM_TelaLivroDoAno: from the click on "Abrir" with the year's dates to the
// rows on the grid, with the process's peak memory above what it held
// before the click (the kernel's high-water mark, reset first). Beside it,
// BM_SomaIndependente: the same litres and money summed by the engine alone.
// Before timing, the book's stored litres per nozzle and day are checked
// against a SUM(Litragem) over the same rows.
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
#include "RelogioFixo.h"
#include "base/FormatSettings.h"
#include "conferencia/ConferenciaTurno.h"
#include "conferencia/TelaConferenciaTurno.h"
#include "conferencia/TelaLivroEncerrantes.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/Transacao.h"

namespace {

constexpr int Bicos = 60;
constexpr int Dias = 365;
constexpr int PorBico = 30000;  // 1,800,000 fuelings
constexpr double Intervalo = double(Dias) * 86400 / PorBico;
const QDate Inicio(2025, 1, 1);

qint64 Segundo(int k, int bico) {
    return qint64(std::floor(k * Intervalo)) + 7 + bico;
}
// In centilitres: 10 to 31 litres a fueling; nozzle 60 passes its top
// (1,000,000 l) in the year.
qint64 Base(int bico) {
    return bico == Bicos ? qint64(80000000) : qint64(1000000) * bico + 50;
}
qint64 Encerrante(int k, int bico) {
    const qint64 a = 1000 + 10 * bico;
    const qint64 n = k;
    const qint64 soma = (n + 1) * a + 500 * ((n + 2) / 3) + 1000 * ((n + 1) / 3);
    return (Base(bico) + soma) % 100000000;
}

const char* const Carga =
    "INSERT INTO MvAbast (Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, "
    "CodGrade, PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal) "
    "WITH RECURSIVE n AS (SELECT 0 AS x FROM RDB$DATABASE UNION ALL "
    "  SELECT x + 1 FROM n WHERE x < 199), "
    "seq AS (SELECT a.x * 40000 + b.x * 200 + c.x AS i FROM n a CROSS JOIN n b CROSS JOIN n c "
    "  WHERE a.x * 40000 + b.x * 200 + c.x < %1), "
    "f AS (SELECT i, CAST(i - FLOOR(i / 60) * 60 + 1 AS INTEGER) AS b, "
    "  CAST(FLOOR(i / 60) AS INTEGER) AS k FROM seq), "
    "g AS (SELECT i, b, k, CAST(FLOOR(k * %2) + 7 + b AS INTEGER) AS s, "
    "  1000 + 10 * b + 500 * (k - FLOOR(k / 3) * 3) AS cl, "
    "  (CASE WHEN b = 60 THEN 80000000 ELSE 1000000 * b + 50 END) + (k + 1) * (1000 + 10 * b) "
    "  + 500 * FLOOR((k + 2) / 3) + 1000 * FLOOR((k + 1) / 3) AS e FROM f) "
    "SELECT CAST('01.01.2025' AS DATE) + FLOOR(s / 86400), "
    "  LPAD(CAST(FLOOR((s - FLOOR(s / 86400) * 86400) / 3600) AS INTEGER), 2, '0') || ':' || "
    "  LPAD(CAST(FLOOR((s - FLOOR(s / 3600) * 3600) / 60) AS INTEGER), 2, '0') || ':' || "
    "  LPAD(CAST(s - FLOOR(s / 60) * 60 AS INTEGER), 2, '0'), "
    "  LPAD(b, 2, '0'), 'GASOLINA', cl / 100.0, FLOOR(cl * 6.19) / 100.0, '001', '01', 6.19, "
    "  0, 'N', i - FLOOR(i / 9999) * 9999 + 1, FLOOR(i / 9999) + 1, "
    "  (e - FLOOR(e / 100000000) * 100000000) / 100.0 "
    "FROM g";

QString Controle(int turno) {
    return QStringLiteral("%1").arg(turno, 6, 10, QLatin1Char('0'));
}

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
        QString sql = QStringLiteral("DELETE FROM Bombas; DELETE FROM MvTurno;");
        for (int b = 1; b <= Bicos; ++b)
            sql += QStringLiteral(
                       "INSERT INTO Bombas (CodBico, Descricao, CodTanque, "
                       "CodConcentrador, PrecoVenda, EncerranteIni, statusbico) VALUES "
                       "('%1', 'BICO %1', '0%2', '%3', 6.19, 0, 'L');")
                       .arg(b, 2, 10, QLatin1Char('0'))
                       .arg((b - 1) % 4 + 1)
                       .arg(b + 3, 3, 10, QLatin1Char('0'));
        ExecutaSql(arquivo, sql + QStringLiteral("COMMIT;"));
        // The shift before the year, then three a day.
        sql.clear();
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
            if (t % 200 == 199) {
                ExecutaSql(arquivo, sql + QStringLiteral("COMMIT;"));
                sql.clear();
            }
        }
        ExecutaSql(arquivo, sql + QStringLiteral("COMMIT;"));
        ConfiguraConexaoTeste(conexao, arquivo);
        QElapsedTimer tempo;
        tempo.start();
        {
            const TLimiteChamada limite(conexao, 60 * 60 * 1000);
            IniciaTransacao(conexao);
            TQuery carga;
            carga.SetConnection(&conexao);
            carga.SetSQL(QString::fromLatin1(Carga).arg(Bicos * PorBico).arg(Intervalo, 0, 'f', 2));
            carga.ExecSQL();
            GravaLeituras();
            ConfirmaTransacao(conexao);
        }
        segundosCarga = double(tempo.elapsed()) / 1000.0;
        if (!guardado.isEmpty()) {
            conexao.Close();
            QFile::copy(arquivo, guardado);
            arquivo = guardado;
            ConfiguraConexaoTeste(conexao, arquivo);
        }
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

    static QDateTime Agora() { return {Inicio.addDays(Dias), QTime(9, 0)}; }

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
