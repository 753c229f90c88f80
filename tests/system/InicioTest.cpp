// Start-up as the service manager runs the built program (NOTIFY_SOCKET
// set): every failure ends by itself, at once, with the code that fits it
// and one error-log line that names the cause; SIGTERM at any stage of
// start-up ends the program in order within 5 s. Nobody is at the screen.

#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>

#include "AmbienteSimulador.h"
#include "BancoTeste.h"
#include "ProgramaTeste.h"
#include "SocketSupervisor.h"
#include "tests/ImpressaoQt.h"

namespace {

// More than the bound, so a program that waits shows how long it took.
constexpr int kPrazoMs = 15000;

// A station whose program runs under a service manager of the test's own.
class Estacao {
  public:
    Estacao() {
        EXPECT_TRUE(m_raiz.isValid());
        EXPECT_TRUE(Pastas.Prontas());
        Banco = CriaBancoTeste(m_raiz.path(), true);
        EXPECT_TRUE(Pastas.EscreveCaminhoIni(Banco, QStringLiteral("masterkey")));
    }
    ~Estacao() {
        for (QProcess* p : {&Processo, &Primeira}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }
    Estacao(const Estacao&) = delete;
    Estacao& operator=(const Estacao&) = delete;

    // Starts the program under the test's supervisor.
    bool Inicia(QProcess& processo, TSocketSupervisor& socket) {
        QProcessEnvironment ambiente = AmbientePrograma(Sim.PastaEstado());
        ambiente.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromUtf8(socket.Endereco));
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(Pastas.Trabalho());
        processo.setProcessChannelMode(QProcess::MergedChannels);
        Relogio.start();
        processo.start(Pastas.Executavel(), {});
        return processo.waitForStarted(10000);
    }

    // Milliseconds until the process ended; -1 when it was still running
    // after `prazoMs` (and was killed).
    qint64 EsperaFim(QProcess& processo, int prazoMs = kPrazoMs) {
        if (processo.waitForFinished(prazoMs))
            return Relogio.elapsed();
        processo.kill();
        processo.waitForFinished(10000);
        return -1;
    }

    QByteArray LogErro() const {
        return LeArquivo(Pastas.ArquivoPrograma(QStringLiteral("LogErroConcentrador")));
    }

    QTemporaryDir m_raiz;
    TPastasPrograma Pastas{m_raiz.path(), QStringLiteral(COMUNICADOR_EXE),
                           QStringLiteral(COMPANYTEC_SIM_LIB)};
    TAmbienteSimulador Sim;
    QString Banco;
    QProcess Processo;
    QProcess Primeira;  // a copy already running, when a row wants one
    TSocketSupervisor SocketPrimeira{false};
    QElapsedTimer Relogio;
};

struct TFalha {
    const char* Nome;
    std::function<void(Estacao&)> Prepara;
    int Codigo;
    const char* Linha;  // what the error-log line says, in part; empty: no line
};

void PrintTo(const TFalha& f, std::ostream* os) {
    *os << f.Nome;
}

void Pasta(const QString& caminho) {
    QFile::remove(caminho);
    EXPECT_TRUE(QDir().mkpath(caminho)) << caminho.toStdString();
}

const TFalha kFalhas[] = {
    {"SegundaCopia",
     [](Estacao& e) {
         ASSERT_TRUE(e.Inicia(e.Primeira, e.SocketPrimeira));
         ASSERT_TRUE(e.SocketPrimeira.Espera("READY=1", 30000).contains("READY=1"));
         QFile::remove(e.Pastas.ArquivoPrograma(QStringLiteral("LogErroConcentrador")));
     },
     78, "O comunicador já está em execução."},
    {"CaminhoIlegivel",
     [](Estacao& e) {
         // A link to a share that is not mounted.
         const QString ini = QDir(e.Pastas.Trabalho()).filePath(QStringLiteral("Caminho.ini"));
         QFile::remove(ini);
         ASSERT_TRUE(QFile::link(QStringLiteral("/nao/montado/Caminho.ini"), ini));
     },
     78, "Caminho.ini"},
    {"CaminhoSemBanco",
     [](Estacao& e) {
         QFile ini(QDir(e.Pastas.Trabalho()).filePath(QStringLiteral("Caminho.ini")));
         ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
         ini.write("[DATABASEESTOQUE]\r\nUSUARIO=SYSDBA\r\nSENHA=masterkey\r\n");
     },
     78, "CAMINHO"},
    {"VarmenoEcfIlegivel",
     [](Estacao& e) { Pasta(e.Pastas.ArquivoPrograma(QStringLiteral("VarmenoECF.INI"))); }, 78,
     "VarmenoECF.INI"},
    {"SemBiblioteca",
     [](Estacao& e) {
         ASSERT_TRUE(QFile::remove(e.Pastas.ArquivoPrograma(QStringLiteral("libCompanytec.so"))));
     },
     78, "COMPANYTEC"},
    {"SenhaRecusada",
     [](Estacao& e) {
         ASSERT_TRUE(e.Pastas.EscreveCaminhoIni(ServidorTeste() + u':' + e.Banco,
                                                QStringLiteral("errada")));
     },
     78, "recusou"},
    {"SemConcentrador",
     [](Estacao& e) {
         ExecutaSql(e.Banco, QStringLiteral("UPDATE ParaPosto SET UsaConcentrador = 'N'"));
     },
     78, ""},
};

class FalhaNoInicio : public ::testing::TestWithParam<TFalha> {};

TEST_P(FalhaNoInicio, TerminaSozinhaComOCodigoEUmaLinhaNoLogDeErros) {
    const TFalha& falha = GetParam();
    Estacao e;
    falha.Prepara(e);
    TSocketSupervisor socket(false);
    ASSERT_TRUE(e.Inicia(e.Processo, socket));
    const qint64 ms = e.EsperaFim(e.Processo);
    const int codigo = ms < 0 ? -1 : e.Processo.exitCode();
    const QString log = QStringDecoder("windows-1252").decode(e.LogErro());
    std::printf("[ medida ] %s: %s, código %d; log de erros: %s\n", falha.Nome,
                ms < 0 ? "não terminou em 15 s"
                       : qPrintable(QStringLiteral("terminou em %1 s").arg(double(ms) / 1000.0)),
                codigo, log.isEmpty() ? "nada" : qPrintable(log.trimmed()));
    EXPECT_GE(ms, 0) << "still running after 15 s";
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(codigo, falha.Codigo) << e.Processo.readAll().toStdString();
    if (*falha.Linha == 0) {
        EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    } else {
        EXPECT_EQ(log.count(u'\n'), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(falha.Linha))) << log.toStdString();
    }
    const QList<QByteArray> mensagens = socket.Recebidas();
    EXPECT_FALSE(mensagens.contains("READY=1"));
}

INSTANTIATE_TEST_SUITE_P(Inicio, FalhaNoInicio, ::testing::ValuesIn(kFalhas),
                         [](const auto& caso) { return std::string(caso.param.Nome); });

struct TEtapa {
    const char* Nome;
    std::function<void(Estacao&)> Prepara;
    // What the supervisor hears once the program is at that stage.
    QByteArray Mensagem;
};

void PrintTo(const TEtapa& t, std::ostream* os) {
    *os << t.Nome;
}

const TEtapa kEtapas[] = {
    {"EsperandoOBanco",
     [](Estacao& e) {
         // Nothing listens on that port: the server is not up yet.
         ASSERT_TRUE(e.Pastas.EscreveCaminhoIni(QStringLiteral("127.0.0.1/1:") + e.Banco,
                                                QStringLiteral("masterkey")));
     },
     "STATUS=Aguardando o banco de dados"},
    {"ApagandoAbastecimentosAntigos",
     [](Estacao& e) {
         // One old issued fueling whose delete keeps the server busy for
         // much longer than any stop may take.
         ExecutaSql(e.Banco,
                    QStringLiteral("INSERT INTO MvAbast (Data, Hora, CodBico, Emitido, Id) "
                                   "VALUES ('01.01.2020', '10:00:00', '01', 'S', 1)"));
         ExecutaComando(e.Banco,
                        QStringLiteral("CREATE TRIGGER Demorado FOR MvAbast BEFORE DELETE AS "
                                       "DECLARE VARIABLE i INTEGER; BEGIN i = 0; "
                                       "WHILE (i < 2000000000) DO i = i + 1; END"));
     },
     "EXTEND_TIMEOUT_USEC=150000000"},
    {"Pronto", {}, "READY=1"},
};

class TerminoNoInicio : public ::testing::TestWithParam<TEtapa> {};

TEST_P(TerminoNoInicio, SigtermTerminaEmOrdemEmMenosDe5s) {
    const TEtapa& etapa = GetParam();
    Estacao e;
    if (etapa.Prepara)
        etapa.Prepara(e);
    TSocketSupervisor socket(false);
    ASSERT_TRUE(e.Inicia(e.Processo, socket));
    const QList<QByteArray> ouvidas = socket.Espera(etapa.Mensagem, 30000);
    ASSERT_TRUE(ouvidas.contains(etapa.Mensagem))
        << e.Processo.readAll().toStdString() << QByteArray(ouvidas.join(' ')).toStdString();
    QThread::msleep(500);
    ::kill(pid_t(e.Processo.processId()), SIGTERM);
    e.Relogio.restart();
    const qint64 ms = e.EsperaFim(e.Processo);
    const int codigo = ms < 0 ? -1 : e.Processo.exitCode();
    std::printf("[ medida ] SIGTERM %s: %s, código %d\n", etapa.Nome,
                ms < 0 ? "não terminou em 15 s"
                       : qPrintable(QStringLiteral("terminou em %1 s").arg(double(ms) / 1000.0)),
                codigo);
    EXPECT_GE(ms, 0) << "still running 15 s after SIGTERM";
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(codigo, 0) << e.Processo.readAll().toStdString();
    EXPECT_TRUE(socket.Recebidas().contains("STOPPING=1"));
}

INSTANTIATE_TEST_SUITE_P(Inicio, TerminoNoInicio, ::testing::ValuesIn(kEtapas),
                         [](const auto& caso) { return std::string(caso.param.Nome); });

}  // namespace
