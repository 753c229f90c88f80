/*
 * Tests the station check by building a healthy station inside a temporary folder and running
 * every check the way the tool does. The fixture lays out a program folder with the simulated
 * library, a working folder with Caminho.ini, a test database, and a system root holding the
 * autostart entry and a passwd file. A healthy station must report no failure and exit code 0.
 * Each parametrized case breaks one thing and expects exactly that subject to fail, with its
 * start-up code, an action text and exit code 1. Other tests cover a unit enabled for all users, a
 * database held by another process and the built tool's outputs, and no output may contain the
 * password.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <set>

#include "BancoTeste.h"
#include "RelogioFixo.h"
#include "verifica/AmbienteVerificacao.h"
#include "verifica/VerificaArquivos.h"
#include "verifica/VerificaBanco.h"
#include "verifica/VerificaBiblioteca.h"
#include "verifica/VerificaConfiguracao.h"
#include "verifica/VerificaInicio.h"
#include "verifica/VerificaPasta.h"
#include "verifica/Verificacao.h"

namespace {

// Builds a QString from UTF-8 bytes, so subjects with accents compare correctly.
QString T(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// As the program writes its files: the group reads and writes them.
bool Grava(const QString& caminho, const QByteArray& conteudo) {
    // Parent folders are made first, so callers can write deep paths under the root, such as the
    // per-user systemd folders.
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    // True only if opening, writing every byte and setting the mode all succeed; the && chain
    // stops at the first failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(conteudo) == conteudo.size() &&
           f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther);
}

// Written to Caminho.ini by default; every test checks that it never shows up in a report.
const QByteArray kSenha = "Segredo-7d2";

// A healthy station: the program's folder with the simulated library, the
// working folder with Caminho.ini, an embedded database with forced writes
// and MvAbast's index, a system root with the autostart entry and one
// operator. As root the folder is laid out as the package leaves it, with
// an existing group standing in for the package's.
class TEstacaoVerificada : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        m_programa = m_pasta.filePath(T("programa"));
        m_trabalho = m_pasta.filePath(T("trabalho"));
        m_raiz = m_pasta.filePath(T("raiz"));
        for (const QString& p : {m_programa, m_trabalho, m_raiz})
            ASSERT_TRUE(QDir().mkpath(p));
        ASSERT_TRUE(QFile::copy(T(COMPANYTEC_SIM_LIB), Programa(T("libCompanytec.so"))));
        // m_banco keeps the database path that is written into Caminho.ini and passed to the SQL
        // helpers and the external tools.
        m_banco = CriaBancoTeste(m_pasta.path(), true, T("estacao.fdb"), true);
        EscreveCaminho(m_banco);
        // The root gets the package's session autostart entry and a passwd with root and one
        // operator, whose home the start-up cases write under.
        ASSERT_TRUE(Grava(m_raiz + T("/etc/xdg/autostart/comunicador-posto.desktop"),
                          "[Desktop Entry]\nType=Application\n"
                          "Exec=/opt/comunicador-posto/comunicador-sessao\n"));
        ASSERT_TRUE(Grava(m_raiz + T("/etc/passwd"),
                          "root:x:0:0:root:/root:/bin/bash\n"
                          "operador:x:1000:1000::/home/operador:/bin/bash\n"));
        // The tool looks for the package's group: where it exists (the
        // package tests leave it), the folder is laid out with it.
        if (getgrnam("comunicador-posto") != nullptr)
            m_grupo = T("comunicador-posto");
        // Only root can chown the folder; as root the group falls back to daemon when the
        // package's group is absent.
        if (geteuid() == 0) {
            if (m_grupo != T("comunicador-posto"))
                m_grupo = T("daemon");
            const group* g = getgrnam(m_grupo.toLatin1().constData());
            // A missing group ends the setup here rather than letting g be dereferenced while
            // null.
            ASSERT_NE(g, nullptr);
            ASSERT_EQ(chown(QFile::encodeName(m_programa).constData(), 0, g->gr_gid), 0);
            ASSERT_EQ(chmod(QFile::encodeName(m_programa).constData(), 03775), 0);
        }
    }

    QString Programa(const QString& nome) const { return m_programa + u'/' + nome; }

    // Writes the INI with CRLF line endings and SYSDBA as user; cases pass another path or
    // password to break the connection.
    void EscreveCaminho(const QString& caminho, const QByteArray& senha = kSenha) {
        ASSERT_TRUE(Grava(m_trabalho + T("/Caminho.ini"),
                          "[DATABASEESTOQUE]\r\nCAMINHO=" + caminho.toUtf8() +
                              "\r\nUSUARIO=SYSDBA\r\nSENHA=" + senha + "\r\n"));
    }

    // Every check reads through this environment, so paths stay inside the temporary folder, and
    // the fixed clock makes the time-based checks repeatable.
    TAmbienteVerificacao Ambiente() const {
        return TAmbienteVerificacao{.DiretorioPrograma = m_programa,
                                    .DiretorioTrabalho = m_trabalho,
                                    .Grupo = m_grupo,
                                    .Raiz = m_raiz,
                                    .Relogio = &m_relogio};
    }

    // Every check, as the tool runs them.
    TVerificacao Verifica() const {
        TVerificacao v;
        const TAmbienteVerificacao a = Ambiente();
        // The database is checked only when the configuration yields a path, so a broken
        // Caminho.ini fails that item alone.
        if (const auto caminho = VerificaConfiguracao(a, v))
            VerificaBanco(*caminho, v);
        VerificaBiblioteca(a.DiretorioPrograma, v);
        VerificaPasta(a, v);
        VerificaInicio(a, v);
        VerificaArquivos(a, v);
        return v;
    }

    // Collects the subjects of failing items into a set, so order is ignored and a repeated
    // subject counts once.
    static std::set<QString> Falhas(const TVerificacao& v) {
        std::set<QString> falhas;
        for (const TItemVerificacao& i : v.Itens()) {
            if (i.Estado == TEstadoItem::Falha)
                falhas.insert(i.Assunto);
        }
        return falhas;
    }

    // Returns the first item with that subject, or null; the pointer refers into v and is valid
    // only while v lives.
    static const TItemVerificacao* Item(const TVerificacao& v, const QString& assunto) {
        for (const TItemVerificacao& i : v.Itens()) {
            if (i.Assunto == assunto)
                return &i;
        }
        return nullptr;
    }

    QTemporaryDir m_pasta;
    QString m_programa, m_trabalho, m_raiz, m_banco;
    // Names a group not expected to exist; SetUp replaces it when the package's group is present
    // or when running as root.
    QString m_grupo = T("grupo-que-nao-existe");
    // Fixed when the fixture is made, so PendenteHaUmaHora can place a record exactly one hour
    // before the clock's now.
    TRelogioFixo m_relogio{QDateTime::currentDateTime()};
};

TEST_F(TEstacaoVerificada, EstacaoSaudavelNaoTemFalha) {
    const TVerificacao v = Verifica();
    EXPECT_TRUE(Falhas(v).empty()) << v.Texto().toStdString();
    EXPECT_EQ(v.CodigoSaida(), 0);
    // The password must not leak into the printed report.
    EXPECT_FALSE(v.Texto().contains(QString::fromLatin1(kSenha)));
}

// One case per fault: Prepara breaks the healthy station and Assunto names the only item expected
// to fail.
struct TCasoFalha {
    const char* Nome;
    std::function<void(TEstacaoVerificada&)> Prepara;
    const char* Assunto;  // the one item that fails
    int CodigoInicio;     // the program's exit code at start-up, 0: it starts
    // Set for cases that must chown a file; those are skipped unless the test runs as root.
    bool SoRoot = false;
};

// Lets gtest name a case by its Nome in output instead of dumping the struct's bytes.
void PrintTo(const TCasoFalha& caso, std::ostream* saida) {
    *saida << caso.Nome;
}

class TFalhaUmaAUma : public TEstacaoVerificada,
                      public ::testing::WithParamInterface<TCasoFalha> {};

TEST_P(TFalhaUmaAUma, NomeiaSoOQueFalha) {
    const TCasoFalha& c = GetParam();
    // Without root the file cannot be handed to another account, so the case is skipped rather
    // than failed.
    if (c.SoRoot && geteuid() != 0)
        GTEST_SKIP() << "dar arquivos a outra conta exige root";
    c.Prepara(*this);
    const TVerificacao v = Verifica();
    // The set of failures must equal the single subject, so a fault that also breaks another item
    // is caught.
    EXPECT_EQ(Falhas(v), std::set<QString>{T(c.Assunto)}) << v.Texto().toStdString();
    const TItemVerificacao* item = Item(v, T(c.Assunto));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->CodigoInicio, c.CodigoInicio) << item->Texto.toStdString();
    // Every failure must come with an action telling what to do.
    EXPECT_FALSE(item->Acao.isEmpty());
    EXPECT_EQ(v.CodigoSaida(), 1);
    EXPECT_FALSE(v.Texto().contains(QString::fromLatin1(kSenha)));
    // The JSON form is checked for the password as well as the text.
    EXPECT_FALSE(QString::fromUtf8(v.Json(T("1"))).contains(QString::fromLatin1(kSenha)));
}

INSTANTIATE_TEST_SUITE_P(
    Verifica, TFalhaUmaAUma,
    ::testing::Values(
        TCasoFalha{"SenhaErrada",
                   [](TEstacaoVerificada& e) {
                       // A reachable server with a wrong password; its expected start-up code
                       // differs from the unreachable server's in the next case.
                       e.EscreveCaminho(ServidorTeste() + u':' + e.m_banco, "errada");
                   },
                   "banco de dados", 78},
        TCasoFalha{"ServidorForaDoAr",
                   [](TEstacaoVerificada& e) { e.EscreveCaminho(T("127.0.0.1/1:") + e.m_banco); },
                   "banco de dados", 1},
        TCasoFalha{
            "SemIndice",
            [](TEstacaoVerificada& e) { ExecutaSql(e.m_banco, T("Drop Index IX_MvAbast_Slot")); },
            "índice de MvAbast", 0},
        TCasoFalha{"GravacaoForcadaDesligada",
                   [](TEstacaoVerificada& e) {
                       // Turns forced writes off with gfix; an ASSERT inside the lambda only
                       // returns from it, but the failure is still recorded.
                       ASSERT_EQ(QProcess::execute(T("gfix"), {T("-write"), T("async"), T("-user"),
                                                               T("SYSDBA"), e.m_banco}),
                                 0);
                   },
                   "gravação forçada", 0},
        TCasoFalha{"PostoSemConcentrador",
                   [](TEstacaoVerificada& e) {
                       ExecutaSql(e.m_banco, T("Update ParaPosto Set UsaConcentrador = 'N'"));
                   },
                   "parâmetros do posto", 78},
        TCasoFalha{"BibliotecaAusente",
                   [](TEstacaoVerificada& e) {
                       // An absent library is expected to keep the program from starting, while
                       // the next case's incomplete one still lets it start (code 0).
                       ASSERT_TRUE(QFile::remove(e.Programa(T("libCompanytec.so"))));
                   },
                   "biblioteca do concentrador", 78},
        TCasoFalha{"BibliotecaSemUmaEntrada",
                   [](TEstacaoVerificada& e) {
                       ASSERT_TRUE(QFile::remove(e.Programa(T("libCompanytec.so"))));
                       // Puts back a build of the simulated library that, as the case name says,
                       // lacks one entry.
                       ASSERT_TRUE(QFile::copy(T(COMPANYTEC_SEM_BLOQUEIA_LIB),
                                               e.Programa(T("libCompanytec.so"))));
                   },
                   "biblioteca do concentrador", 0},
        TCasoFalha{"CaminhoIniSemCaminho",
                   [](TEstacaoVerificada& e) {
                       // The section keeps its user but loses CAMINHO, so no path reaches the
                       // database check.
                       ASSERT_TRUE(Grava(e.m_trabalho + T("/Caminho.ini"),
                                         "[DATABASEESTOQUE]\r\nUSUARIO=SYSDBA\r\n"));
                   },
                   "Caminho.ini", 78},
        TCasoFalha{"VarmenoIlegivel",
                   [](TEstacaoVerificada& e) {
                       // A folder at the INI's path cannot be read as a file.
                       ASSERT_TRUE(QDir().mkpath(e.Programa(T("VarmenoECF.INI"))));
                   },
                   "VarmenoECF.INI", 78},
        TCasoFalha{"ArquivoDeOutraConta",
                   [](TEstacaoVerificada& e) {
                       const QString log = e.Programa(T("LogErroConcentrador"));
                       ASSERT_TRUE(Grava(log, "13/12/26 10:00:00 linha\r\n"));
                       // Gives the log to another account's uid and gid with a mode the group
                       // cannot write, which is why the case needs root.
                       ASSERT_EQ(chown(QFile::encodeName(log).constData(), 65534, 65534), 0);
                       ASSERT_EQ(chmod(QFile::encodeName(log).constData(), 0644), 0);
                   },
                   "arquivos da pasta", 0, true},
        // The unit enabled for the operator, whose own older copy of the
        // entry starts the program directly.
        TCasoFalha{"DuasFormasDeIniciar",
                   [](TEstacaoVerificada& e) {
                       // A user unit enabled in the operator's home plus the operator's own
                       // autostart entry that runs the program directly: two ways to start.
                       ASSERT_TRUE(Grava(e.m_raiz + T("/home/operador/.config/systemd/user/"
                                                      "graphical-session.target.wants/"
                                                      "comunicador-posto.service"),
                                         "[Unit]\n"));
                       ASSERT_TRUE(Grava(e.m_raiz + T("/home/operador/.config/autostart/"
                                                      "comunicador-posto.desktop"),
                                         "[Desktop Entry]\nType=Application\n"
                                         "Exec=/opt/comunicador-posto/comunicador\n"));
                   },
                   "início automático", 0},
        TCasoFalha{"RetidoEsperando",
                   [](TEstacaoVerificada& e) {
                       // One retained record in the file is enough to fail its item.
                       ASSERT_TRUE(Grava(e.Programa(T("AbastecimentosRetidos")),
                                         "25/12/2024 14:35:07 S " + QByteArray(288, '0') +
                                             " Bico desconhecido\r\n"));
                   },
                   "AbastecimentosRetidos", 0},
        TCasoFalha{"PendenteHaUmaHora",
                   [](TEstacaoVerificada& e) {
                       // Derived from the fixed clock: for a now of 10:00:00, the record is
                       // stamped 09:00:00 on the same day, in the file's date format.
                       const QByteArray quando = e.m_relogio.Agora()
                                                     .addSecs(-3600)
                                                     .toString(T("dd/MM/yyyy HH:mm:ss"))
                                                     .toLatin1();
                       ASSERT_TRUE(
                           Grava(e.Programa(T("AbastecimentosPendentes")),
                                 "P 1 " + quando + " S 01" + QByteArray(286, '0') + "\r\n"));
                   },
                   "AbastecimentosPendentes", 0}),
    [](const ::testing::TestParamInfo<TCasoFalha>& caso) { return std::string(caso.param.Nome); });

// With the unit enabled for every user, the package's entry steps aside:
// one way to start, no fault.
TEST_F(TEstacaoVerificada, UnidadeParaTodosComAEntradaDoPacote) {
    // A system-wide wants link for all users, alongside the package's autostart entry written by
    // SetUp.
    ASSERT_TRUE(Grava(m_raiz + T("/etc/systemd/user/graphical-session.target.wants/"
                                 "comunicador-posto.service"),
                      "[Unit]\n"));
    const TVerificacao v = Verifica();
    EXPECT_TRUE(Falhas(v).empty()) << v.Texto().toStdString();
    const TItemVerificacao* inicio = Item(v, T("início automático"));
    ASSERT_NE(inicio, nullptr);
    // The start-up item must say that the unit covers all users.
    EXPECT_TRUE(inicio->Texto.contains(T("todos os usuários"))) << inicio->Texto.toStdString();
}

// The embedded engine lets one process open a database file: held by the
// running program, the database is in use, not out of reach.
TEST_F(TEstacaoVerificada, BancoAbertoPorOutroProcessoEstaEmUso) {
    QProcess isql;
    // isql-fb keeps the embedded database open while the check runs.
    isql.start(T("isql-fb"), {T("-q"), T("-u"), T("SYSDBA"), m_banco});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("select count(*) from rdb$database;\n");
    // Waiting for the query's answer ensures the database is really open before the check starts.
    ASSERT_TRUE(isql.waitForReadyRead(10000));
    const TVerificacao v = Verifica();
    // Quitting and closing input lets isql exit before the test ends.
    isql.write("quit;\n");
    isql.closeWriteChannel();
    isql.waitForFinished();
    const TItemVerificacao* banco = Item(v, T("banco de dados"));
    ASSERT_NE(banco, nullptr);
    EXPECT_EQ(banco->Estado, TEstadoItem::Ok);
    EXPECT_TRUE(banco->Texto.contains(T("em uso"))) << banco->Texto.toStdString();
}

// The built tool as the IT person runs it: one line an item, the JSON form
// for a fleet's tools, the exit status, and only the connection's line for
// the package's installation.
TEST_F(TEstacaoVerificada, FerramentaSaidaTextoEJson) {
    // Without root the folder cannot get the package's group, so the tool's folder check would
    // fail here.
    if (geteuid() != 0 && m_grupo == T("comunicador-posto"))
        GTEST_SKIP() << "o grupo do pacote existe: só o root monta a pasta com ele";
    // Runs the built tool from the working folder, where it reads Caminho.ini; it returns the exit
    // code and leaves stdout in saida.
    const auto roda = [this](const QStringList& extra, QByteArray& saida) {
        QProcess p;
        p.setWorkingDirectory(m_trabalho);
        p.start(T(COMUNICADOR_VERIFICA_EXE), QStringList{T("--programa"), m_programa} + extra);
        EXPECT_TRUE(p.waitForFinished(60000));
        saida = p.readAllStandardOutput();
        return p.exitCode();
    };
    QByteArray texto, json, banco;
    EXPECT_EQ(roda({}, texto), 0) << texto.toStdString();
    EXPECT_TRUE(texto.contains("ok     banco de dados: ")) << texto.toStdString();
    EXPECT_EQ(roda({T("--json")}, json), 0);
    const QJsonObject raiz = QJsonDocument::fromJson(json).object();
    EXPECT_TRUE(raiz.value(T("ok")).toBool());
    EXPECT_FALSE(raiz.value(T("itens")).toArray().isEmpty());
    EXPECT_EQ(roda({T("--so-banco")}, banco), 0);
    // With --so-banco the tool prints only the connection's line.
    EXPECT_EQ(banco.count('\n'), 1) << banco.toStdString();
    EXPECT_TRUE(banco.startsWith("ok     banco de dados: ")) << banco.toStdString();
    for (const QByteArray* s : {&texto, &json, &banco})
        EXPECT_FALSE(s->contains(kSenha));

    // Points the INI at a port where no server is expected to listen; the database-only run must
    // then exit 1 with a FALHA line.
    EscreveCaminho(T("127.0.0.1/1:") + m_banco);
    EXPECT_EQ(roda({T("--so-banco")}, banco), 1);
    EXPECT_TRUE(banco.startsWith("FALHA  banco de dados: ")) << banco.toStdString();
}

}  // namespace
