// The program's run lock, and the kept-records tool beside the program: it
// refuses to run while the lock is held, lists the file decoded, and stores
// again against the database of Caminho.ini.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "EstacaoTeste.h"
#include "app/ContaRecusada.h"
#include "app/TravaExecucao.h"
#include "capture/DiarioAbastecimentos.h"
#include "tests/ImpressaoQt.h"

namespace {

TEST(TravaExecucao, UmDonoPorVezEALiberadaAoFimDoProcesso) {
    QTemporaryDir pasta;
    TTravaExecucao primeira(pasta.path());
    ASSERT_TRUE(primeira.Adquire());
    EXPECT_TRUE(QFile::exists(primeira.Caminho()));
    TTravaExecucao segunda(pasta.path());
    EXPECT_FALSE(segunda.Adquire()) << "held by another open of the same file";
    primeira.Libera();
    EXPECT_TRUE(segunda.Adquire());
    segunda.Libera();

    // A process that holds it and is killed lets it go with its end.
    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        TTravaExecucao dele(pasta.path());
        const char ok = dele.Adquire() ? '1' : '0';
        (void)::write(canal[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(canal[1]);
    char ok = 0;
    ASSERT_EQ(::read(canal[0], &ok, 1), 1);
    ::close(canal[0]);
    EXPECT_EQ(ok, '1');
    TTravaExecucao terceira(pasta.path());
    EXPECT_FALSE(terceira.Adquire());
    ::kill(filho, SIGKILL);
    ::waitpid(filho, nullptr, 0);
    EXPECT_TRUE(terceira.Adquire());
}

// Start-up's check: the end only when another copy holds the lock, with one
// error-log line; a box that closes by itself when somebody may be at the
// screen, none under a service manager. A lock's file that cannot be used
// keeps the program from running too.
TEST(TravaExecucao, SoOutraCopiaEmExecucaoAvisaEEncerra) {
    for (const bool semTela : {false, true}) {
        SCOPED_TRACE(semTela ? "sob o gerenciador de serviços" : "na área de trabalho");
        QTemporaryDir pasta;
        TDialogosRoteiro dialogos;
        QStringList linhas;
        const TAvisoOutraCopia aviso{
            .Dialogos = dialogos,
            .GravaLogErro = [&linhas](const QString& l) { linhas << l; },
            .SemTela = semTela,
            .PrazoS = 60,
        };
        TTravaExecucao primeira(pasta.path());
        ASSERT_FALSE(OutraCopiaEmExecucao(primeira, aviso));
        EXPECT_TRUE(primeira.Adquirida());
        EXPECT_TRUE(dialogos.Caixas.empty());
        EXPECT_TRUE(linhas.isEmpty());

        TTravaExecucao segunda(pasta.path());
        ASSERT_TRUE(OutraCopiaEmExecucao(segunda, aviso));
        EXPECT_EQ(linhas, QStringList{QStringLiteral("O comunicador já está em execução.")});
        if (semTela) {
            EXPECT_TRUE(dialogos.Caixas.empty());
        } else {
            ASSERT_EQ(dialogos.Caixas.size(), 1u);
            EXPECT_EQ(dialogos.Caixas[0].Tipo, TTipoMensagem::Informacao);
            EXPECT_EQ(dialogos.Caixas[0].Botoes, TBotoes::Ok);
            EXPECT_EQ(dialogos.Caixas[0].Prazo, 60);
            EXPECT_EQ(dialogos.Caixas[0].Texto,
                      QStringLiteral("O comunicador já está em execução."));
        }

        // A lock that cannot be taken lets no copy in: the line names it.
        QTemporaryDir outra;
        const QString lugar = outra.filePath(TTravaExecucao::NomeArquivo());
        linhas.clear();
        ASSERT_TRUE(QDir().mkpath(lugar));
        TTravaExecucao pastaNoLugar(outra.path());
        EXPECT_TRUE(OutraCopiaEmExecucao(pastaNoLugar, aviso));
        EXPECT_FALSE(pastaNoLugar.Adquirida());
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_EQ(linhas[0],
                  QStringLiteral("Não é possível usar o arquivo ") + lugar +
                      QStringLiteral(": é uma pasta. O comunicador não inicia sem ele."));
    }
}

// Root runs only where nobody else writes: its files in a shared folder
// would be root's for good.
TEST(ContaRecusada, RootSoOndeNinguemMaisEscreve) {
    QTemporaryDir pasta;
    const struct {
        uid_t Conta;
        QFileDevice::Permissions Modo;
        bool Recusa;
    } casos[] = {
        {0, QFileDevice::Permissions(0x7755), false},
        {0, QFileDevice::Permissions(0x7775), true},
        {0, QFileDevice::Permissions(0x7757), true},
        {1000, QFileDevice::Permissions(0x7775), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.Conta << " " << std::hex << int(c.Modo));
        ASSERT_TRUE(QFile::setPermissions(pasta.path(), c.Modo));
        const QString motivo = MotivoContaRecusada(c.Conta, pasta.path());
        EXPECT_EQ(!motivo.isEmpty(), c.Recusa);
        if (c.Recusa) {
            EXPECT_TRUE(motivo.startsWith(
                QStringLiteral("O comunicador não roda como root na pasta ") + pasta.path()));
        }
    }
}

// The tool copied into a program folder of its own, run from a working folder
// with Caminho.ini naming a demo station database.
class Ferramenta : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(pasta.path()).mkpath(QStringLiteral("prog")));
        ASSERT_TRUE(QDir(pasta.path()).mkpath(QStringLiteral("trab")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(COMUNICADOR_RETIDOS_EXE), Exe()));
        banco = CriaBancoTeste(pasta.filePath(QStringLiteral("db")), true);
        QFile ini(pasta.filePath(QStringLiteral("trab/Caminho.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[DATABASEESTOQUE]\r\nCAMINHO=" + banco.toUtf8() + "\r\nUSUARIO=SYSDBA\r\n");
    }
    QString Programa() const { return pasta.filePath(QStringLiteral("prog")); }
    QString Exe() const { return Programa() + QStringLiteral("/comunicador-retidos"); }
    QString Retidos() const {
        return Programa() + u'/' + TDiarioAbastecimentos::NomeArquivoRetidos();
    }
    int Roda(const QStringList& argumentos) {
        QProcess p;
        p.setWorkingDirectory(pasta.filePath(QStringLiteral("trab")));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(ambiente);
        p.start(Exe(), argumentos);
        EXPECT_TRUE(p.waitForFinished(60000));
        saida = QString::fromUtf8(p.readAllStandardOutput());
        erros = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }

    QTemporaryDir pasta;
    QString banco;
    QString saida, erros;
};

TEST_F(Ferramenta, RecusaComOProgramaAbertoListaEGrava) {
    TCampos c;
    c.Codigo = "04";  // nozzle 01 of the demo station
    c.Registro = 300;
    const TAbastecimento r = RegistroPadrao(c);
    const QByteArray linha =
        "25/12/2024 14:35:07 S " + BytesDe(r).toHex().toUpper() + " Banco fora\r\n";
    {
        QFile f(Retidos());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(linha);
    }

    {
        TTravaExecucao programa(Programa());
        ASSERT_TRUE(programa.Adquire());
        EXPECT_EQ(Roda({QStringLiteral("--gravar")}), 3);
        EXPECT_TRUE(erros.contains(QStringLiteral("O Comunicador está em execução")))
            << erros.toStdString();
        EXPECT_EQ(Roda({}), 3);
    }
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast")), QStringLiteral("0"));

    EXPECT_EQ(Roda({}), 0) << erros.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("25/12/2024 14:35  bico 004 (04)")) &&
                saida.contains(QStringLiteral("motivo: Banco fora")))
        << saida.toStdString();

    EXPECT_EQ(Roda({QStringLiteral("--gravar")}), 0) << erros.toStdString();
    EXPECT_TRUE(
        saida.contains(QStringLiteral("Gravados: 1. Já estavam no banco: 0. Continuam "
                                      "retidos: 0.")))
        << saida.toStdString();
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast Where Id = 300 And "
                                             "CodBico = '01'")),
              QStringLiteral("1"));
    QFile f(Retidos());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().isEmpty());
    EXPECT_EQ(QDir(Programa()).entryList({QStringLiteral("LogFluvio*")}).size(), 1)
        << "the activity line of the stored fueling, in the program's own log";

    EXPECT_EQ(Roda({QStringLiteral("--gravar")}), 0);
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast")), QStringLiteral("1"));
    EXPECT_EQ(Roda({QStringLiteral("--xyz")}), 2);
}

// Root in a folder the group shares: it lists, but it does not store (the
// day's log it would create would be root's, and the program could no longer
// append to it).
TEST_F(Ferramenta, RootNaPastaDoGrupoListaMasNaoGrava) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root is refused";
    TCampos c;
    c.Codigo = "04";
    c.Registro = 301;
    {
        QFile f(Retidos());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("25/12/2024 14:35:07 S " + BytesDe(RegistroPadrao(c)).toHex().toUpper() +
                " Banco fora\r\n");
    }
    ASSERT_TRUE(QFile::setPermissions(Programa(), QFileDevice::Permissions(0x7775)));
    const QStringList antes = QDir(Programa()).entryList(QDir::Files);

    EXPECT_EQ(Roda({QStringLiteral("--gravar")}), 1);
    EXPECT_TRUE(erros.startsWith(
        QStringLiteral("O comunicador-retidos --gravar não roda como root na pasta ") + Programa()))
        << erros.toStdString();
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select Count(*) From MvAbast")), QStringLiteral("0"));
    EXPECT_EQ(QDir(Programa()).entryList(QDir::Files), antes) << "nothing made in the folder";

    EXPECT_EQ(Roda({}), 0) << erros.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("1 abastecimento(s) retido(s).")))
        << saida.toStdString();
}

}  // namespace
