// The real core through a long run: the main window (offscreen), the driver
// over the simulated library feeding a fueling at every read, the capture
// with its journal, status publishing on, an embedded database with forced
// writes. Prints resident memory after 100 fuelings and at the end, the
// curve after 10k, 50k, 100k, 200k and 400k fuelings with what holds it and
// the cycle's time over the 5,000 fuelings before each point, and the
// cycle's time over the whole run (median, 99th percentile, longest).
//
// Two things grow in a long run, and both stop: the log view, up to its
// 10,000 lines (about 8 MB of heap), and the embedded engine's page cache,
// whose buffers (2048 pages by default, 16 MB with 8 KB pages) are mapped at
// once and become resident as the growing table touches new pages, all of
// them by about 100,000 fuelings. A smaller cache for comparison: FIREBIRD
// naming a folder laid out as scripts/firebird-server.sh lays out its own,
// with DefaultDbCachePages in its firebird.conf.
//
// Every cycle stores a fueling, as a backlog drains: the status pass and the
// metrics file come once a second; SEM_METRICAS=1 turns the file off, for
// the cycle's time without it.
//
//   bench_soak [FUELINGS]     (default 50000; run from a folder on a real disk)
#include <malloc.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "app/Programa.h"
#include "base/FormatSettings.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/EncerramentoBanco.h"

namespace {

long RssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// What malloc has handed out and not taken back: the log view, Qt, the
// datasets (the engine's own pools are mapped apart from it).
long HeapKb() {
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

struct TMemoriaBanco {
    long UsadaKb = -1;  // the engine's pools for this database, page cache included
    long CacheKb = -1;  // the page cache's size (resident only as pages are used)
};

TMemoriaBanco MemoriaBanco(TConexao& conexao) {
    TMemoriaBanco r;
    try {
        TQuery q;
        q.SetConnection(&conexao);
        q.SetSQL(
            QStringLiteral("Select d.MON$PAGE_BUFFERS * d.MON$PAGE_SIZE / 1024 Cache, "
                           "m.MON$MEMORY_USED / 1024 Usada From MON$DATABASE d "
                           "Inner Join MON$MEMORY_USAGE m On m.MON$STAT_ID = d.MON$STAT_ID"));
        q.Open();
        r.CacheKb = long(q.AsFloat(QStringLiteral("Cache")));
        r.UsadaKb = long(q.AsFloat(QStringLiteral("Usada")));
    } catch (const std::exception&) {
        // Left at -1: the figure is missing from the curve, nothing more.
    }
    return r;
}

double Percentil(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    const auto k = static_cast<std::size_t>(std::lround(p * double(v.size() - 1)));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InicializaFormatSettings();
    QApplication aplicacao(argc, argv);
    aplicacao.setQuitOnLastWindowClosed(false);
    const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;

    QTemporaryDir pasta(QDir::currentPath() + QStringLiteral("/bench-soak-XXXXXX"));
    const QString programa = pasta.filePath(QStringLiteral("programa")) + u'/';
    const QString trabalho = pasta.filePath(QStringLiteral("trabalho")) + u'/';
    const QString estado = pasta.filePath(QStringLiteral("sim"));
    for (const QString& d : {programa, trabalho, estado})
        QDir().mkpath(d);
    QFile::copy(QStringLiteral(COMPANYTEC_SIM_LIB), programa + QStringLiteral("libCompanytec.so"));
    qputenv("COMPANYTEC_SIM_DIR", QFile::encodeName(estado));
    if (QProcess::execute(QStringLiteral(SIMCONC_PATH),
                          {QStringLiteral("continuo"), QStringLiteral("004,005,068")}) != 0) {
        std::fprintf(stderr, "simconc failed\n");
        return 1;
    }

    const bool semMetricas = qEnvironmentVariableIntValue("SEM_METRICAS") == 1;
    if (semMetricas) {
        QFile ini(programa + QStringLiteral("VarmenoECF.INI"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[MONITORAMENTO]\r\nMETRICAS=N\r\n");
    }
    std::printf("arquivo de métricas: %s\n", semMetricas ? "desligado" : "a cada ciclo");

    const QString banco = CriaBancoTeste(pasta.filePath(QStringLiteral("db")), true,
                                         QStringLiteral("estacao.fdb"), true);
    {
        QFile ini(trabalho + QStringLiteral("Caminho.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[DATABASEESTOQUE]\r\nCAMINHO=" + banco.toUtf8() + "\r\nUSUARIO=SYSDBA\r\n");
    }

    TDialogosRoteiro dialogos;
    TRelogioSistema relogio;
    TConfiguracaoPrograma configuracao;
    configuracao.Dialogos = &dialogos;
    configuracao.Relogio = &relogio;
    configuracao.DiretorioPrograma = programa;
    configuracao.DiretorioTrabalho = trabalho;
    configuracao.EsperaLigaBancoMs = 0;

    struct TPonto {
        int Abastecimentos;
        long RssKb, HeapKb;
        TMemoriaBanco Banco;
    };
    std::vector<TPonto> curva;
    long rss100 = -1;
    long rssInicio = -1;
    // Filled now, not page by page as the run goes: the times themselves must
    // not show in the curve (8 bytes a fueling, 1.6 MB over 200,000).
    std::vector<double> ciclosMs(std::size_t(total), 0.0);
    {
        TPrograma aplicativo(std::move(configuracao));
        aplicativo.Inicia();
        TMenuPrin& janela = aplicativo.Janela();
        TComunicador& c = aplicativo.Comunicador();
        // Cycles run back to back here, not a second apart.
        c.Ciclo().Desliga();
        rssInicio = RssKb();
        const auto inicio = std::chrono::steady_clock::now();
        for (int i = 1; i <= total; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            c.Ciclo().DisparoLeConcentrador();
            ciclosMs[std::size_t(i - 1)] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            c.Ciclo().Desliga();
            if (i == 100)
                rss100 = RssKb();
            if (i == 10000 || i == 50000 || i == 100000 || i == 200000 || i == 400000)
                curva.push_back({i, RssKb(), HeapKb(), MemoriaBanco(c.Estacao().CnVarmeno())});
            if (i % 5000 == 0) {
                const double s =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio)
                        .count();
                std::fprintf(stderr, "%d ciclos, %.0f s, RSS %ld kB\n", i, s, RssKb());
            }
        }
        const long rssFim = RssKb();
        const QString linhas = ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast"));
        QFile erros(programa + QStringLiteral("LogErroConcentrador"));
        int linhasErro = 0;
        if (erros.open(QIODevice::ReadOnly))
            linhasErro = int(erros.readAll().count('\n'));
        const double mediana = Percentil(ciclosMs, 0.5);
        const double p99 = Percentil(ciclosMs, 0.99);
        const double maior = *std::max_element(ciclosMs.begin(), ciclosMs.end());
        std::printf(
            "abastecimentos lidos: %d; linhas em MvAbast: %s; caixas: %zu; linhas no log de "
            "erros: %d\n"
            "RSS: início %ld kB, após 100 %ld kB, após %d %ld kB (diferença %ld kB)\n"
            "ciclo (status ligado): mediana %.2f ms, p99 %.2f ms, máximo %.2f ms\n",
            total, qPrintable(linhas), dialogos.Caixas.size(), linhasErro, rssInicio, rss100, total,
            rssFim, rssFim - rss100, mediana, p99, maior);
        // Each point with the time of the 5,000 fuelings that led to it.
        for (const TPonto& p : curva) {
            const auto fim = ciclosMs.begin() + std::ptrdiff_t(p.Abastecimentos);
            const std::vector<double> ultimos(
                fim - std::min<std::ptrdiff_t>(5000, p.Abastecimentos), fim);
            std::printf(
                "após %6d: RSS %ld kB (+%ld desde 100), heap %ld kB, banco %ld kB "
                "(cache de páginas %ld kB); abastecimento: mediana %.2f ms, p99 %.2f ms\n",
                p.Abastecimentos, p.RssKb, p.RssKb - rss100, p.HeapKb, p.Banco.UsadaKb,
                p.Banco.CacheKb, Percentil(ultimos, 0.5), Percentil(ultimos, 0.99));
        }
        // Where the slow cycles are: per tenth of the run.
        const std::size_t decimo = std::max<std::size_t>(1, ciclosMs.size() / 10);
        for (std::size_t i = 0; i < ciclosMs.size(); i += decimo) {
            const std::vector<double> parte(
                ciclosMs.begin() + std::ptrdiff_t(i),
                ciclosMs.begin() + std::ptrdiff_t(std::min(ciclosMs.size(), i + decimo)));
            const auto lentos =
                std::count_if(parte.begin(), parte.end(), [](double ms) { return ms > 20; });
            std::printf("  ciclos %zu a %zu: mediana %.2f ms, p99 %.2f ms, acima de 20 ms: %td\n",
                        i + 1, i + parte.size(), Percentil(parte, 0.5), Percentil(parte, 0.99),
                        lentos);
        }
        for (const auto& caixa : dialogos.Caixas)
            std::printf("caixa: %s\n", qPrintable(caixa.Texto));
        janela.close();
    }
    EncerraBanco();
    return 0;
}
