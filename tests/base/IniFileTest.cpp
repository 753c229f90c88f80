/*
 * Tests for TIniFile, which reads INI files: sections and keys are looked up without regard to
 * case, a missing file yields defaults, values are decoded from Windows-1252, and a section's
 * lines come back in file order. Lines are parsed as the Windows profile functions read them.
 * ProcuraArquivoSemCaixa finds a file whose name differs only in case. A path that exists but
 * can't be read as a file throws EErro rather than reading as empty.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/Erro.h"
#include "base/IniFile.h"
#include "tests/ImpressaoQt.h"

namespace {

class IniFile : public ::testing::Test {
  protected:
    // Writes raw bytes, so each test controls line endings and byte values. It uses EXPECT_TRUE
    // because ASSERT_* can only be used in functions returning void.
    QString Escreve(const QString& nome, const QByteArray& conteudo) {
        QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    }
    QTemporaryDir pasta;
};

TEST_F(IniFile, SecoesEChavesSemCaixa) {
    // The lines end in CRLF, and spaces around '=' are trimmed, so "usuario = SYSDBA" reads as
    // SYSDBA. A present but empty value returns empty, not the default.
    const QString caminho = Escreve(QStringLiteral("Caminho.ini"),
                                    "[DatabaseEstoque]\r\nCaminho=C:\\DADOS\\VARMENO.GDB\r\n"
                                    "usuario = SYSDBA\r\nSENHA=\r\n");
    const TIniFile ini(caminho);
    EXPECT_TRUE(ini.Existe());
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("DATABASEESTOQUE"), QStringLiteral("CAMINHO"), QString()),
        QStringLiteral("C:\\DADOS\\VARMENO.GDB"));
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("databaseestoque"), QStringLiteral("USUARIO"), QString()),
        QStringLiteral("SYSDBA"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DATABASEESTOQUE"), QStringLiteral("SENHA"),
                             QStringLiteral("x")),
              QString());
    // A missing key and a missing section both return the default given.
    EXPECT_EQ(ini.ReadString(QStringLiteral("DATABASEESTOQUE"), QStringLiteral("FALTA"),
                             QStringLiteral("N")),
              QStringLiteral("N"));
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("POSTO"), QStringLiteral("CAMINHO"), QStringLiteral("N")),
        QStringLiteral("N"));
}

TEST_F(IniFile, ArquivoAusenteLePadrao) {
    // An absent file does not throw. Existe reports false and every read returns its default.
    const TIniFile ini(pasta.filePath(QStringLiteral("VarmenoECF.INI")));
    EXPECT_FALSE(ini.Existe());
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("POSTO"), QStringLiteral("USA_FID"), QStringLiteral("N")),
        QStringLiteral("N"));
}

TEST_F(IniFile, ValoresEmWindows1252) {
    // The bytes are single-byte Windows-1252, not UTF-8, and the reader must decode them to the
    // expected accented text.
    const TIniFile ini(Escreve(QStringLiteral("a.ini"), "[Posto]\nNome=Posto S\xE3o Jo\xE3o\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("POSTO"), QStringLiteral("NOME"), QString()),
              QString::fromUtf8("Posto São João"));
}

TEST_F(IniFile, LinhasDaSecaoEmOrdem) {
    const TIniFile ini(
        Escreve(QStringLiteral("BDE.ini"),
                "[Outro]\nX=1\n[Varmeno]\nSERVER NAME=/dados/varmeno.gdb\nUSER NAME=SYSDBA\n"));
    // Only the lines of the named section come back, raw as key=value and in file order. The
    // section name matches without regard to case.
    EXPECT_EQ(ini.SectionLines(QStringLiteral("VARMENO")),
              (QStringList{QStringLiteral("SERVER NAME=/dados/varmeno.gdb"),
                           QStringLiteral("USER NAME=SYSDBA")}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("varmeno")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Falta")));
}

TEST_F(IniFile, ArquivoAchadoSemCaixa) {
    Escreve(QStringLiteral("CAMINHO.INI"), "[x]\n");
    // The result is the full path with the name as it is on disk, and it is empty when nothing
    // matches.
    EXPECT_EQ(ProcuraArquivoSemCaixa(pasta.path(), QStringLiteral("caminho.ini")),
              QDir(pasta.path()).filePath(QStringLiteral("CAMINHO.INI")));
    EXPECT_TRUE(ProcuraArquivoSemCaixa(pasta.path(), QStringLiteral("outro.ini")).isEmpty());
}

// As the Windows profile functions read them: ';' only starts a comment at
// the start of a line, a line never continues on the next, a long line is
// read whole, quotes around a value are dropped.
TEST_F(IniFile, LidoComoOWindowsLe) {
    // Traces: CAMINHO keeps " ;2024.gdb" because a ';' mid-line is not a comment. SENHA keeps its
    // trailing backslash, and USUARIO is not joined with "   continua". The indented ";CHAVE=nao"
    // line is not read as a key, so that lookup gives the default. LONGO's 5000 characters come
    // back whole, ASPAS loses its quotes, and "SEM IGUAL", which has no '=', does not disturb
    // parsing.
    const QByteArray longo(5000, 'x');
    const TIniFile ini(Escreve(QStringLiteral("Caminho.ini"),
                               "; comentario\r\n[DATABASEESTOQUE]\r\n"
                               "CAMINHO=servidor:/dados/posto ;2024.gdb\r\n"
                               "SENHA=abc\\\r\n"
                               "USUARIO=SYSDBA\r\n"
                               "   continua\r\n"
                               "  ;CHAVE=nao\r\n"
                               "LONGO=" +
                                   longo +
                                   "\r\n"
                                   "ASPAS=\"C:\\Meus Dados\\v.gdb\"\r\n"
                                   "SEM IGUAL\r\n"));
    const QString secao = QStringLiteral("DATABASEESTOQUE");
    EXPECT_EQ(ini.ReadString(secao, QStringLiteral("CAMINHO"), QString()),
              QStringLiteral("servidor:/dados/posto ;2024.gdb"));
    EXPECT_EQ(ini.ReadString(secao, QStringLiteral("SENHA"), QString()), QStringLiteral("abc\\"));
    EXPECT_EQ(ini.ReadString(secao, QStringLiteral("USUARIO"), QString()),
              QStringLiteral("SYSDBA"));
    EXPECT_EQ(ini.ReadString(secao, QStringLiteral(";CHAVE"), QStringLiteral("-")),
              QStringLiteral("-"));
    EXPECT_EQ(ini.ReadString(secao, QStringLiteral("LONGO"), QString()).size(), 5000);
    EXPECT_EQ(ini.ReadString(secao, QStringLiteral("ASPAS"), QString()),
              QStringLiteral("C:\\Meus Dados\\v.gdb"));
}

TEST_F(IniFile, ArquivoQueExisteMasNaoSeLeLevantaErro) {
    // A folder named like an INI file and a dangling link both exist as names but can't be read.
    // The constructor must throw with the fixed message prefix.
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("pasta.ini")));
    ASSERT_TRUE(QFile::link(pasta.filePath(QStringLiteral("nada")),
                            pasta.filePath(QStringLiteral("quebrado.ini"))));
    for (const char* nome : {"pasta.ini", "quebrado.ini"}) {
        SCOPED_TRACE(nome);
        try {
            const TIniFile ini(pasta.filePath(QLatin1String(nome)));
            FAIL() << "an unreadable file must not read as empty";
        } catch (const EErro& e) {
            EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível ler o arquivo ")))
                << e.Mensagem().toStdString();
        }
    }
}

}  // namespace
