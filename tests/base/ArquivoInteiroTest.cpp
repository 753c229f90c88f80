/*
 * Tests for writing a whole file in one go with GravaArquivoInteiro. With TSubstituicao::Substitui
 * the new content replaces the old, no temporary name is left in the folder, and a symbolic link
 * planted at the final name is replaced rather than written through. With NuncaSubstitui the call
 * throws EErro when any entry, even a dangling link, already holds the name. A failed write names
 * the path in its message, and NomeLivre picks the first name not taken by adding " (n)" before
 * the extension.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/ArquivoInteiro.h"
#include "base/Erro.h"

namespace {

// Returns a marker instead of empty bytes when the file can't be opened, so a missing file fails a
// comparison visibly rather than matching an empty expectation.
QByteArray Conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Every name in the folder: no temporary file may be left behind.
QStringList Nomes(const QTemporaryDir& pasta) {
    return QDir(pasta.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

// Each test gets a fresh QTemporaryDir, removed with the fixture. Caminho joins a bare name onto
// it.
class ArquivoInteiro : public ::testing::Test {
  protected:
    QTemporaryDir pasta;
    QString Caminho(const QString& nome) const { return pasta.filePath(nome); }
};

TEST_F(ArquivoInteiro, SubstituiOConteudoSemDeixarTemporario) {
    // The fourth argument is true in the first write and false in the second. Either way the
    // folder must end up holding m.prom alone with the second content.
    GravaArquivoInteiro(Caminho(QStringLiteral("m.prom")), "um\n", TSubstituicao::Substitui, true);
    GravaArquivoInteiro(Caminho(QStringLiteral("m.prom")), "dois\n", TSubstituicao::Substitui,
                        false);
    EXPECT_EQ(Conteudo(Caminho(QStringLiteral("m.prom"))), "dois\n");
    EXPECT_EQ(Nomes(pasta), QStringList{QStringLiteral("m.prom")});
}

TEST_F(ArquivoInteiro, UmLinkPlantadoNoNomeFinalNaoESeguido) {
    GravaArquivoInteiro(Caminho(QStringLiteral("alvo")), "de outro\n", TSubstituicao::Substitui,
                        false);
    // m.prom is made a symbolic link to alvo. The write must swap out the link itself, so alvo
    // keeps its old bytes and m.prom becomes a regular file.
    ASSERT_TRUE(QFile::link(Caminho(QStringLiteral("alvo")), Caminho(QStringLiteral("m.prom"))));
    GravaArquivoInteiro(Caminho(QStringLiteral("m.prom")), "novo\n", TSubstituicao::Substitui,
                        false);
    EXPECT_EQ(Conteudo(Caminho(QStringLiteral("alvo"))), "de outro\n");
    EXPECT_FALSE(QFileInfo(Caminho(QStringLiteral("m.prom"))).isSymLink());
    EXPECT_EQ(Conteudo(Caminho(QStringLiteral("m.prom"))), "novo\n");
}

TEST_F(ArquivoInteiro, NuncaSubstituiGuardaOQueJaEstaLa) {
    struct Caso {
        const char* nome;
        bool link;  // a dangling link instead of a file
    };
    // Each case gets its own folder. In both cases the refused write must leave exactly one entry,
    // proving no temporary file remains. Content is checked only for the regular file, because a
    // dangling link has nothing to read.
    for (const Caso& c : {Caso{"arquivo", false}, Caso{"link", true}}) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir p;
        const QString destino = p.filePath(QStringLiteral("c.csv"));
        if (c.link) {
            ASSERT_TRUE(QFile::link(p.filePath(QStringLiteral("nada")), destino));
        } else {
            GravaArquivoInteiro(destino, "velho\n", TSubstituicao::Substitui, false);
        }
        EXPECT_THROW(GravaArquivoInteiro(destino, "novo\n", TSubstituicao::NuncaSubstitui, false),
                     EErro);
        EXPECT_EQ(
            QDir(p.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .size(),
            1);
        if (!c.link) {
            EXPECT_EQ(Conteudo(destino), "velho\n");
        }
    }
}

TEST_F(ArquivoInteiro, PastaQueNaoSePodeGravarDizOArquivo) {
    // The folders sem/pasta don't exist, so the write must fail. Its message must start with the
    // fixed prefix, the full destination path and ": ".
    const QString destino = Caminho(QStringLiteral("sem/pasta/m.prom"));
    try {
        GravaArquivoInteiro(destino, "x", TSubstituicao::Substitui, false);
        FAIL() << "devia falhar";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro ao gravar o arquivo ") + destino +
                                            QStringLiteral(": ")))
            << e.Mensagem().toStdString();
    }
}

TEST_F(ArquivoInteiro, NomeLivreAcrescentaUmNumeroAntesDaExtensao) {
    const QString base = Caminho(QStringLiteral("Conferencia 01.csv"));
    // Trace: a free name comes back unchanged. Once it exists, the result is "(2)". With "(2)" a
    // file and "(3)" a dangling link, both count as taken, so the answer is "(4)".
    EXPECT_EQ(NomeLivre(base), base);
    GravaArquivoInteiro(base, "1", TSubstituicao::NuncaSubstitui, false);
    EXPECT_EQ(NomeLivre(base), Caminho(QStringLiteral("Conferencia 01 (2).csv")));
    GravaArquivoInteiro(Caminho(QStringLiteral("Conferencia 01 (2).csv")), "2",
                        TSubstituicao::NuncaSubstitui, false);
    ASSERT_TRUE(QFile::link(Caminho(QStringLiteral("nada")),
                            Caminho(QStringLiteral("Conferencia 01 (3).csv"))));
    EXPECT_EQ(NomeLivre(base), Caminho(QStringLiteral("Conferencia 01 (4).csv")));
}

}  // namespace
