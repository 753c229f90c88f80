/*
 * Tests for TArquivo, the low-level file layer, and the observer hook that sees each call that
 * changes a file. Every open mode is checked against a regular file, nothing, or a symbolic link
 * at the name. TObservadorGravado installs itself through DefineObservadorArquivos for its
 * lifetime, records each call before and after it runs, and can make one kind of call fail with a
 * chosen errno. Two tests check that a refused write, and one cut short by the system in a forked
 * child, leave the file as it was.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <vector>

#include "base/Arquivo.h"
#include "base/ObservadorArquivos.h"

namespace {

// Returns a marker instead of empty bytes when the file can't be opened, so a missing file shows
// up in the failure output.
QByteArray Conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Writes fixtures with QFile, outside the observed layer. ASSERT_TRUE inside this void helper
// returns only from the helper, not from the calling test.
void Escreve(const QString& caminho, const QByteArray& conteudo) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

// Every call the layer reports, and an errno to answer for one kind of them.
class TObservadorGravado final : public TObservadorArquivos {
  public:
    // The observer replaced at construction is put back by the destructor, so nested observers
    // unwind in scope order. Copying is deleted because two copies would both restore the same
    // previous observer.
    TObservadorGravado() : m_anterior(DefineObservadorArquivos(this)) {}
    ~TObservadorGravado() override { DefineObservadorArquivos(m_anterior); }
    TObservadorGravado(const TObservadorGravado&) = delete;
    TObservadorGravado& operator=(const TObservadorGravado&) = delete;

    // A nonzero return stands for the errno the call fails with, and 0 lets it proceed. With the
    // default Erro of 0, not even Cria is refused.
    int Antes(const TChamadaArquivo& c) override {
        Antes_.push_back(c.Operacao);
        return c.Operacao == Recusa ? Erro : 0;
    }
    // The result is recorded per call, so a test can check the errno a call ended with, such as
    // ENOENT for a second remove.
    void Depois(const TChamadaArquivo& c) override {
        Depois_.push_back(c.Operacao);
        Resultados.push_back(c.Resultado);
    }

    // These fields are public so a test sets Recusa and Erro before the calls they should affect,
    // then reads the recorded operations afterwards.
    std::vector<TOperacaoArquivo> Antes_, Depois_;
    std::vector<int> Resultados;
    TOperacaoArquivo Recusa = TOperacaoArquivo::Cria;
    int Erro = 0;

  private:
    TObservadorArquivos* m_anterior;
};

class Arquivo : public ::testing::Test {
  protected:
    QString Caminho(const QString& nome) const { return pasta.filePath(nome); }
    QTemporaryDir pasta;
};

// Each way of opening against what is at the name: a file, nothing, or a
// link to a file (never followed: the folder is group-writable).
TEST_F(Arquivo, AberturasContraOQueEstaNoNome) {
    // Each row gives the open mode, what is at the name, the errno expected (0 means the open
    // succeeds) and whether Criado() must report a new file. A link is refused with ELOOP by
    // AcrescentaOuCria and with EEXIST by CriaNova.
    enum class TNome { Comum, Nada, Link };
    struct Caso {
        const char* Nome;
        TAbertura Abertura;
        TNome Ha;
        int Erro;  // 0: opens
        bool Criado;
    } casos[] = {
        {"acrescenta a um arquivo", TAbertura::Acrescenta, TNome::Comum, 0, false},
        {"acrescenta a nada", TAbertura::Acrescenta, TNome::Nada, ENOENT, false},
        {"acrescenta ou cria: arquivo", TAbertura::AcrescentaOuCria, TNome::Comum, 0, false},
        {"acrescenta ou cria: nada", TAbertura::AcrescentaOuCria, TNome::Nada, 0, true},
        {"acrescenta ou cria: link", TAbertura::AcrescentaOuCria, TNome::Link, ELOOP, false},
        {"cria nova sobre arquivo", TAbertura::CriaNova, TNome::Comum, EEXIST, false},
        {"cria nova sobre link", TAbertura::CriaNova, TNome::Link, EEXIST, false},
        {"cria nova", TAbertura::CriaNova, TNome::Nada, 0, true},
        {"escreve ou cria: nada", TAbertura::EscreveOuCria, TNome::Nada, 0, true},
    };
    // Each case runs in a fresh folder that also holds alvo with "alvo". After the case alvo must
    // be unchanged, which shows that no mode wrote through the link.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        QTemporaryDir p;
        const QString nome = p.filePath(QStringLiteral("f"));
        const QString alvo = p.filePath(QStringLiteral("alvo"));
        Escreve(alvo, "alvo");
        if (c.Ha == TNome::Comum)
            Escreve(nome, "x");
        if (c.Ha == TNome::Link) {
            ASSERT_TRUE(QFile::link(alvo, nome));
        }
        // On success the row must expect errno 0, and the appended "y" must reach the named file.
        // On EErroGravacao the errno carried by the exception must match the row.
        try {
            TArquivo f = TArquivo::Abre(nome, c.Abertura);
            EXPECT_EQ(c.Erro, 0);
            EXPECT_EQ(f.Criado(), c.Criado);
            f.Acrescenta("y");
            f.Fecha();
            EXPECT_TRUE(Conteudo(nome).endsWith("y"));
        } catch (const EErroGravacao& e) {
            EXPECT_EQ(e.Erro(), c.Erro) << e.Mensagem().toStdString();
        }
        EXPECT_EQ(Conteudo(alvo), "alvo");
    }
}

TEST_F(Arquivo, OObservadorVeCadaChamadaQueMudaUmArquivo) {
    Escreve(Caminho(QStringLiteral("existente")), "e");
    // The observer is installed after "existente" was written with QFile, so it sees only calls
    // made through the layer.
    TObservadorGravado o;
    {
        // Opening what is there changes nothing.
        TArquivo existente =
            TArquivo::Abre(Caminho(QStringLiteral("existente")), TAbertura::AcrescentaOuCria);
        existente.Fecha();
    }
    EXPECT_TRUE(o.Antes_.empty());
    TArquivo f = TArquivo::Abre(Caminho(QStringLiteral("a")), TAbertura::AcrescentaOuCria);
    f.Acrescenta("abc");
    f.Sincroniza();
    f.Trunca(1);
    f.Reserva(4096);
    f.Fecha();
    RenomeiaArquivo(Caminho(QStringLiteral("a")), Caminho(QStringLiteral("b")),
                    TSubstituicao::Substitui);
    SincronizaPasta(pasta.path());
    EXPECT_TRUE(RemoveArquivo(Caminho(QStringLiteral("b"))));
    EXPECT_FALSE(RemoveArquivo(Caminho(QStringLiteral("b"))));
    using O = TOperacaoArquivo;
    // The record holds one entry per changing call, in order. Fecha and the open of an existing
    // file add none. RemoveArquivo returns false the second time, yet the observer still sees that
    // call, and its result is ENOENT.
    const std::vector<O> esperado{O::Cria,    O::Escreve,  O::Sincroniza,      O::Trunca,
                                  O::Reserva, O::Renomeia, O::SincronizaPasta, O::Remove,
                                  O::Remove};
    EXPECT_EQ(o.Antes_, esperado);
    EXPECT_EQ(o.Depois_, esperado);
    EXPECT_EQ(o.Resultados.back(), ENOENT);
}

// A disk that refuses a write (the seam standing for a full disk): the
// call fails with that errno and the file is as it was.
TEST_F(Arquivo, ChamadaRecusadaNaoMudaNada) {
    Escreve(Caminho(QStringLiteral("f")), "antes");
    TObservadorGravado o;
    // Only Escreve is refused, so the open below goes through and only the append fails with
    // ENOSPC.
    o.Recusa = TOperacaoArquivo::Escreve;
    o.Erro = ENOSPC;
    TArquivo f = TArquivo::Abre(Caminho(QStringLiteral("f")), TAbertura::Acrescenta);
    try {
        f.Acrescenta("depois");
        FAIL() << "devia recusar";
    } catch (const EErroGravacao& e) {
        EXPECT_EQ(e.Erro(), ENOSPC);
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro ao gravar o arquivo ")));
    }
    EXPECT_EQ(Conteudo(Caminho(QStringLiteral("f"))), "antes");
}

// A write cut short by the system (here a file-size limit in a process of
// its own) leaves nothing of its bytes behind.
TEST_F(Arquivo, EscritaCortadaNoMeioNaoDeixaPedaco) {
    const QString caminho = Caminho(QStringLiteral("f"));
    Escreve(caminho, "12345");
    // The file-size limit and the failing write happen in a child process so the test process
    // keeps its own limits. The exit code reports the outcome: 0 means EFBIG was thrown, 2 means
    // another errno, and 1 means no exception.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        int codigo = 1;
        try {
            TArquivo f = TArquivo::Abre(caminho, TAbertura::Acrescenta);
            f.Acrescenta("abcdefgh");
        } catch (const EErroGravacao& e) {
            codigo = e.Erro() == EFBIG ? 0 : 2;
        }
        ::_exit(codigo);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    EXPECT_EQ(Conteudo(caminho), "12345");
}

}  // namespace
