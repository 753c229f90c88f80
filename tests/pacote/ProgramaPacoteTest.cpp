// The packaged program, unpacked as dpkg would install it: started the way
// its autostart entry says, with the simulator package's library beside it,
// it stores a fueling in a station database.
#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "BancoTeste.h"
#include "ProgramaTeste.h"
#include "tests/ImpressaoQt.h"

namespace {

// The value of `chave=` in a desktop entry, or in an INI section.
QString Valor(const QByteArray& texto, const char* chave) {
    // MultilineOption makes ^ and $ match at each line. The lazy capture with an optional \r drops
    // a Windows line ending, and the first matching line wins. A missing key yields an empty
    // string.
    const QRegularExpression linha(QStringLiteral("^%1=(.*?)\\r?$").arg(QLatin1String(chave)),
                                   QRegularExpression::MultilineOption);
    return linha.match(QString::fromUtf8(texto)).captured(1);
}

// Returns the single nome_*.deb file in PACOTES_DIR. It returns an empty string when there is none
// or more than one, and the test then stops with the folder name.
QString Pacote(const char* nome) {
    QDir pasta(QStringLiteral(PACOTES_DIR));
    const QStringList debs =
        pasta.entryList({QLatin1String(nome) + QStringLiteral("_*.deb")}, QDir::Files);
    return debs.size() == 1 ? pasta.filePath(debs.first()) : QString();
}

void Executa(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    // Output is merged so that a failing exit code shows everything the tool printed. The wait is
    // bounded at 60 s.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    ASSERT_TRUE(p.waitForFinished(60000)) << programa.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << argumentos.join(u' ').toStdString() << ": "
                               << p.readAll().toStdString();
}

TEST(PacoteInstalado, ProgramaDescompactadoGravaUmAbastecimento) {
    const QString deb = Pacote("comunicador-posto");
    const QString debSimulador = Pacote("comunicador-posto-simulador");
    ASSERT_FALSE(deb.isEmpty()) << PACOTES_DIR;
    ASSERT_FALSE(debSimulador.isEmpty()) << PACOTES_DIR;

    QTemporaryDir raiz, estado, bancos;
    ASSERT_TRUE(raiz.isValid() && estado.isValid() && bancos.isValid());
    Executa(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, raiz.path()});
    Executa(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), debSimulador, raiz.path()});

    const QByteArray entrada =
        LeArquivo(raiz.path() + QStringLiteral("/etc/xdg/autostart/comunicador-posto.desktop"));
    // Exec and Path in the desktop entry are absolute, so prefixing the extraction root gives
    // their unpacked location.
    const QString executavel = raiz.path() + Valor(entrada, "Exec");
    const QString trabalho = raiz.path() + Valor(entrada, "Path");
    const QString pastaPrograma = QFileInfo(executavel).absolutePath();
    ASSERT_TRUE(QFile::exists(executavel)) << entrada.toStdString();
    // Both packages were extracted into the same root, so the simulator's library must land beside
    // the program.
    ASSERT_TRUE(QFile::exists(pastaPrograma + QStringLiteral("/libCompanytec.so")));

    // The packaged example, pointed at the demo station where the
    // maintainer script writes it; its other keys stay.
    const QString banco = CriaBancoTeste(bancos.path(), true);
    const QString caminhoIni = trabalho + QStringLiteral("/Caminho.ini");
    QByteArray ini =
        LeArquivo(raiz.path() + QStringLiteral("/usr/share/comunicador-posto/Caminho.ini"));
    ASSERT_TRUE(QDir().mkpath(trabalho));
    ASSERT_FALSE(Valor(ini, "CAMINHO").isEmpty()) << ini.toStdString();
    EXPECT_EQ(Valor(ini, "USUARIO"), QStringLiteral("SYSDBA"));
    // Replaces the bytes of the CAMINHO value, wherever they occur in the file, with the test
    // database's path. All other keys stay as packaged.
    ini.replace(Valor(ini, "CAMINHO").toUtf8(), QFile::encodeName(banco));
    QFile arquivoIni(caminhoIni);
    ASSERT_TRUE(arquivoIni.open(QIODevice::WriteOnly | QIODevice::Truncate));
    arquivoIni.write(ini);
    arquivoIni.close();

    const QString simconc = pastaPrograma + QStringLiteral("/simconc");
    // Records one fueling in the shared state folder for the program to collect. Its figures,
    // date, time and register 7 reappear in the log line checked below.
    Executa(simconc,
            {QStringLiteral("--dir"), estado.path(), QStringLiteral("abastece"),
             QStringLiteral("004"), QStringLiteral("10.5"), QStringLiteral("5.899"),
             QStringLiteral("--valor"), QStringLiteral("61.94"), QStringLiteral("--data"),
             QStringLiteral("24/12/2024"), QStringLiteral("--hora"), QStringLiteral("10:00:00"),
             QStringLiteral("--registro"), QStringLiteral("7")});

    QProcess processo;
    ASSERT_TRUE(IniciaPrograma(processo, executavel, trabalho, estado.path()));

    // A daily log named after today's date. The loop ends when the log has content, when the
    // program exits, or after 90 s.
    const QString log = pastaPrograma + QStringLiteral("/LogFluvio") +
                        QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    QDeadlineTimer prazo(90000);
    while (!prazo.hasExpired() && processo.state() == QProcess::Running && LeArquivo(log).isEmpty())
        QThread::msleep(200);
    processo.terminate();  // SIGTERM: the tray menu's "&Sair"
    ASSERT_TRUE(processo.waitForFinished(30000));
    const std::string saida = processo.readAll().toStdString();
    EXPECT_EQ(processo.exitCode(), 0) << saida;

    // The simulator's 004 is written as pump 01, and register 7 as 007. On failure, the program
    // output and its error log are printed too.
    EXPECT_EQ(LeArquivo(log),
              QByteArray(" 24/12/2024   10:00:00   01        10.500           5.899           61.94"
                         "  001 007    004\r\n"))
        << saida << LeArquivo(pastaPrograma + QStringLiteral("/LogErroConcentrador")).toStdString();
    // Exactly one row is stored, under CodBico 01 with Id 7, taken from the register number.
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast")), QStringLiteral("1"));
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select CodBico || ' ' || Id From MvAbast")),
              QStringLiteral("01 7"));
}

}  // namespace
