/*
 * Runs the data layer against a database reached through a server over TCP. It covers autocommit
 * and transactions, the server's own texts for a wrong password or a missing file, a link killed
 * from another attachment, and a server frozen with SIGSTOP. SetUp builds the database but leaves
 * opening to each test, since some tests open their own TConexao. When a link is lost, the tests
 * check that work pending in a transaction is neither committed nor run again in autocommit. They
 * also check that the connection works again only after that transaction is rolled back.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <memory>

#include "../ImpressaoQt.h"
#include "BancoFixture.h"
#include "BancoTeste.h"
#include "base/Erro.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/ErroBanco.h"
#include "data/Transacao.h"

namespace {

class ServidorTest : public TBancoFixture {
  protected:
    void SetUp() override { CriaBanco(true); }
};

TEST_F(ServidorTest, TrabalhaPeloServidorComTransacoesEAutocommit) {
    m_con.Open();
    // TCPv4 shows the attachment went through the server, not a direct file open.
    EXPECT_EQ(Protocolo(), Texto("TCPv4"));

    TQuery q;
    q.SetConnection(&m_con);
    q.SetSQL(Texto("Update ParaPosto Set SequenciaAbast = :PSeq"));
    q.ParamInteger(Texto("PSeq"), 5);
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(Valor("Select SequenciaAbast From ParaPosto"), Texto("5"));

    // Each update made after an IniciaTransacao stays invisible to Valor's separate read until a
    // ConfirmaTransacao. The two IniciaTransacao calls are matched by two ConfirmaTransacao calls.
    IniciaTransacao(m_con);
    q.ParamInteger(Texto("PSeq"), 6);
    q.ExecSQL();
    IniciaTransacao(m_con);
    EXPECT_EQ(Valor("Select SequenciaAbast From ParaPosto"), Texto("5"));
    ConfirmaTransacao(m_con);
    EXPECT_EQ(Valor("Select SequenciaAbast From ParaPosto"), Texto("6"));
    ConfirmaTransacao(m_con);

    // The same query object then takes new text and a dd.mm.yyyy text date over the network. No
    // fueling rows exist, so the result is empty.
    q.SetSQL(Texto("Select * From MvAbast Where Data = :PData"));
    q.ParamText(Texto("PData"), Texto("25.12.2024"));
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
}

// A wrong password must make Open raise the server's text, must not count as a lost link, and must
// leave the connection closed.
TEST_F(ServidorTest, SenhaErradaDaErroComOTextoDoServidor) {
    TConexao con;
    ConfiguraConexaoTeste(con, m_banco, Texto("errada"));
    try {
        con.Open();
        FAIL() << "a wrong password must raise";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.Mensagem().contains(Texto("Your user name and password are not defined")))
            << e.Mensagem().toStdString();
        EXPECT_FALSE(e.ConexaoPerdida());
    }
    EXPECT_FALSE(con.Connected());
}

TEST_F(ServidorTest, BancoInexistenteNoServidorDaErroComOTextoDoServidor) {
    TConexao con;
    // The server name, a colon, then a path on the server's side that does not exist.
    ConfiguraConexaoTeste(con, ServidorTeste() + Texto(":") + m_pasta.path() + Texto("/nada.fdb"),
                          SenhaServidorTeste());
    try {
        con.Open();
        FAIL() << "a missing database must raise";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.Mensagem().contains(Texto("I/O error during \"open\" operation for file")))
            << e.Mensagem().toStdString();
        EXPECT_TRUE(e.Mensagem().contains(Texto("nada.fdb")));
    }
    EXPECT_FALSE(con.Connected());
}

TEST_F(ServidorTest, ConexaoDerrubadaNoServidorDaErroEReconecta) {
    m_con.Open();
    IniciaTransacao(m_con);
    TQuery q;
    q.SetConnection(&m_con);
    q.SetSQL(Texto("Update ParaPosto Set SequenciaAbast = :PSeq"));
    q.ParamInteger(Texto("PSeq"), 8);
    ASSERT_EQ(q.ExecSQL(), 1);

    auto outra = Outra();
    // Deletes every other row of Mon$Attachments, which drops m_con while its transaction holds an
    // uncommitted update.
    Executa(*outra,
            Texto("Delete From Mon$Attachments Where Mon$Attachment_Id <> Current_Connection"));

    try {
        q.ExecSQL();
        FAIL() << "a killed attachment must raise";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.ConexaoPerdida()) << e.Mensagem().toStdString();
    }
    // The link is gone, but the transaction still counts as open. Later statements therefore
    // cannot slip into autocommit as if nothing had happened.
    EXPECT_FALSE(m_con.Connected());
    EXPECT_TRUE(m_con.InTransaction());
    EXPECT_THROW(ConfirmaTransacao(m_con), EErroBanco) << "never reported as committed";
    q.ParamInteger(Texto("PSeq"), 9);
    EXPECT_THROW(q.ExecSQL(), EErroBanco) << "never run in autocommit in its place";
    EXPECT_EQ(Valor("Select SequenciaAbast From ParaPosto"), Texto("1")) << "the work was lost";

    // Only a rollback clears the lost transaction. After it, the same query reaches the server
    // again and runs in autocommit.
    DesfazTransacao(m_con);
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(Valor("Select SequenciaAbast From ParaPosto"), Texto("9"));
}

}  // namespace

#include <csignal>

#include <QElapsedTimer>

namespace {

// The server frozen mid-stream (SIGSTOP), as a hung server or a pulled cable
// leaves an established link: the call is given up at the bound as a lost
// link, closing does not wait either, and once the server is back the
// connection works again.
TEST_F(ServidorTest, ServidorCongeladoAbandonaAChamadaNoPrazoEVoltaDepois) {
    // The server's process id, so the test can freeze and resume it. A non-positive id stops the
    // test here.
    const qint64 pid = PidServidorTeste();
    ASSERT_GT(pid, 0);
    TLimitesConexao limites;
    // A 2000 ms bound per call and a 2 s bound on connecting. The checks below allow up to 6000 ms
    // for each.
    limites.ChamadaMs = 2000;
    limites.ConexaoSegundos = 2;
    m_con.DefineLimites(limites);
    m_con.Open();
    TQuery q;
    q.SetConnection(&m_con);
    q.SetSQL(Texto("Update ParaPosto Set SequenciaAbast = :PSeq"));
    q.ParamInteger(Texto("PSeq"), 3);
    ASSERT_EQ(q.ExecSQL(), 1);

    // Resumes the server whenever this scope ends, including after a failed ASSERT, so the server
    // is not left frozen.
    struct TDescongela {
        qint64 pid;
        ~TDescongela() { ::kill(pid_t(pid), SIGCONT); }
    } descongela{pid};
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);

    QElapsedTimer relogio;
    relogio.start();
    q.ParamInteger(Texto("PSeq"), 4);
    try {
        q.ExecSQL();
        FAIL() << "a frozen server must not hold the call for ever";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.ConexaoPerdida()) << e.Mensagem().toStdString();
    }
    const qint64 chamada = relogio.elapsed();
    EXPECT_FALSE(m_con.Connected());
    EXPECT_FALSE(m_con.Responde());

    relogio.restart();
    // The server is still frozen, so this reconnect must fail within the connect bound instead of
    // hanging.
    EXPECT_THROW(m_con.Open(), EErroBanco);  // the connect bound
    const qint64 reconexao = relogio.elapsed();
    std::printf("servidor congelado: chamada %lld ms, reconexao %lld ms\n",
                static_cast<long long>(chamada), static_cast<long long>(reconexao));
    EXPECT_LT(chamada, 6000);
    EXPECT_LT(reconexao, 6000);

    ::kill(pid_t(pid), SIGCONT);
    // Back once it takes a new attachment again.
    QDeadlineTimer prazo(20000);
    // Opens a fresh probe connection repeatedly until one succeeds or 20 s pass. If the deadline
    // passes, the ExecSQL below reports the failure.
    for (bool aceita = false; !aceita && !prazo.hasExpired();) {
        TConexao sonda;
        ConfiguraConexaoTeste(sonda, m_banco, m_senha);
        try {
            sonda.Open();
            aceita = true;
        } catch (const EErroBanco&) {
        }
    }
    // m_con was left closed, yet the same query succeeds, so the layer attaches again on its own.
    q.ParamInteger(Texto("PSeq"), 5);
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(Valor("Select SequenciaAbast From ParaPosto"), Texto("5"));
}

}  // namespace
