// What the station tells its IT provider's monitoring: the metrics file,
// read by the standard Prometheus text parser, and the service manager's
// notifications, received on a socket the test creates.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>

#include "AnalisaMetricas.h"
#include "LogFalso.h"
#include "RelogioFixo.h"
#include "SocketSupervisor.h"
#include "app/ConfiguracaoEstacao.h"
#include "app/Metricas.h"
#include "app/MonitorEstacao.h"
#include "app/Supervisor.h"
#include "base/Erro.h"
#include "tests/ImpressaoQt.h"

namespace {

TMetricas Exemplo() {
    TMetricas m;
    m.Versao = QStringLiteral("v15.02ad");
    m.Inicio = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    m.UltimaLeitura = m.Inicio.addSecs(3600);
    m.Gravados = 12;
    m.Retidos = 1;
    m.Descartados = 3;
    m.QuedasBanco = 2;
    m.UltimaQuedaBanco = m.Inicio.addSecs(600);
    m.BancoAcessivel = true;
    m.PortaAberta = true;
    m.PendentesDiario = 2;
    m.PendenteMaisAntigo = m.Inicio.addSecs(3500);
    m.RetidosArquivo = 1;
    m.LacunasContinuidade = 4;
    m.Bicos = {{QStringLiteral("01"), QStringLiteral("004"), QLatin1Char('L')},
               {QStringLiteral("02"), QStringLiteral("005"), QLatin1Char('B')}};
    return m;
}

TEST(Metricas, OAnalisadorDoPrometheusLeTodasComOsValores) {
    TMetricas m = Exemplo();
    // A version with the characters the format escapes still reads back.
    m.Versao = QStringLiteral("v15\"02\\ad");
    const QString lido = Analisa(TextoMetricas(m, m.Inicio.addSecs(3600)));
    const char* const esperado[] = {
        "counter comunicador_abastecimentos_descartados_total{} 3.0",
        "counter comunicador_abastecimentos_gravados_total{} 12.0",
        "counter comunicador_abastecimentos_retidos_total{} 1.0",
        "counter comunicador_banco_quedas_total{} 2.0",
        "counter comunicador_continuidade_lacunas_total{} 4.0",
        "counter comunicador_encerrante_divergencias_total{} 0.0",
        "gauge comunicador_banco_acessivel{} 1.0",
        "gauge comunicador_banco_ultima_queda_segundos{} 1700000600.0",
        "gauge comunicador_bico_status{bico=01,concentrador=004,status=L} 1.0",
        "gauge comunicador_bico_status{bico=02,concentrador=005,status=B} 1.0",
        "gauge comunicador_diario_idade_mais_antigo_segundos{} 100.0",
        "gauge comunicador_diario_pendentes{} 2.0",
        "gauge comunicador_inicio_segundos{} 1700000000.0",
        "gauge comunicador_porta_serial_aberta{} 1.0",
        "gauge comunicador_retidos_arquivo{} 1.0",
        "gauge comunicador_ultima_leitura_segundos{} 1700003600.0",
        "gauge comunicador_ultimo_abastecimento_gravado_segundos{} 0.0",
        "gauge comunicador_up{} 1.0",
        "gauge comunicador_versao_info{versao=v15\"02\\ad} 1.0",
    };
    QStringList linhas;
    for (const char* l : esperado)
        linhas << QString::fromUtf8(l);
    EXPECT_EQ(lido.trimmed(), linhas.join(u'\n'));
}

TEST(Metricas, NadaQueNaoEstejaNoDiscoDoPosto) {
    const QByteArray texto = TextoMetricas(Exemplo(), QDateTime::currentDateTimeUtc());
    for (const char* proibido : {"SENHA", "senha", "masterkey", ".fdb", "CAMINHO", "Password"})
        EXPECT_FALSE(texto.contains(proibido)) << proibido;
}

// A reader in a loop never sees a half-written file, while the writer
// replaces it thousands of times with texts of other lengths.
TEST(Metricas, ArquivoNuncaAparecePelaMetade) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("comunicador.prom"));
    TMetricas m = Exemplo();
    QList<QByteArray> versoes;
    for (int i = 0; i < 8; ++i) {
        m.Bicos.push_back({QString::number(i), QStringLiteral("0%1").arg(i), QLatin1Char('L')});
        versoes << TextoMetricas(m, m.Inicio);
    }
    GravaArquivoMetricas(caminho, versoes[0]);
    std::atomic<bool> fim{false};
    std::atomic<int> leituras{0}, erradas{0};
    std::thread leitor([&] {
        while (!fim) {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly)) {
                ++erradas;
                continue;
            }
            if (!versoes.contains(f.readAll()))
                ++erradas;
            ++leituras;
        }
    });
    for (int i = 0; i < 3000; ++i)
        GravaArquivoMetricas(caminho, versoes[i % versoes.size()]);
    fim = true;
    leitor.join();
    EXPECT_GT(leituras.load(), 100);
    EXPECT_EQ(erradas.load(), 0);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("comunicador.prom")});
}

// A folder that is not there, and a name taken by a folder: the error names
// the file, and nothing is left behind.
TEST(Metricas, CaminhoQueNaoSeGravaDaErroComOCaminho) {
    QTemporaryDir pasta;
    QDir(pasta.path()).mkdir(QStringLiteral("ocupado.prom"));
    for (const char* nome : {"nao-existe/comunicador.prom", "ocupado.prom"}) {
        const QString caminho = pasta.filePath(QString::fromLatin1(nome));
        try {
            GravaArquivoMetricas(caminho, "x 1\n");
            ADD_FAILURE() << "gravou em " << nome;
        } catch (const EErro& e) {
            EXPECT_TRUE(e.Mensagem().contains(caminho)) << e.what();
        }
    }
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The program's folder is group-writable: another member of the group can
// plant a link where the program writes. It is never followed; the file is
// still written, and no temporary file is left beside it.
TEST(Metricas, LinksPlantadosNaPastaNaoSaoSeguidos) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("comunicador.prom"));
    const QString alvo = pasta.filePath(QStringLiteral("arquivo-de-outro"));
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("de outro usuario\n");
    }
    ASSERT_TRUE(QFile::link(alvo, caminho));
    for (int i = 0; i < 3; ++i)
        GravaArquivoMetricas(caminho, "comunicador_up 1\n");
    QFile lido(alvo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("de outro usuario\n"));
    EXPECT_FALSE(QFileInfo(caminho).isSymLink());
    QFile metricas(caminho);
    ASSERT_TRUE(metricas.open(QIODevice::ReadOnly));
    EXPECT_EQ(metricas.readAll(), QByteArray("comunicador_up 1\n"));
    EXPECT_EQ(
        QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        (QStringList{QStringLiteral("arquivo-de-outro"), QStringLiteral("comunicador.prom")}));
}

// A backlog draining stores a fueling at every cycle, back to back: the file
// follows once a second, not at every fueling, and the last count is
// written once the pace is back.
TEST(MonitorEstacao, FilaDrenandoGravaOArquivoUmaVezPorSegundo) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("comunicador.prom"));
    TRelogioFixo relogio;
    TCronometroFixo cronometro;
    TLogFalso log;
    TMonitorEstacao monitor({.Relogio = relogio,
                             .Cronometro = cronometro,
                             .Log = log,
                             .ArquivoMetricas = arquivo,
                             .Supervisor = nullptr,
                             .CodigosBicos = {}},
                            QStringLiteral("v15.02ad"));
    const auto gravadosNoArquivo = [&] {
        QFile f(arquivo);
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("comunicador_abastecimentos_gravados_total "))
                return l.mid(42).toInt();
        return -1;
    };
    TEstadoCiclo estado;
    estado.BancoAcessivel = true;
    monitor.Pronto(estado);
    const struct {
        bool Recuperando;  // the cycle read a fueling
        qint64 AvancoMs;
        int NoArquivo;
    } ciclos[] = {
        {true, 1000, 1},  // the first of the backlog: written
        {true, 5, 1},     {true, 5, 1},
        {true, 5, 1},     {true, 990, 5},  // a second since the last write
        {true, 5, 5},     {false, 5, 5},   // drained, still within the second
        {false, 1000, 7},                  // the usual pace again: the last count written
    };
    int n = 0;
    for (const auto& c : ciclos) {
        SCOPED_TRACE(++n);
        cronometro.Avanca(c.AvancoMs);
        if (c.Recuperando || n == 7)
            monitor.Gravado(TAbastecimentoGravado{});
        estado.Recuperando = c.Recuperando;
        monitor.CicloConcluido(estado);
        EXPECT_EQ(gravadosNoArquivo(), c.NoArquivo);
    }
}

// Where the file goes, from the program's VarmenoECF.INI: beside the program
// unless the section says otherwise, nowhere when turned off.
TEST(ArquivoMetricas, LidoDoVarmenoECFIni) {
    QTemporaryDir pasta;
    const QString programa = pasta.path() + u'/';
    const struct {
        const char* Ini;  // nullptr: no file
        QString Esperado;
    } casos[] = {
        {nullptr, programa + QStringLiteral("comunicador.prom")},
        {"[POSTO]\r\nUSA_FID=N\r\n", programa + QStringLiteral("comunicador.prom")},
        {"[MONITORAMENTO]\r\nARQUIVO_METRICAS=/var/lib/node/posto.prom\r\n",
         QStringLiteral("/var/lib/node/posto.prom")},
        {"[MONITORAMENTO]\r\nARQUIVO_METRICAS=metricas/posto.prom\r\n",
         programa + QStringLiteral("metricas/posto.prom")},
        {"[MONITORAMENTO]\r\nMETRICAS=n\r\nARQUIVO_METRICAS=/tmp/x.prom\r\n", QString()},
        {"[MONITORAMENTO]\r\nMETRICAS=S\r\n", programa + QStringLiteral("comunicador.prom")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Ini ? c.Ini : "sem arquivo");
        QFile::remove(programa + QStringLiteral("VarmenoECF.INI"));
        if (c.Ini) {
            QFile f(programa + QStringLiteral("VarmenoECF.INI"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Ini);
        }
        EXPECT_EQ(TConfiguracaoEstacao(programa, programa).LeArquivoMetricas(), c.Esperado);
    }
}

class Supervisor : public ::testing::TestWithParam<bool> {};

TEST_P(Supervisor, ProntoEVidaSoComCiclosConcluidos) {
    TSocketSupervisor socket(GetParam());
    qint64 agora = 0;
    TSupervisor s({socket.Endereco, 2'000'000, [&] { return agora; }});
    ASSERT_TRUE(s.TemWatchdog());
    s.Pronto();
    EXPECT_EQ(socket.Recebidas(), (QList<QByteArray>{"READY=1", "WATCHDOG=1"}));
    // Cycles a second apart: a keep-alive at most every half second.
    for (int ciclo = 0; ciclo < 4; ++ciclo) {
        agora += 250;
        s.CicloConcluido();
    }
    EXPECT_EQ(socket.Recebidas(), (QList<QByteArray>{"WATCHDOG=1", "WATCHDOG=1"}));
    // Only a completed cycle sends one, at once however long the pause
    // (a cycle held by a slow call sends none meanwhile: system_test's
    // SupervisorOuveOsCiclos and app_ninguem_responde_test watch that).
    agora += 10'000;
    s.CicloConcluido();
    s.Parando();
    EXPECT_EQ(socket.Recebidas(), (QList<QByteArray>{"WATCHDOG=1", "STOPPING=1"}));
}

INSTANTIATE_TEST_SUITE_P(Socket, Supervisor, ::testing::Bool(), [](const auto& c) {
    return std::string(c.param ? "Abstrato" : "Arquivo");
});

TEST(SupervisorAusente, SemNotifySocketNadaMuda) {
    TSupervisor s({QByteArray(), 0, {}});
    EXPECT_FALSE(s.Ativo());
    s.Pronto();
    s.CicloConcluido();
    // Without a watchdog interval only readiness goes out.
    TSocketSupervisor socket(false);
    TSupervisor semWatchdog({socket.Endereco, 0, {}});
    semWatchdog.Pronto();
    semWatchdog.CicloConcluido();
    EXPECT_EQ(socket.Recebidas(), QList<QByteArray>{"READY=1"});
}

TEST(SupervisorAusente, WatchdogDeOutroProcessoNaoEDele) {
    const auto doProcesso = [](qint64 pid) {
        qputenv("NOTIFY_SOCKET", "/run/nada");
        qputenv("WATCHDOG_USEC", "5000000");
        qputenv("WATCHDOG_PID", QByteArray::number(pid));
        return TSupervisor::DoProcesso();
    };
    EXPECT_EQ(doProcesso(qint64(::getpid()) + 1).WatchdogUs, 0);
    const TSupervisor::TAmbiente proprio = doProcesso(qint64(::getpid()));
    EXPECT_EQ(proprio.WatchdogUs, 5000000);
    EXPECT_EQ(proprio.Socket, QByteArray("/run/nada"));
    // Nothing this process starts hears of it.
    for (const char* nome : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
        EXPECT_FALSE(qEnvironmentVariableIsSet(nome)) << nome;
}

}  // namespace
