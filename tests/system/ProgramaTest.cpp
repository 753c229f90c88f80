#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "AmbienteSimulador.h"
#include "AnalisaMetricas.h"
#include "BancoTeste.h"
#include "ProgramaTeste.h"
#include "SocketSupervisor.h"
#include "TelaVirtual.h"
#include "app/TravaExecucao.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "tests/ImpressaoQt.h"

namespace {

// The program's folder with the library beside it, the working folder with
// Caminho.ini, a fresh demo database and a fresh simulator state.
class Programa : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(raiz.isValid());
        ASSERT_TRUE(pastas.Prontas());
        banco = CriaBancoTeste(raiz.path(), true);
        ASSERT_TRUE(pastas.EscreveCaminhoIni(banco, QStringLiteral("masterkey")));
    }

    void Inicia() {
        ASSERT_TRUE(IniciaPrograma(processo, executavel, trabalho, sim.PastaEstado()));
    }

    QString LogDoDia() const {
        return QDir(programa).filePath(QStringLiteral("LogFluvio") +
                                       QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
    }

    // The day's activity log is what the program writes while it runs; the
    // database file stays the program's own until it ends.
    QList<QByteArray> EsperaLinhas(int n) {
        QDeadlineTimer prazo(90000);
        QList<QByteArray> linhas;
        while (!prazo.hasExpired() && processo.state() == QProcess::Running) {
            linhas = LeArquivo(LogDoDia()).split('\n');
            if (!linhas.isEmpty() && linhas.last().isEmpty())
                linhas.removeLast();
            if (linhas.size() >= n)
                break;
            QThread::msleep(200);
        }
        return linhas;
    }

    QTemporaryDir raiz;
    TPastasPrograma pastas{raiz.path(), QStringLiteral(COMUNICADOR_EXE),
                           QStringLiteral(COMPANYTEC_SIM_LIB)};
    const QString programa = pastas.Programa();
    const QString trabalho = pastas.Trabalho();
    const QString executavel = pastas.Executavel();
    TAmbienteSimulador sim;
    QString banco;
    QProcess processo;
};

TEST_F(Programa, AbastecimentosViramLinhasDoMvAbastEDoLogEOProgramaFechaAPorta) {
    sim.Simconc({QStringLiteral("encerrante"), QStringLiteral("004"), QStringLiteral("1000")});
    const auto abastece = [&](const char* bico, const char* litros, const char* preco,
                              const char* valor, const char* hora, const char* registro) {
        sim.Simconc({QStringLiteral("abastece"), QLatin1String(bico), QLatin1String(litros),
                     QLatin1String(preco), QStringLiteral("--valor"), QLatin1String(valor),
                     QStringLiteral("--data"), QStringLiteral("24/12/2024"),
                     QStringLiteral("--hora"), QLatin1String(hora), QStringLiteral("--registro"),
                     QLatin1String(registro)});
    };
    // 9998 and 9999 close a register cycle; the concentrator then starts at 1.
    abastece("004", "10.5", "5.899", "61.94", "10:00:00", "9998");
    abastece("005", "20", "3.999", "79.98", "10:00:00", "9999");
    // Position 1 (code 004) blocked-free "A", position 2 "B".
    sim.Simconc({QStringLiteral("status"), QStringLiteral("4"), QStringLiteral("5")});

    Inicia();
    ASSERT_EQ(EsperaLinhas(2).size(), 2) << processo.readAll().toStdString();
    // The tools beside it see it running.
    EXPECT_FALSE(TTravaExecucao(programa).Adquire());
    // Dispensed while the program runs: the same nozzle and time as the
    // first, and a nozzle of the second column of the channel table.
    abastece("004", "1.25", "5.899", "7.37", "10:00", "1");
    abastece("068", "100", "6.199", "619.90", "23:59:59", "2");
    const QList<QByteArray> linhas = EsperaLinhas(4);

    processo.terminate();  // SIGTERM: the tray menu's "&Sair"
    ASSERT_TRUE(processo.waitForFinished(30000));
    const std::string saida = processo.readAll().toStdString();
    EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processo.exitCode(), 0) << saida;
    EXPECT_TRUE(TTravaExecucao(programa).Adquire()) << "the lock ends with the program";

    EXPECT_EQ(linhas,
              (QList<QByteArray>{
                  " 24/12/2024   10:00:00   01        10.500           5.899           61.94"
                  "  001 998    004\r",
                  " 24/12/2024   10:00:00   02        20.000           3.999           79.98"
                  "  001 999    005\r",
                  " 24/12/2024   10:00:01   01         1.250           5.899            7.37"
                  "  002 001    004\r",
                  " 24/12/2024   23:59:59   03       100.000           6.199          619.90"
                  "  002 002    068\r",
              }));
    EXPECT_FALSE(QFile::exists(QDir(programa).filePath(QStringLiteral("LogErroConcentrador"))))
        << LeArquivo(QDir(programa).filePath(QStringLiteral("LogErroConcentrador"))).toStdString()
        << saida;

    TConexao conexao;
    ConfiguraConexaoTeste(conexao, banco);
    TQuery q;
    q.SetConnection(&conexao);
    q.SetSQL(QStringLiteral(
        "Select Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, CodGrade, CodFid, "
        "PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal From MvAbast "
        "Order By Sequencia, Id"));
    q.Open();
    struct Linha {
        QString Hora, CodBico, Combustivel;
        double Litragem, Valor, PrecoUnit;
        int Id, Sequencia;
    };
    const Linha esperadas[] = {
        {QStringLiteral("10:00:00"), QStringLiteral("01"), QStringLiteral("GASOLINA COMUM"), 10.5,
         61.94, 5.899, 9998, 1},
        {QStringLiteral("10:00:00"), QStringLiteral("02"), QStringLiteral("ETANOL HIDRATADO"), 20,
         79.98, 3.999, 9999, 1},
        {QStringLiteral("10:00:01"), QStringLiteral("01"), QStringLiteral("GASOLINA COMUM"), 1.25,
         7.37, 5.899, 1, 2},
        {QStringLiteral("23:59:59"), QStringLiteral("03"), QStringLiteral("OLEO DIESEL S10"), 100,
         619.90, 6.199, 2, 2},
    };
    ASSERT_EQ(q.RecordCount(), 4);
    for (const Linha& l : esperadas) {
        SCOPED_TRACE(l.Id);
        EXPECT_EQ(q.AsDate(QStringLiteral("Data")), QDate(2024, 12, 24));
        EXPECT_EQ(q.AsString(QStringLiteral("Hora")), l.Hora);
        EXPECT_EQ(q.AsString(QStringLiteral("CodBico")), l.CodBico);
        EXPECT_EQ(q.AsString(QStringLiteral("Combustivel")), l.Combustivel);
        EXPECT_DOUBLE_EQ(q.AsFloat(QStringLiteral("Litragem")), l.Litragem);
        EXPECT_DOUBLE_EQ(q.AsFloat(QStringLiteral("Valor")), l.Valor);
        EXPECT_DOUBLE_EQ(q.AsFloat(QStringLiteral("PrecoUnit")), l.PrecoUnit);
        EXPECT_TRUE(q.IsNull(QStringLiteral("CodFid")));
        EXPECT_EQ(q.AsString(QStringLiteral("Emitido")), QStringLiteral("N"));
        EXPECT_EQ(q.AsInteger(QStringLiteral("Id")), l.Id);
        EXPECT_EQ(q.AsInteger(QStringLiteral("Sequencia")), l.Sequencia);
        q.Next();
    }
    q.First();  // the first fueling on 004, whose totalizer started at 1000
    EXPECT_DOUBLE_EQ(q.AsFloat(QStringLiteral("EncerranteFinal")), 1010.5);
    q.Close();

    TQuery status;
    status.SetConnection(&conexao);
    status.SetSQL(
        QStringLiteral("Select CodConcentrador, statusbico From Bombas "
                       "Where CodConcentrador In ('004', '005') Order By 1"));
    status.Open();
    ASSERT_EQ(status.RecordCount(), 2);
    EXPECT_EQ(status.AsString(QStringLiteral("statusbico")), QStringLiteral("A"));
    status.Next();
    EXPECT_EQ(status.AsString(QStringLiteral("statusbico")), QStringLiteral("B"));
    status.Close();
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select SequenciaAbast From ParaPosto")),
              QStringLiteral("2"));

    const QList<QByteArray> chamadas = sim.Chamadas();
    ASSERT_FALSE(chamadas.isEmpty());
    EXPECT_EQ(chamadas.last(), QByteArray("FechaSerial"));
    EXPECT_EQ(sim.Entregas().size(), 4);
}

// A second copy started beside the running one (autostart and a manual
// start): it says "O comunicador já está em execução." in a box and in one
// error-log line, and ends without opening the serial port, reading a
// fueling or writing any other file; the first copy goes on storing.
TEST_F(Programa, SegundaCopiaAoLadoNaoTocaNoConcentradorNemNosArquivos) {
    sim.Simconc({QStringLiteral("abastece"), QStringLiteral("004"), QStringLiteral("10"),
                 QStringLiteral("5.899")});
    Inicia();
    ASSERT_EQ(EsperaLinhas(1).size(), 1) << processo.readAll().toStdString();
    const auto inicializacoes = [&] {
        int n = 0;
        for (const QByteArray& c : sim.Chamadas())
            n += c.startsWith("InicializaSerial") ? 1 : 0;
        return n;
    };
    ASSERT_EQ(inicializacoes(), 1);
    const QByteArray logAntes = LeArquivo(LogDoDia());

    QProcess segunda;
    ASSERT_TRUE(IniciaPrograma(segunda, executavel, trabalho, sim.PastaEstado()));
    // Offscreen, its information box counts down for a minute: once it sits
    // idle there, whatever it would have done is done.
    EXPECT_TRUE(EsperaOcioso(segunda.processId(), 60000)) << "the box is showing";
    EXPECT_EQ(segunda.state(), QProcess::Running) << "the box is showing";
    EXPECT_EQ(inicializacoes(), 1) << "the second copy opened no serial port";
    EXPECT_EQ(LeArquivo(LogDoDia()), logAntes) << "the second copy wrote no log header";
    const QByteArray erros =
        LeArquivo(QDir(programa).filePath(QStringLiteral("LogErroConcentrador")));
    EXPECT_EQ(erros.count('\n'), 1) << erros.toStdString();
    EXPECT_TRUE(erros.contains("O comunicador j\xe1 est\xe1 em execu\xe7\xe3o."))
        << erros.toStdString();
    segunda.kill();
    segunda.waitForFinished(10000);

    sim.Simconc({QStringLiteral("abastece"), QStringLiteral("005"), QStringLiteral("20"),
                 QStringLiteral("3.999")});
    EXPECT_EQ(EsperaLinhas(2).size(), 2) << "the first copy goes on";
    processo.terminate();
    ASSERT_TRUE(processo.waitForFinished(30000));
    EXPECT_EQ(processo.exitCode(), 0);
}

// Started as a systemd service would start it: READY once start-up is done,
// the keep-alive while cycles complete and none while a concentrator call
// holds the cycle, STOPPING on the way out. Meanwhile a reader in a loop
// never finds the metrics file half-written, and the file ends up telling
// what happened.
TEST_F(Programa, SupervisorOuveOsCiclosEOArquivoDeMetricasOsConta) {
    TSocketSupervisor socket(false);
    sim.Simconc({QStringLiteral("status"), QStringLiteral("4"), QStringLiteral("5")});
    QProcessEnvironment ambiente = AmbientePrograma(sim.PastaEstado());
    ambiente.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(socket.Endereco));
    // Two seconds: a keep-alive at most every half second, one per cycle.
    ambiente.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("2000000"));
    processo.setProcessEnvironment(ambiente);
    processo.setWorkingDirectory(trabalho);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(executavel, {});
    ASSERT_TRUE(processo.waitForStarted(10000));

    const QList<QByteArray> antes = socket.Espera("READY=1", 60000);
    ASSERT_FALSE(antes.isEmpty()) << processo.readAll().toStdString();
    EXPECT_EQ(antes.last(), QByteArray("READY=1")) << processo.readAll().toStdString();
    EXPECT_FALSE(antes.contains("WATCHDOG=1")) << "no keep-alive before start-up is done";
    const QString metricas = QDir(programa).filePath(QStringLiteral("comunicador.prom"));
    EXPECT_TRUE(QFile::exists(metricas)) << "written once start-up is done";
    // The first file already carries the version.
    EXPECT_TRUE(Analisa(LeArquivo(metricas))
                    .contains(QStringLiteral("gauge comunicador_versao_info{versao=v15.02ad} 1.0")))
        << LeArquivo(metricas).toStdString();

    std::atomic<bool> fim{false};
    std::atomic<int> leituras{0};
    std::atomic<int> incompletas{0};
    std::thread leitor([&] {
        while (!fim) {
            const QByteArray texto = LeArquivo(metricas);
            ++leituras;
            if (!texto.startsWith("# HELP comunicador_up ") ||
                !texto.contains("\ncomunicador_encerrante_divergencias_total ") ||
                !texto.endsWith('\n'))
                ++incompletas;
        }
    });

    for (const char* bico : {"004", "005", "004"})
        sim.Simconc({QStringLiteral("abastece"), QLatin1String(bico), QStringLiteral("10"),
                     QStringLiteral("5.899")});
    EXPECT_EQ(EsperaLinhas(3).size(), 3);
    EXPECT_TRUE(socket.Espera("WATCHDOG=1", 5000).contains("WATCHDOG=1"));

    // Each call for a fueling now answers eight seconds late: the cycle in
    // progress when the hold starts may still end, then none does.
    sim.Simconc(
        {QStringLiteral("demora"), QStringLiteral("8000"), QStringLiteral("LeAbastecimento")});
    QThread::msleep(1500);
    socket.Recebidas();
    EXPECT_FALSE(socket.Espera("WATCHDOG=1", 5000).contains("WATCHDOG=1"))
        << "a keep-alive while the cycle is held";
    sim.Simconc({QStringLiteral("demora"), QStringLiteral("off")});
    EXPECT_TRUE(socket.Espera("WATCHDOG=1", 15000).contains("WATCHDOG=1"))
        << "the keep-alive comes back with the cycles";

    // The file is written when something changed, or once a minute.
    QDeadlineTimer prazo(30000);
    while (!prazo.hasExpired() && !LeArquivo(metricas).contains("gravados_total 3\n"))
        QThread::msleep(100);
    fim = true;
    leitor.join();
    EXPECT_GT(leituras.load(), 50);
    EXPECT_EQ(incompletas.load(), 0);

    const QString lido = Analisa(LeArquivo(metricas));
    for (const char* amostra : {
             "counter comunicador_abastecimentos_gravados_total{} 3.0",
             "counter comunicador_abastecimentos_retidos_total{} 0.0",
             "counter comunicador_banco_quedas_total{} 0.0",
             "gauge comunicador_banco_acessivel{} 1.0",
             "gauge comunicador_porta_serial_aberta{} 1.0",
             "gauge comunicador_diario_pendentes{} 0.0",
             "gauge comunicador_retidos_arquivo{} 0.0",
             "gauge comunicador_bico_status{bico=01,concentrador=004,status=A} 1.0",
             "gauge comunicador_bico_status{bico=02,concentrador=005,status=B} 1.0",
         })
        EXPECT_TRUE(lido.contains(QString::fromUtf8(amostra))) << amostra << "\n"
                                                               << lido.toStdString();
    // One status series per nozzle wired in Bombas (three on the demo
    // station), not one per code of the status area.
    EXPECT_EQ(lido.count(QStringLiteral("gauge comunicador_bico_status{")), 3)
        << lido.toStdString();
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    for (const char* nome :
         {"comunicador_ultima_leitura_segundos",
          "comunicador_ultimo_abastecimento_gravado_segundos", "comunicador_inicio_segundos"}) {
        const QRegularExpression re(
            QStringLiteral("gauge %1\\{\\} ([0-9.e+]+)").arg(QLatin1String(nome)));
        const QRegularExpressionMatch m = re.match(lido);
        ASSERT_TRUE(m.hasMatch()) << nome << "\n" << lido.toStdString();
        EXPECT_LE(std::abs(qint64(m.captured(1).toDouble()) - agora), 120) << nome;
    }

    processo.terminate();
    ASSERT_TRUE(processo.waitForFinished(30000));
    EXPECT_EQ(processo.exitCode(), 0);
    EXPECT_TRUE(socket.Recebidas().contains("STOPPING=1"));
    const QString deixado = Analisa(LeArquivo(metricas));
    EXPECT_TRUE(deixado.contains(QStringLiteral("gauge comunicador_up{} 0.0\n")))
        << deixado.toStdString();
    EXPECT_TRUE(deixado.contains(QStringLiteral("gauge comunicador_porta_serial_aberta{} 0.0\n")))
        << deixado.toStdString();
    // Written whole each time through a temporary file of its own; none is
    // left behind.
    EXPECT_EQ(QDir(programa).entryList({QStringLiteral(".comunicador.prom.*")},
                                       QDir::Files | QDir::Hidden),
              QStringList());
}

// Nobody at the station: a record whose nozzle code is not hexadecimal
// takes the error path (its box, the window brought up), and the fuelings
// behind it are all stored while the box waits for someone. The box is
// shown once; the record is kept with its reason. Looked at on a display of
// the test's own, as the operator would see it when back.
// COMUNICADOR_CAPTURAS=<folder> keeps a picture of the screen.
TEST_F(Programa, NinguemNaFrenteCaixaDeErroNaoSeguraOsAbastecimentos) {
    TTelaVirtual tela;
    ASSERT_TRUE(tela.Pronta());
    sim.Simconc({QStringLiteral("abastece"), QStringLiteral("004"), QStringLiteral("10"),
                 QStringLiteral("5.899"), QStringLiteral("--codigo-bruto"), QStringLiteral("G1")});
    // Each pump at the price its nozzle has in the demo database.
    const std::pair<const char*, const char*> abastecimentos[] = {
        {"004", "5.899"}, {"005", "3.999"}, {"068", "6.199"},
        {"004", "5.899"}, {"005", "3.999"}, {"068", "6.199"}};
    for (const auto& [bico, preco] : abastecimentos)
        sim.Simconc({QStringLiteral("abastece"), QLatin1String(bico), QStringLiteral("10"),
                     QLatin1String(preco)});
    processo.setProcessEnvironment(tela.Ambiente(AmbientePrograma(sim.PastaEstado())));
    processo.setWorkingDirectory(trabalho);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(executavel, {});
    ASSERT_TRUE(processo.waitForStarted(10000));

    QDeadlineTimer prazo(60000);
    QList<QByteArray> linhas;
    int caixasMaximo = 0;
    while (!prazo.hasExpired() && processo.state() == QProcess::Running) {
        caixasMaximo = std::max(caixasMaximo, tela.Janelas(QStringLiteral("^Erro$")));
        linhas = LeArquivo(LogDoDia()).split('\n');
        linhas.removeAll(QByteArray());
        if (linhas.size() >= 6)
            break;
        QThread::msleep(200);
    }
    ASSERT_EQ(linhas.size(), 6) << processo.readAll().toStdString();
    // A few more cycles: the box stays the only one.
    sim.Simconc({QStringLiteral("abastece"), QStringLiteral("004"), QStringLiteral("12"),
                 QStringLiteral("5.899")});
    EXPECT_EQ(EsperaLinhas(7).size(), 7);
    caixasMaximo = std::max(caixasMaximo, tela.Janelas(QStringLiteral("^Erro$")));
    EXPECT_EQ(tela.Janelas(QStringLiteral("^Erro$")), 1);
    EXPECT_EQ(caixasMaximo, 1);
    EXPECT_EQ(tela.Janelas(QStringLiteral("^Varmeno for Windows - Comunicador")), 1)
        << "the window comes up with the box";
    const QString pasta = qEnvironmentVariable("COMUNICADOR_CAPTURAS");
    if (!pasta.isEmpty()) {
        EXPECT_TRUE(tela.Captura(QDir(pasta).filePath(QStringLiteral("caixa-sem-ninguem.png"))));
    }

    const QByteArray retidos =
        LeArquivo(pastas.ArquivoPrograma(QStringLiteral("AbastecimentosRetidos")));
    EXPECT_EQ(retidos.count('\n'), 1);
    EXPECT_TRUE(retidos.contains("'G1' n")) << retidos.toStdString();
    processo.terminate();
    ASSERT_TRUE(processo.waitForFinished(30000));
    EXPECT_EQ(processo.exitCode(), 0) << processo.readAll().toStdString();
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast")), QStringLiteral("7"));
}

// A fueling the database refuses every time (here the sequence increment
// after register 9999 is refused), with the program killed every few seconds
// and started again, as a watchdog or a power cut would: the attempts add up
// across the restarts, the fueling reaches the kept records after the limit,
// and the fuelings queued behind it are stored.
TEST_F(Programa, RecusadoComOProgramaMortoARodaVaiAosRetidosEOsOutrosSeguem) {
    ExecutaSql(banco, QStringLiteral("CREATE EXCEPTION E_Sequencia 'sequencia recusada';"
                                     "COMMIT;"));
    {
        TConexao conexao;
        ConfiguraConexaoTeste(conexao, banco);
        TQuery gatilho;
        gatilho.SetConnection(&conexao);
        gatilho.SetSQL(
            QStringLiteral("CREATE TRIGGER T_Sequencia FOR ParaPosto BEFORE UPDATE AS "
                           "BEGIN EXCEPTION E_Sequencia; END"));
        gatilho.ExecSQL();
    }
    sim.Simconc({QStringLiteral("abastece"), QStringLiteral("004"), QStringLiteral("10"),
                 QStringLiteral("5.899"), QStringLiteral("--registro"), QStringLiteral("9999")});
    for (const char* bico : {"005", "068"})
        sim.Simconc({QStringLiteral("abastece"), QLatin1String(bico), QStringLiteral("10"),
                     QStringLiteral("5.899")});
    const QString erros = QDir(programa).filePath(QStringLiteral("LogErroConcentrador"));
    const auto retido = [&] {
        return LeArquivo(erros).contains("Abastecimento guardado em AbastecimentosRetidos");
    };
    int mortes = 0;
    while (!retido()) {
        ASSERT_LT(mortes, 25) << LeArquivo(erros).toStdString();
        Inicia();
        QThread::msleep(2500);
        processo.kill();
        ASSERT_TRUE(processo.waitForFinished(10000));
        ++mortes;
    }
    EXPECT_GT(mortes, 1) << "the limit was reached across restarts";
    Inicia();
    // The 9999 line (written once, by its first attempt) and the two behind it.
    const QList<QByteArray> linhas = EsperaLinhas(3);
    processo.terminate();
    ASSERT_TRUE(processo.waitForFinished(30000));
    int linhas9999 = 0;
    for (const QByteArray& l : linhas)
        linhas9999 += l.contains(" 999    004") ? 1 : 0;
    // One line in all: not one per attempt, and not one more after a kill
    // between the line and its note in the journal.
    EXPECT_EQ(linhas9999, 1);
    EXPECT_EQ(
        LeArquivo(pastas.ArquivoPrograma(QStringLiteral("AbastecimentosRetidos"))).count('\n'), 1);
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast")), QStringLiteral("2"));
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast Where Id = 9999")),
              QStringLiteral("0"));
}

// The station's server comes up after this computer (a power cut): the
// database is not there at start-up and appears thirty seconds later. Nobody
// answers the retry question; the program goes on trying by itself and the
// fuelings are stored soon after the database answers.
TEST_F(Programa, BancoQueApareceDepoisSemNinguemResponder) {
    for (const char* bico : {"004", "005"})
        sim.Simconc({QStringLiteral("abastece"), QLatin1String(bico), QStringLiteral("10"),
                     QStringLiteral("5.899")});
    const QString guardado = banco + QStringLiteral(".fora");
    ASSERT_TRUE(QFile::rename(banco, guardado));
    Inicia();
    QThread::msleep(30000);
    ASSERT_EQ(processo.state(), QProcess::Running) << processo.readAll().toStdString();
    ASSERT_TRUE(QFile::rename(guardado, banco));
    QElapsedTimer desde;
    desde.start();
    QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired() && processo.state() == QProcess::Running &&
           LeArquivo(LogDoDia()).count('\n') < 2)
        QThread::msleep(100);
    const qint64 esperaMs = desde.elapsed();
    EXPECT_LT(esperaMs, 20000);
    EXPECT_EQ(LeArquivo(LogDoDia()).count('\n'), 2) << processo.readAll().toStdString();
    const QByteArray erros =
        LeArquivo(QDir(programa).filePath(QStringLiteral("LogErroConcentrador")));
    EXPECT_TRUE(erros.contains("aguardando que ele responda")) << erros.toStdString();
    EXPECT_TRUE(erros.contains("O banco de dados respondeu")) << erros.toStdString();
    processo.terminate();
    ASSERT_TRUE(processo.waitForFinished(30000));
    EXPECT_EQ(processo.exitCode(), 0);
    std::printf("[ medida ] abastecimentos gravados %.1f s depois de o banco aparecer\n",
                double(esperaMs) / 1000.0);
}

}  // namespace
