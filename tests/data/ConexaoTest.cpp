/*
 * Tests for TConexao: its parameter lines, opening and closing, autocommit against units of work
 * begun with IniciaTransacao, a cut attachment, servers that cannot be reached, connect and lock
 * time limits, how EErroBanco marks lost connections, locks and missing structure, and a rollback
 * the server refuses. Most tests use TBancoFixture: SetUp creates a fresh database and then opens
 * m_con on it, and Outra() supplies a second connection to the same file. SequenciaComprometida
 * reads outside m_con's transaction: it returns 1 while m_con has 8 pending, so it shows only
 * committed data. TPortaMuda and TTransacaoRecusaDesfazer fake a silent host and a transaction
 * that refuses to roll back.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>

#include "../ImpressaoQt.h"
#include "BancoFixture.h"
#include "BancoTeste.h"
#include "base/Erro.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/ErroBanco.h"
#include "data/FirebirdInterno.h"
#include "data/Transacao.h"

namespace {

// A throwaway TQuery on the given connection runs inside that connection's active transaction, or
// commits on its own when there is none.
void DefineSequencia(TConexao& con, int valor) {
    TQuery q;
    q.SetConnection(&con);
    q.SetSQL(QStringLiteral("Update ParaPosto Set SequenciaAbast = %1").arg(valor));
    q.ExecSQL();
}

class ConexaoTest : public TBancoFixture {
  protected:
    void SetUp() override {
        // The database must exist before m_con can open it.
        CriaBanco();
        m_con.Open();
    }

    int SequenciaComprometida() { return Valor("Select SequenciaAbast From ParaPosto").toInt(); }
};

// Parameters are "Name=Value" lines, and names are looked up without regard to case. Setting a
// name that exists replaces its line in place, with the spelling given in the call. An empty value
// removes the line, and removing a line that is already gone does nothing. An unknown name is
// appended at the end, and only the first '=' splits name from value, so "x=y" survives as the
// value.
TEST(ConexaoParametros, LinhasPorNomeSemCaixaEValorVazioRemove) {
    TConexao con;
    con.DefineParametrosPadrao();
    EXPECT_EQ(con.Parametro(Texto("sqldialect")), Texto("1"));
    EXPECT_EQ(con.Parametro(Texto("INTERBASE TRANSISOLATION")), Texto("ReadCommited"));
    EXPECT_EQ(con.Parametro(Texto("User_Name")), Texto("sysdba"));
    EXPECT_EQ(con.Parametro(Texto("Password")), Texto("tankgauge"));
    // The default list itself carries a line with an empty value.
    EXPECT_TRUE(con.Parametros().contains(Texto("ServerCharSet=")));
    const qsizetype linhas = con.Parametros().size();

    con.DefineParametro(Texto("DataBase"), Texto("/dados/Varmeno.gdb"));
    EXPECT_EQ(con.Parametros().size(), linhas) << "the Database line is replaced, not added";
    EXPECT_EQ(con.Parametro(Texto("database")), Texto("/dados/Varmeno.gdb"));
    EXPECT_TRUE(con.Parametros().contains(Texto("DataBase=/dados/Varmeno.gdb")));

    con.DefineParametro(Texto("PASSWORD"), QString());
    EXPECT_EQ(con.Parametros().size(), linhas - 1);
    EXPECT_TRUE(con.Parametro(Texto("Password")).isEmpty());
    con.DefineParametro(Texto("Password"), QString());  // nothing left to remove
    EXPECT_EQ(con.Parametros().size(), linhas - 1);

    con.DefineParametro(Texto("Novo"), Texto("x=y"));
    EXPECT_EQ(con.Parametros().last(), Texto("Novo=x=y"));
    EXPECT_EQ(con.Parametro(Texto("novo")), Texto("x=y"));
}

// Open on an open connection and Close on a closed one both do nothing. Responde follows the
// connected state.
TEST_F(ConexaoTest, AbreEFechaSemErroRepetido) {
    EXPECT_TRUE(m_con.Connected());
    // A path without host: the file is opened in-process, no network protocol.
    EXPECT_EQ(Protocolo(), Texto("<null>"));
    m_con.Open();  // already open
    EXPECT_TRUE(m_con.Responde());
    m_con.Close();
    EXPECT_FALSE(m_con.Connected());
    EXPECT_FALSE(m_con.Responde());
    m_con.Close();  // closing a closed connection does nothing
    m_con.Open();
    EXPECT_TRUE(m_con.Connected());
}

// With no unit of work open, the update is committed as soon as it runs.
TEST_F(ConexaoTest, ComandoSemTransacaoExplicitaEConfirmadoNaHora) {
    ASSERT_FALSE(m_con.InTransaction());
    DefineSequencia(m_con, 7);
    EXPECT_FALSE(m_con.InTransaction());
    EXPECT_EQ(SequenciaComprometida(), 7);
}

// The fixture's value starts at 1, so 1 here means the 8 is still uncommitted.
TEST_F(ConexaoTest, ComandoDentroDaTransacaoSoApareceNaConfirmacao) {
    IniciaTransacao(m_con);
    DefineSequencia(m_con, 8);
    // The connection itself sees its own pending change.
    TQuery q;
    q.SetConnection(&m_con);
    q.SetSQL(Texto("Select SequenciaAbast From ParaPosto"));
    q.Open();
    EXPECT_EQ(q.AsInteger(Texto("SequenciaAbast")), 8);
    EXPECT_EQ(SequenciaComprometida(), 1);
    ConfirmaTransacao(m_con);
    EXPECT_EQ(SequenciaComprometida(), 8);
}

// Once the unit of work is undone, a commit finds nothing to commit and keeps the old value.
TEST_F(ConexaoTest, ConfirmarDepoisDeDesfazerNaoFazNada) {
    IniciaTransacao(m_con);
    DefineSequencia(m_con, 9);
    DesfazTransacao(m_con);
    EXPECT_FALSE(m_con.InTransaction());
    ConfirmaTransacao(m_con);
    EXPECT_FALSE(m_con.InTransaction());
    EXPECT_EQ(SequenciaComprometida(), 1);
}

// A second IniciaTransacao joins the open unit of work, so a single commit makes both changes
// visible.
TEST_F(ConexaoTest, IniciarDuasVezesJuntaTudoNaPrimeiraTransacao) {
    IniciaTransacao(m_con);
    DefineSequencia(m_con, 10);
    IniciaTransacao(m_con);  // no nesting: joins the open one
    Executa(m_con, Texto("Update Bombas Set statusbico = 'B' Where CodBico = '01'"));
    EXPECT_EQ(SequenciaComprometida(), 1);
    ConfirmaTransacao(m_con);
    EXPECT_FALSE(m_con.InTransaction());
    EXPECT_EQ(SequenciaComprometida(), 10);
    EXPECT_EQ(ValorSql(m_banco, Texto("Select statusbico From Bombas Where CodBico = '01'")),
              Texto("B"));
    ConfirmaTransacao(m_con);  // nothing active: nothing happens
    DesfazTransacao(m_con);
    EXPECT_EQ(SequenciaComprometida(), 10);
}

TEST_F(ConexaoTest, DesfazerDescartaTudoDaTransacao) {
    IniciaTransacao(m_con);
    DefineSequencia(m_con, 11);
    // Deleting every row makes it clear whether the rollback brought them back.
    Executa(m_con, Texto("Delete From Bombas"));
    DesfazTransacao(m_con);
    EXPECT_EQ(SequenciaComprometida(), 1);
    // The fixture database has 4 rows in Bombas, so 4 means the delete was undone.
    EXPECT_EQ(ValorSql(m_banco, Texto("Select Count(*) From Bombas")), Texto("4"));
}

// Unlike IniciaTransacao, calling StartTransaction directly while a transaction is active raises,
// and the transaction that was already open stays active.
TEST_F(ConexaoTest, StartTransactionDiretoComTransacaoAtivaFalha) {
    m_con.StartTransaction();
    EXPECT_THROW(m_con.StartTransaction(), EErroBanco);
    EXPECT_TRUE(m_con.InTransaction());
    m_con.Rollback();
    EXPECT_FALSE(m_con.InTransaction());
}

// Closing with a unit of work open rolls it back; nothing of it is committed.
TEST_F(ConexaoTest, FecharComTransacaoAbertaDesfazEla) {
    IniciaTransacao(m_con);
    DefineSequencia(m_con, 12);
    m_con.Close();
    EXPECT_FALSE(m_con.InTransaction());
    EXPECT_EQ(SequenciaComprometida(), 1);
}

// Opening a dataset on a closed connection connects it again.
TEST_F(ConexaoTest, ConexaoFechadaReconectaAoAbrirUmDataSet) {
    TQuery q;
    q.SetConnection(&m_con);
    q.SetSQL(Texto("Select Count(*) As N From Bombas"));
    q.Open();
    m_con.Close();
    q.Close();
    q.Open();  // one more attempt to connect, as the original layer did
    EXPECT_TRUE(m_con.Connected());
    EXPECT_EQ(q.AsInteger(Texto("N")), 4);
}

// The first ExecSQL commits 2 on its own. Then the second connection deletes every attachment but
// its own, which cuts m_con inside an open unit of work. The cut is reported with ConexaoPerdida
// and leaves m_con disconnected.
TEST_F(ConexaoTest, ConexaoDerrubadaDaErroMarcadoENaoQuebra) {
    TQuery q;
    q.SetConnection(&m_con);
    q.SetSQL(Texto("Update ParaPosto Set SequenciaAbast = :PSeq"));
    q.ParamInteger(Texto("PSeq"), 2);
    ASSERT_EQ(q.ExecSQL(), 1);
    IniciaTransacao(m_con);

    // The other connection from Outra() is the only attachment left after the delete.
    auto outra = Outra();
    Executa(*outra,
            Texto("Delete From Mon$Attachments Where Mon$Attachment_Id <> Current_Connection"));

    q.ParamInteger(Texto("PSeq"), 3);
    try {
        q.ExecSQL();
        FAIL() << "a killed attachment must raise";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.ConexaoPerdida()) << e.Mensagem().toStdString();
        EXPECT_FALSE(e.Mensagem().isEmpty());
    }
    EXPECT_FALSE(m_con.Connected());
    EXPECT_FALSE(m_con.Responde());

    // The unit of work stays failed: nothing of it runs in autocommit, and
    // its commit raises instead of reporting success.
    EXPECT_TRUE(m_con.InTransaction());
    q.ParamInteger(Texto("PSeq"), 4);
    try {
        q.ExecSQL();
        FAIL() << "a statement of a cut unit of work must raise";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.ConexaoPerdida());
    }
    try {
        ConfirmaTransacao(m_con);
        FAIL() << "the commit of a cut unit of work must raise";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.ConexaoPerdida());
    }
    // Only the 2 committed before the unit of work began survives.
    EXPECT_EQ(SequenciaComprometida(), 2);

    // Its owner undoes it; the next statement connects again and works.
    DesfazTransacao(m_con);
    EXPECT_FALSE(m_con.InTransaction());
    q.ParamInteger(Texto("PSeq"), 5);
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(SequenciaComprometida(), 5);
}

// Destroying the connection clears each dataset's pointer to it. A later Open then raises
// EErroBanco instead of reaching a freed object.
TEST_F(ConexaoTest, ConexaoDestruidaAntesDosDataSetsNaoDeixaPonteiroSolto) {
    auto con = Outra();
    TQuery q;
    q.SetConnection(con.get());
    q.SetSQL(Texto("Select * From Bombas"));
    q.Open();
    con.reset();
    EXPECT_EQ(q.Connection(), nullptr);
    q.Close();
    EXPECT_THROW(q.Open(), EErroBanco);
}

// Each case gives a path built from the temporary folder, a fragment the Firebird message must
// contain, and whether the error counts as a lost connection. A missing file does not count as
// lost; a network failure does.
struct CasoBancoInalcancavel {
    const char* nome;
    QString (*caminho)(const QString& pasta);
    const char* trechoEsperado;
    bool conexaoPerdida;
};

const CasoBancoInalcancavel kInalcancaveis[] = {
    {"arquivo inexistente",
     [](const QString& pasta) { return pasta + QStringLiteral("/nao/existe.fdb"); },
     "I/O error during \"open\" operation", false},
    {"servidor que nao responde",
     [](const QString& pasta) {
         // Host, port and path in the "host/port:path" form. The expected text names only the
         // host.
         return QStringLiteral("127.0.0.1/1:") + pasta + QStringLiteral("/x.fdb");
     },
     "Unable to complete network request to host \"127.0.0.1\"", true},
};

// A service stop or a logout sends SIGTERM; the program closes through its
// own path, so the open connection must still work after the signal. The
// handler goes in before the first connection of the process, as the
// program's does; the client library then adds its own behind it.
TEST(ConexaoSinal, SinalDeTerminoNaoDerrubaAConexao) {
    // The variable is static so that a lambda without captures can reach it from the handler, and
    // volatile sig_atomic_t so that it may be written inside a signal handler.
    static volatile std::sig_atomic_t recebidos = 0;
    struct sigaction acao = {}, anterior = {};
    acao.sa_handler = [](int) { recebidos = recebidos + 1; };
    sigemptyset(&acao.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal start again instead of failing.
    acao.sa_flags = SA_RESTART;
    ASSERT_EQ(::sigaction(SIGTERM, &acao, &anterior), 0);

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TConexao con;
    ConfiguraConexaoTeste(con, CriaBancoTeste(pasta.path(), true));
    con.Open();
    DefineSequencia(con, 1);
    // EncerramentosRecusados is read before the signal, so any refusal after it is counted.
    const int recusasAntes = fb::EncerramentosRecusados();
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The client library reacts on a thread of its own: its shutdown request
    // comes, is refused, and only then is the connection looked at.
    QDeadlineTimer prazo(10000);
    // Waits up to 10 s, polling every 10 ms, for the library's shutdown request to be refused.
    while (fb::EncerramentosRecusados() == recusasAntes && !prazo.hasExpired())
        QThread::msleep(10);
    EXPECT_GT(fb::EncerramentosRecusados(), recusasAntes) << "the library never asked";
    EXPECT_GE(recebidos, 1);
    EXPECT_NO_THROW(DefineSequencia(con, 2));
    EXPECT_TRUE(con.Connected());
    con.Close();
    ::sigaction(SIGTERM, &anterior, nullptr);
}

// After a failed Open the connection stays closed. A dataset's Open and IniciaTransacao each try
// once more, raise again and leave no transaction behind.
TEST_F(ConexaoTest, BancoInalcancavelDaErroComOTextoDoFirebird) {
    for (const auto& caso : kInalcancaveis) {
        SCOPED_TRACE(caso.nome);
        TConexao con;
        ConfiguraConexaoTeste(con, caso.caminho(m_pasta.path()));
        try {
            con.Open();
            FAIL() << "opening must fail";
        } catch (const EErroBanco& e) {
            EXPECT_TRUE(e.Mensagem().contains(QString::fromUtf8(caso.trechoEsperado)))
                << e.Mensagem().toStdString();
            EXPECT_EQ(e.ConexaoPerdida(), caso.conexaoPerdida);
        }
        EXPECT_FALSE(con.Connected());
        // A dataset on it tries once more and raises again.
        TQuery q;
        q.SetConnection(&con);
        q.SetSQL(Texto("Select * From Bombas"));
        EXPECT_THROW(q.Open(), EErroBanco);
        EXPECT_THROW(IniciaTransacao(con), EErroBanco);
        EXPECT_FALSE(con.InTransaction());
    }
}

}  // namespace

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

namespace {

// A port on 127.0.0.1 that takes connections (the kernel completes them)
// and never answers, as a host that hangs does.
class TPortaMuda {
  public:
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads it back. listen
    // with a backlog of 8 lets the kernel complete connections that are never accepted. If bind or
    // listen fails, Porta stays 0, which the test rejects.
    TPortaMuda() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in end{};
        end.sin_family = AF_INET;
        end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        end.sin_port = 0;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&end), sizeof end) == 0 &&
            ::listen(m_socket, 8) == 0) {
            socklen_t tam = sizeof end;
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&end), &tam);
            m_porta = ntohs(end.sin_port);
        }
    }
    ~TPortaMuda() { ::close(m_socket); }
    // Copying is deleted so the socket is closed by one owner only.
    TPortaMuda(const TPortaMuda&) = delete;
    TPortaMuda& operator=(const TPortaMuda&) = delete;
    int Porta() const { return m_porta; }

  private:
    int m_socket = -1;
    int m_porta = 0;
};

// With ConexaoSegundos set to 2, Open must give up in under 6000 ms. The elapsed time is printed
// for the log.
TEST(ConexaoLimites, HostQueNaoRespondeDesisteNoPrazoDeConexao) {
    TPortaMuda muda;
    ASSERT_GT(muda.Porta(), 0);
    TConexao con;
    ConfiguraConexaoTeste(con, QStringLiteral("127.0.0.1/%1:/nada.fdb").arg(muda.Porta()));
    TLimitesConexao limites;
    limites.ConexaoSegundos = 2;
    con.DefineLimites(limites);
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_THROW(con.Open(), EErroBanco);
    const qint64 ms = relogio.elapsed();
    std::printf("conexao a um host mudo: %lld ms\n", static_cast<long long>(ms));
    EXPECT_LT(ms, 6000) << "the client's own default is minutes";
    EXPECT_FALSE(con.Connected());
}

// Another program's long transaction holding a row: the wait ends after the
// lock bound with an error that says so, and the work can be done later.
TEST_F(ConexaoTest, LinhaPresaPorOutraTransacaoEsperaOPrazoEFalhaComoBloqueio) {
    // The limits are set while the connection is closed and apply to the reopened connection.
    m_con.Close();
    TLimitesConexao limites;
    limites.BloqueioSegundos = 1;
    m_con.DefineLimites(limites);
    m_con.Open();
    auto outra = Outra();
    // The other connection's uncommitted update holds the ParaPosto row until it commits.
    IniciaTransacao(*outra);
    Executa(*outra, Texto("Update ParaPosto Set CorrigeLitragem = 'N'"));

    QElapsedTimer relogio;
    relogio.start();
    // The first pass undoes the Ciclo unit of work at once, so the update runs in autocommit; the
    // second runs it inside the explicit unit. Each pass must fail within 5000 ms, marked as a
    // lock, with the connection still up.
    for (const bool explicita : {false, true}) {
        SCOPED_TRACE(explicita ? "explicit transaction" : "autocommit");
        TTransacao unidade(m_con, TDonoTransacao::Ciclo);
        if (!explicita)
            unidade.Desfaz();
        relogio.restart();
        try {
            DefineSequencia(m_con, 77);
            FAIL() << "a held row must not be waited for without end";
        } catch (const EErroBanco& e) {
            EXPECT_TRUE(e.Bloqueio()) << e.Mensagem().toStdString();
            EXPECT_FALSE(e.ConexaoPerdida());
        }
        EXPECT_LT(relogio.elapsed(), 5000);
        EXPECT_TRUE(m_con.Connected());
    }
    std::printf("espera por uma linha presa: %lld ms\n", static_cast<long long>(relogio.elapsed()));

    // Once the holder commits, the same update goes through.
    ConfirmaTransacao(*outra);
    DefineSequencia(m_con, 78);
    EXPECT_EQ(SequenciaComprometida(), 78);
}

// Only a statement naming what the database lacks is marked as missing
// structure; the mark and the database's text survive a re-raise under the
// caller's message.
TEST_F(ConexaoTest, FaltaDeTabelaOuColunaEMarcadaEPassaPorRelancamento) {
    // Unknown columns and tables count as missing structure; a syntax error and a bad conversion
    // do not. After RelancaComMensagem, the exception carries the new message but keeps the mark,
    // and TextoBanco keeps the database's own text, apart from the message.
    const struct {
        const char* Sql;
        bool Falta;
    } casos[] = {
        {"Select NaoExiste From ParaPosto", true},
        {"Select SequenciaAbast From TabelaQueNaoExiste", true},
        {"Update ParaPosto Set NaoExiste = 1", true},
        {"Select From ParaPosto", false},
        {"Update ParaPosto Set SequenciaAbast = 'x'", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Sql);
        try {
            try {
                Executa(m_con, Texto(c.Sql));
                FAIL() << "the statement must fail";
            } catch (const EErroBanco& e) {
                EXPECT_EQ(e.FaltaEstrutura(), c.Falta) << e.Mensagem().toStdString();
                EXPECT_FALSE(e.ConexaoPerdida());
                EXPECT_FALSE(e.Bloqueio());
                RelancaComMensagem(QStringLiteral("Erro ao Gravar o Abastecimento"));
            }
        } catch (const EErroBanco& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("Erro ao Gravar o Abastecimento"));
            EXPECT_EQ(FaltaEstrutura(e), c.Falta);
            EXPECT_NE(e.TextoBanco(), e.Mensagem());
        }
    }
    TQuery q;
    q.SetConnection(&m_con);
    q.SetSQL(QStringLiteral("Select SequenciaAbast From ParaPosto"));
    q.Open();
    // Reading a field the dataset lacks raises EErroBanco marked as missing structure, like an
    // unknown column in SQL.
    try {
        (void)q.AsString(QStringLiteral("NaoExiste"));
        FAIL() << "a field the dataset lacks must raise";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.FaltaEstrutura());
    }
}

}  // namespace

namespace {

// Stands in for the connection's transaction and refuses to roll back, as a
// server may for reasons of its own; freeing it ends the real one.
class TTransacaoRecusaDesfazer final
    : public Firebird::ITransactionImpl<TTransacaoRecusaDesfazer, Firebird::CheckStatusWrapper> {
  public:
    // The wrapper receives the real transaction pointer and is responsible for ending it on its
    // last release.
    explicit TTransacaoRecusaDesfazer(Firebird::ITransaction* real) : m_real(real) {}
    void addRef() override { ++m_refs; }
    // When the count reaches zero, the real transaction is rolled back and freed, Liberadas counts
    // the release, and the wrapper deletes itself.
    int release() override {
        if (--m_refs > 0)
            return 1;
        Firebird::CheckStatusWrapper st(fb::Master()->getStatus());
        m_real->rollback(&st);
        st.dispose();
        ++Liberadas;
        delete this;
        return 0;
    }
    void rollback(Firebird::CheckStatusWrapper* st) override {
        // A status vector of an error code followed by a string argument, ended by isc_arg_end. It
        // is static so the pointers stay valid after the call returns.
        static const ISC_STATUS erro[] = {isc_arg_gds, isc_random, isc_arg_string,
                                          reinterpret_cast<ISC_STATUS>("desfazer recusado"),
                                          isc_arg_end};
        st->setErrors(erro);
    }
    void getInfo(Firebird::CheckStatusWrapper* st, unsigned n, const unsigned char* itens,
                 unsigned tam, unsigned char* buf) override {
        // getInfo and commit are passed to the real transaction. The other operations do nothing
        // or return nullptr.
        m_real->getInfo(st, n, itens, tam, buf);
    }
    void prepare(Firebird::CheckStatusWrapper*, unsigned, const unsigned char*) override {}
    void commit(Firebird::CheckStatusWrapper* st) override { m_real->commit(st); }
    void commitRetaining(Firebird::CheckStatusWrapper*) override {}
    void rollbackRetaining(Firebird::CheckStatusWrapper*) override {}
    void disconnect(Firebird::CheckStatusWrapper*) override {}
    Firebird::ITransaction* join(Firebird::CheckStatusWrapper*, Firebird::ITransaction*) override {
        return nullptr;
    }
    Firebird::ITransaction* validate(Firebird::CheckStatusWrapper*,
                                     Firebird::IAttachment*) override {
        return nullptr;
    }
    Firebird::ITransaction* enterDtc(Firebird::CheckStatusWrapper*) override { return nullptr; }

    // Counts final releases. Being static, it is reset by the test before use.
    static inline int Liberadas = 0;

  private:
    Firebird::ITransaction* m_real;
    int m_refs = 1;
};

// A rollback the server refuses still ends the transaction here: kept, it
// would hold every later unit of work (and the polling) for ever.
TEST_F(ConexaoTest, DesfazerRecusadoEncerraATransacaoMesmoAssim) {
    // A Tela unit of work is opened, and then its handle inside the connection's internals is
    // swapped for the refusing wrapper. The refusal must be raised, yet the unit of work ends: the
    // wrapper is released exactly once, the connection stays up, and a later autocommit update
    // succeeds.
    TTransacao unidade(m_con, TDonoTransacao::Tela);
    ASSERT_TRUE(m_con.UnidadeDeTelaAberta());
    TConexao::Impl& c = TAcessoConexao::De(m_con);
    // From here on the wrapper, not the connection, holds the real transaction.
    c.tra = new TTransacaoRecusaDesfazer(c.tra);
    TTransacaoRecusaDesfazer::Liberadas = 0;

    try {
        DesfazTransacao(m_con);
        FAIL() << "the refusal is reported";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.Mensagem().contains(Texto("desfazer recusado")))
            << e.Mensagem().toStdString();
        EXPECT_FALSE(e.ConexaoPerdida());
    }
    EXPECT_FALSE(m_con.InTransaction());
    EXPECT_FALSE(m_con.UnidadeDeTelaAberta());
    EXPECT_EQ(TTransacaoRecusaDesfazer::Liberadas, 1) << "the handle is released, not kept";
    EXPECT_TRUE(m_con.Connected());
    DefineSequencia(m_con, 9);
    EXPECT_EQ(SequenciaComprometida(), 9);
}

}  // namespace
