/*
 * Tests for the alias-file handling and for binding datasets to a connection. Each fixture test
 * writes INI text into a temporary folder and then checks one of three things: how
 * ExtraiCaminhoAlias cuts a path out of an alias's server name, how ConfiguraConexao fills a
 * TConexao's Database, User_Name and Password from a TDatabaseBde, and what is raised when the
 * alias is missing. The last test checks LigaDataSets, which points the datasets owned by a window
 * object at one connection. The fixture's temporary folder lives only for one test, so every alias
 * file goes away with it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include "../ImpressaoQt.h"
#include "BancoTeste.h"
#include "base/Erro.h"
#include "data/Bde.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/ErroBanco.h"

namespace {

// Converts from UTF-8 so that expected texts with accents, such as "não", compare equal to the
// messages.
QString Texto(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class BdeTest : public ::testing::Test {
  protected:
    // Every alias path is built inside this folder, so a folder that could not be created ends the
    // test at once.
    void SetUp() override { ASSERT_TRUE(m_pasta.isValid()); }

    // Every call writes the same BDE.ini, truncated first, so in a case loop each case replaces
    // the previous one's text and the returned path never changes. A failed open is only an
    // EXPECT, so the test goes on and the later checks fail instead.
    QString EscreveAliases(const char* conteudo) {
        QString caminho = m_pasta.filePath(QStringLiteral("BDE.ini"));
        QFile arquivo(caminho);
        EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(conteudo);
        return caminho;
    }

    // The design-time DbVarmeno, reading the given alias file.
    TDatabaseBde DbVarmeno(const QString& arquivo) {
        TDatabaseBde banco;
        // These credentials are the ones the connection must end up with, even when the alias
        // section lists others.
        banco.Params = QStringList{Texto("USER NAME=SYSDBA"), Texto("PASSWORD=tankgauge")};
        banco.ArquivoAliases = arquivo;
        return banco;
    }

    QTemporaryDir m_pasta;
};

// Positions count from 1. Trace for the last check: in "SERVER NAME=C:\A\B\Varmeno.gdb", position
// 16 is the 'A' after "C:\", and the cut stops just before "Varmeno", giving "A\B\". The first
// case shows that the name also matches in another case ("VARMENO").
TEST_F(BdeTest, ExtraiCaminhoAliasAteONomeDoAlias) {
    struct Caso {
        const char* ini;
        const char* esperado;
    } casos[] = {
        {"[Varmeno]\nSERVER NAME=C:\\DADOS\\VARMENO.GDB\nUSER NAME=SYSDBA\n", "C:\\DADOS\\"},
        {"[Varmeno]\nSERVER NAME=/dados/estacao/varmeno.gdb\n", "/dados/estacao/"},
        // The name never occurs: nothing.
        {"[Varmeno]\nSERVER NAME=/dados/posto.gdb\nUSER NAME=SYSDBA\n", ""},
        // It occurs only past the first line: the whole rest of that line.
        {"[Varmeno]\nSERVER NAME=/dados/posto.gdb\nUSER NAME=VARMENO\n", "/dados/posto.gdb"},
        // Within the server name itself, before position 13.
        {"[Varmeno]\nSERVER NAME=/x.gdb\n", ""},
    };
    for (const auto& caso : casos) {
        // All cases share one file path, so the INI text is what tells a failing case apart.
        SCOPED_TRACE(caso.ini);
        const QString arquivo = EscreveAliases(caso.ini);
        EXPECT_EQ(ExtraiCaminhoAlias(Texto("Varmeno"), 13, arquivo), Texto(caso.esperado));
    }
    const QString arquivo = EscreveAliases("[Varmeno]\nSERVER NAME=C:\\A\\B\\Varmeno.gdb\n");
    EXPECT_EQ(ExtraiCaminhoAlias(Texto("Varmeno"), 16, arquivo), Texto("A\\B\\"));
}

// An empty or absent SERVER NAME falls back to the alias name plus ".gdb". The section and key are
// matched whatever their case.
TEST_F(BdeTest, ConfiguraConexaoComOAliasOuComONomeNu) {
    struct Caso {
        const char* nome;
        const char* ini;
        const char* banco;
    } casos[] = {
        {"alias server name",
         "[Varmeno]\nSERVER NAME=/dados/Varmeno.gdb\nUSER NAME=OUTRO\nPASSWORD=x\n",
         "/dados/Varmeno.gdb"},
        {"alias server name any case", "[VARMENO]\nserver name=srv:/dados/Varmeno.gdb\n",
         "srv:/dados/Varmeno.gdb"},
        {"empty server name, alias never named", "[Varmeno]\nSERVER NAME=\nUSER NAME=SYSDBA\n",
         "Varmeno.gdb"},
        {"no server name line", "[Varmeno]\nPATH=/dados\n", "Varmeno.gdb"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TConexao con;
        // The defaults go in first, so each checked line must be replaced by ConfiguraConexao
        // rather than added beside it.
        con.DefineParametrosPadrao();
        ConfiguraConexao(con, DbVarmeno(EscreveAliases(caso.ini)));
        EXPECT_EQ(con.Parametro(Texto("Database")), Texto(caso.banco));
        // The component's credentials win over the alias's.
        EXPECT_EQ(con.Parametro(Texto("User_Name")), Texto("SYSDBA"));
        EXPECT_EQ(con.Parametro(Texto("Password")), Texto("tankgauge"));
    }
}

// A SERVER NAME in the component's own Params is taken byte for byte, with its spaces, and the
// alias file is never opened; it does not even exist here, yet nothing is raised. Once PASSWORD is
// gone from Params, the connection keeps no Password line at all.
TEST_F(BdeTest, ComponenteComServerNameNaoLeOAlias) {
    TDatabaseBde banco = DbVarmeno(m_pasta.filePath(QStringLiteral("nao-existe.ini")));
    banco.Params.prepend(Texto("SERVER NAME= /dados/proprio.gdb "));
    banco.Params.removeAll(Texto("PASSWORD=tankgauge"));
    TConexao con;
    con.DefineParametrosPadrao();
    ConfiguraConexao(con, banco);
    EXPECT_EQ(con.Parametro(Texto("Database")), Texto(" /dados/proprio.gdb ")) << "not stripped";
    EXPECT_EQ(con.Parametro(Texto("User_Name")), Texto("SYSDBA"));
    EXPECT_EQ(con.Parametro(Texto("Password")), QString());
    EXPECT_FALSE(
        con.Parametros().join(QLatin1Char('\n')).contains(Texto("Password="), Qt::CaseInsensitive))
        << "an empty password removes the line";
}

// A missing file and a missing section raise the same EErro naming the alias. Database keeps its
// earlier value, so a failed configure leaves the connection as it was.
TEST_F(BdeTest, AliasAusenteDaErroComONome) {
    struct Caso {
        const char* nome;
        const char* ini;  // nullptr: no file
    } casos[] = {
        {"no file", nullptr},
        {"no section", "[Outro]\nSERVER NAME=/dados/Varmeno.gdb\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo =
            caso.ini ? EscreveAliases(caso.ini) : m_pasta.filePath(QStringLiteral("nada/BDE.ini"));
        TConexao con;
        con.DefineParametrosPadrao();
        const QString antes = con.Parametro(Texto("Database"));
        try {
            ConfiguraConexao(con, DbVarmeno(arquivo));
            FAIL() << "must raise";
        } catch (const EErro& e) {
            EXPECT_EQ(e.Mensagem(), Texto("Alias não encontrado: Varmeno"));
        }
        EXPECT_EQ(con.Parametro(Texto("Database")), antes);
        EXPECT_THROW(ExtraiCaminhoAlias(Texto("Varmeno"), 13, arquivo), EErro);
    }
}

// Only direct children of the window are bound, and a plain TDataSet is bound like a TQuery.
// Children are visited in creation order, which is Qt's child order. An open dataset raises
// EErroBanco where it stands: the ones before it already point to the new connection, it keeps its
// old one, and later ones are not reached.
TEST(LigaDataSets, LigaOsDataSetsDaJanelaNaOrdemEFalhaNoAberto) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString banco = CriaBancoTeste(pasta.path(), true);
    TConexao con;
    ConfiguraConexaoTeste(con, banco);

    QObject janela;
    auto* primeiro = new TQuery(&janela);
    auto* outro = new QObject(&janela);
    // This dataset is owned by a child of the window, not by the window itself.
    auto* neto = new TQuery(outro);          // nested ownership is not followed
    auto* conjunto = new TDataSet(&janela);  // any kind of dataset
    LigaDataSets(&janela, con);
    EXPECT_EQ(primeiro->Connection(), &con);
    EXPECT_EQ(conjunto->Connection(), &con);
    EXPECT_EQ(neto->Connection(), nullptr);

    // An open dataset stops the binding where it stands.
    TConexao segunda;
    ConfiguraConexaoTeste(segunda, banco);
    conjunto->SetSQL(Texto("Select SequenciaAbast From ParaPosto"));
    conjunto->Open();
    auto* depois = new TQuery(&janela);
    // The dataset opened just above is what makes this call raise.
    EXPECT_THROW(LigaDataSets(&janela, segunda), EErroBanco);
    EXPECT_EQ(primeiro->Connection(), &segunda);
    EXPECT_EQ(conjunto->Connection(), &con);
    EXPECT_EQ(depois->Connection(), nullptr);
}

}  // namespace
