// The power-cut seam's model: what a cut may leave of a folder after each
// kind of change, a simulated full disk, and a process stopped at a chosen
// call with its folder laid out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <set>

#include "base/Arquivo.h"
#include "base/ArquivoInteiro.h"
#include "base/CorteEnergia.h"

namespace {

using TDisposicao = TCorteEnergia::TDisposicao;

// Lays out the starting folder with QFile, outside the observed layer.
void Escreve(const QString& caminho, const QByteArray& conteudo) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

// Builds a layout from literal name/content pairs, reading names as Latin-1.
TDisposicao D(std::initializer_list<std::pair<const char*, const char*>> arquivos) {
    TDisposicao d;
    for (const auto& [nome, conteudo] : arquivos)
        d.emplace(QString::fromLatin1(nome), QByteArray(conteudo));
    return d;
}

// The folder as it is now.
TDisposicao Pasta(const QString& pasta) {
    // Reads regular files only, hidden ones included, and ignores subfolders. Each file's name
    // maps to its bytes.
    TDisposicao d;
    for (const QString& nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(QDir(pasta).filePath(nome));
        f.open(QIODevice::ReadOnly);
        d.emplace(nome, f.readAll());
    }
    return d;
}

// Each step is a separate layer call that the power-cut observer can see: open or create, append,
// an optional sync, then close.
void Acrescenta(const QString& caminho, const QByteArray& bytes, bool sincroniza) {
    TArquivo f = TArquivo::Abre(caminho, TAbertura::AcrescentaOuCria);
    f.Acrescenta(bytes);
    if (sincroniza)
        f.Sincroniza();
    f.Fecha();
}

// Each history, done through the file layer on a folder that held `antes`
// (on disk), against every layout a cut after it may leave.
TEST(CorteEnergia, OQueUmCortePodeDeixar) {
    // Each case has a starting layout written to disk, a history run through the layer under
    // TCorteEnergia, and the set of every layout a power cut right after the history may leave.
    // Trace: an unsynced append may be lost, giving {a, ab}, while a synced one gives only ab. A
    // file synced but with its folder unsynced may vanish altogether. Two independent unsynced
    // appends give 2×2 = 4 layouts.
    struct Caso {
        const char* Nome;
        TDisposicao Antes;
        std::function<void(const QDir&)> Historia;
        std::set<TDisposicao> Cortes;
    };
    const Caso casos[] = {
        {"acrescentado sem sincronizar",
         D({{"f", "a"}}),
         [](const QDir& p) { Acrescenta(p.filePath(QStringLiteral("f")), "b", false); },
         {D({{"f", "a"}}), D({{"f", "ab"}})}},
        {"acrescentado e sincronizado",
         D({{"f", "a"}}),
         [](const QDir& p) { Acrescenta(p.filePath(QStringLiteral("f")), "b", true); },
         {D({{"f", "ab"}})}},
        {"criado e sincronizado, pasta não",
         D({}),
         [](const QDir& p) { Acrescenta(p.filePath(QStringLiteral("f")), "a", true); },
         {D({}), D({{"f", "a"}})}},
        {"criado, pasta sincronizada, conteúdo não",
         D({}),
         [](const QDir& p) {
             TArquivo f =
                 TArquivo::Abre(p.filePath(QStringLiteral("f")), TAbertura::AcrescentaOuCria);
             SincronizaPasta(p.path());
             f.Acrescenta("a");
         },
         {D({{"f", ""}}), D({{"f", "a"}})}},
        {"trocado inteiro sem sincronizar a pasta",
         D({{"f", "velho"}}),
         [](const QDir& p) {
             // The temporary file is synced before the rename, so a cut leaves the old or the new
             // whole content under f. Neither expected layout keeps ".t".
             TArquivo t = TArquivo::Abre(p.filePath(QStringLiteral(".t")), TAbertura::CriaNova);
             t.Acrescenta("novo");
             t.Sincroniza();
             t.Fecha();
             RenomeiaArquivo(p.filePath(QStringLiteral(".t")), p.filePath(QStringLiteral("f")),
                             TSubstituicao::Substitui);
         },
         {D({{"f", "velho"}}), D({{"f", "novo"}})}},
        {"trocado inteiro e pasta sincronizada",
         D({{"f", "velho"}}),
         [](const QDir& p) {
             // The folder sync after the whole-file write leaves only the new content as a
             // possible outcome.
             GravaArquivoInteiro(p.filePath(QStringLiteral("f")), "novo", TSubstituicao::Substitui,
                                 true);
             SincronizaPasta(p.path());
         },
         {D({{"f", "novo"}})}},
        {"removido",
         D({{"f", "x"}, {"g", "y"}}),
         [](const QDir& p) { RemoveArquivo(p.filePath(QStringLiteral("f"))); },
         {D({{"f", "x"}, {"g", "y"}}), D({{"g", "y"}})}},
        {"esvaziado",
         D({{"f", "abc"}}),
         [](const QDir& p) {
             TArquivo f = TArquivo::Abre(p.filePath(QStringLiteral("f")), TAbertura::Acrescenta);
             f.Trunca(0);
         },
         {D({{"f", "abc"}}), D({{"f", ""}})}},
        {"dois arquivos, cada um de um jeito",
         D({{"f", "1"}, {"g", "2"}}),
         [](const QDir& p) {
             Acrescenta(p.filePath(QStringLiteral("f")), "a", false);
             Acrescenta(p.filePath(QStringLiteral("g")), "b", false);
         },
         {D({{"f", "1"}, {"g", "2"}}), D({{"f", "1a"}, {"g", "2"}}), D({{"f", "1"}, {"g", "2b"}}),
          D({{"f", "1a"}, {"g", "2b"}})}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        QTemporaryDir pasta;
        for (const auto& [nome, conteudo] : c.Antes)
            Escreve(pasta.filePath(nome), conteudo);
        // The observer is installed only around the history, so writing the starting layout is not
        // modelled.
        TCorteEnergia corte(pasta.path());
        TObservadorArquivos* anterior = DefineObservadorArquivos(&corte);
        c.Historia(QDir(pasta.path()));
        DefineObservadorArquivos(anterior);
        const std::vector<TDisposicao> cortes = corte.Cortes();
        // The layouts are compared as a set. The size check also fails if Cortes lists any layout
        // twice.
        EXPECT_EQ(std::set<TDisposicao>(cortes.begin(), cortes.end()), c.Cortes);
        EXPECT_EQ(cortes.size(), c.Cortes.size()) << "each layout once";
    }
}

// DefineEspacoLivre(5) makes EspacoLivre report 5. Appending 6 bytes throws, while 5 bytes fit and
// leave 0. Removing the 100-byte file gives 100 back. nullopt returns to the real free space,
// which the test expects to differ from 100.
TEST(CorteEnergia, DiscoCheioRecusaOQueNaoCabeEDevolveOQueSeApaga) {
    QTemporaryDir pasta;
    Escreve(pasta.filePath(QStringLiteral("grande")), QByteArray(100, 'x'));
    TCorteEnergia corte(pasta.path());
    TObservadorArquivos* anterior = DefineObservadorArquivos(&corte);
    corte.DefineEspacoLivre(5);
    EXPECT_EQ(EspacoLivre(pasta.path()), 5);
    const QString f = pasta.filePath(QStringLiteral("f"));
    EXPECT_THROW(Acrescenta(f, "123456", false), EErroGravacao);
    Acrescenta(f, "12345", false);
    EXPECT_EQ(EspacoLivre(pasta.path()), 0);
    RemoveArquivo(pasta.filePath(QStringLiteral("grande")));
    EXPECT_EQ(EspacoLivre(pasta.path()), 100);
    corte.DefineEspacoLivre(std::nullopt);
    EXPECT_NE(EspacoLivre(pasta.path()), 100);
    DefineObservadorArquivos(anterior);
    // The refused 6-byte append leaves no bytes behind, so f holds only the 5 that fit.
    EXPECT_EQ(Pasta(pasta.path()), D({{"f", "12345"}}));
}

// Stopped at the second call, in a process of its own: killed, the folder
// as the chosen layout.
TEST(CorteEnergia, ParaNaChamadaEscolhidaEDispoeAPasta) {
    // Parada is how the child is stopped, and Antes says whether it stops before or after the
    // armed call. Combinacao picks which of that call's possible layouts is laid out on disk.
    struct Caso {
        const char* Nome;
        TCorteEnergia::TParada Parada;
        bool Antes;
        int Combinacao;
        TDisposicao Esperada;
    } casos[] = {
        {"morte antes", TCorteEnergia::TParada::Morte, true, 0, D({{"f", "a"}})},
        {"morte depois", TCorteEnergia::TParada::Morte, false, 0, D({{"f", "ab"}})},
        // Never flushed, nor its folder: gone, empty, or as written.
        {"corte depois, nome desfeito", TCorteEnergia::TParada::Corte, false, 0, D({})},
        {"corte depois, vazio", TCorteEnergia::TParada::Corte, false, 1, D({{"f", ""}})},
        {"corte depois, como escrito", TCorteEnergia::TParada::Corte, false, 2, D({{"f", "ab"}})},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        QTemporaryDir pasta;
        const QString f = pasta.filePath(QStringLiteral("f"));
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            TCorteEnergia corte(pasta.path());
            // The child is armed to stop at the second observed call. Call 1 creates f. In the
            // "antes" cases the child first writes "a" with raw write(2), which bypasses the
            // layer, so stopping before call 2 leaves "a". Stopping after it leaves "ab" when
            // killed, and combinations 0, 1 and 2 of a cut give no file, an empty file, or "ab".
            corte.Arma({2, c.Antes, c.Parada, c.Combinacao});
            DefineObservadorArquivos(&corte);
            // 1: the file is made; 2: "ab" appended; 3 never comes.
            TArquivo a = TArquivo::Abre(f, TAbertura::AcrescentaOuCria);
            // Exit code 3 flags a failed raw write. Since the parent requires SIGKILL, any normal
            // exit fails the case.
            if (c.Antes && ::write(a.Descritor(), "a", 1) != 1)
                ::_exit(3);
            a.Acrescenta(c.Antes ? "b" : "ab");
            a.Sincroniza();
            ::_exit(0);
        }
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        // Reaching _exit(0) would mean the armed call never stopped the child, so only a SIGKILL
        // death passes.
        ASSERT_TRUE(WIFSIGNALED(estado));
        EXPECT_EQ(WTERMSIG(estado), SIGKILL);
        EXPECT_EQ(Pasta(pasta.path()), c.Esperada);
    }
}

}  // namespace
