/*
 * Checks how station nozzles get their status letters. LocalizaCanal maps each of the first 32
 * status positions to four station codes. TStatusBicos reads the letter text from a concentrator
 * (a fake, or the simulated library through TCompanyTec) and writes each letter to its four codes
 * with SqlAtualizaStatusBico, all in one transaction. Later passes write only letters that
 * changed, except for full passes: the first pass, every IntervaloCompletaSegundos, when the clock
 * moves back, and after a failure, a reconnection or a screen's transaction. A database trigger
 * records every row an UPDATE touches, so each test compares the committed writes and their order.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "AmbienteSimulador.h"
#include "BancoTeste.h"
#include "ConcentradorFalso.h"
#include "LogFalso.h"
#include "RelogioFixo.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "concentrator/ClassCompanyTec.h"
#include "concentrator/ClassConcentrador.h"
#include "concentrator/StatusBicos.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/ErroBanco.h"
#include "data/Transacao.h"
#include "tests/ImpressaoQt.h"

namespace {

// Positions 1 to 32 are codes "004" to "035". Each channel adds 64 three times, so a code p+3
// yields p+3, p+67, p+131 and p+195. Any code in the channel finds the whole row. Codes outside
// the table, unpadded codes ("4") and the empty string give four empty strings.
TEST(LocalizaCanal, LinhaDaTabelaOuQuatroVazios) {
    const struct {
        const char* Codigo;
        std::array<const char*, 4> Canal;
    } casos[] = {
        {"004", {"004", "068", "132", "196"}},
        {"068", {"004", "068", "132", "196"}},
        {"196", {"004", "068", "132", "196"}},
        {"035", {"035", "099", "163", "227"}},
        {"227", {"035", "099", "163", "227"}},
        {"099", {"035", "099", "163", "227"}},
        {"4", {"", "", "", ""}},
        {"228", {"", "", "", ""}},
        {"036", {"", "", "", ""}},
        {"100", {"", "", "", ""}},
        {"003", {"", "", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Codigo);
        const TCanal canal = LocalizaCanal(QString::fromLatin1(c.Codigo));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(canal.Codigos[k], QString::fromLatin1(c.Canal[size_t(k)])) << k;
    }
}

// The statement text is compared exactly, padding spaces included, 150 characters long.
TEST(SqlAtualizaStatusBico, TextoDeUmaLinha) {
    const QString sql = SqlAtualizaStatusBico();
    EXPECT_EQ(sql.size(), 150);
    EXPECT_EQ(sql,
              QStringLiteral("UPDATE BOMBAS SET                                  BOMBAS.statusbico "
                             "= :PStatusBico                  Where BOMBAS.codconcentrador = "
                             ":PCodConcentrador "));
}

// Nozzles on every code of the channel table plus one with an empty code;
// a trigger notes each row UPDATE writes, in order, with its transaction.
class Publicacao : public ::testing::Test {
  protected:
    // Creates nozzles 004 to 227, with CodBico equal to CodConcentrador and status '-', plus 'V'
    // with an empty code and 'N' with a NULL code. The AFTER UPDATE trigger then logs every
    // touched row with an increasing number and its transaction id.
    void SetUp() override {
        banco = CriaBancoTeste(pasta.path());
        ConfiguraConexaoTeste(conexao, banco);
        conexao.Open();
        Executa(
            "INSERT INTO Bombas (CodBico, CodConcentrador, statusbico) "
            "WITH RECURSIVE n AS (SELECT 4 AS c FROM RDB$DATABASE UNION ALL "
            "SELECT c + 1 FROM n WHERE c < 227) "
            "SELECT LPAD(CAST(CAST(c AS INTEGER) AS VARCHAR(3)), 3, '0'), LPAD(CAST(CAST(c AS "
            "INTEGER) AS VARCHAR(3)), 3, '0'), '-' "
            "FROM n");
        // The row with an empty code absorbs every write aimed at the empty code. Escritas.Codigo
        // is CHAR(3), so these writes read back as three spaces.
        Executa("INSERT INTO Bombas (CodBico, CodConcentrador, statusbico) VALUES ('V', '', '-')");
        // A NULL code never equals the query parameter, so this row should keep '-' through every
        // pass.
        Executa(
            "INSERT INTO Bombas (CodBico, CodConcentrador, statusbico) VALUES ('N', NULL, '-')");
        Executa("CREATE GENERATOR G_Escrita");
        Executa("CREATE TABLE Escritas (N INTEGER, Codigo CHAR(3), Letra CHAR(1), Tx INTEGER)");
        Executa(
            "CREATE TRIGGER T_Escrita FOR Bombas AFTER UPDATE AS BEGIN "
            "INSERT INTO Escritas VALUES (GEN_ID(G_Escrita, 1), NEW.CodConcentrador, "
            "NEW.statusbico, CURRENT_TRANSACTION); END");
    }

    // Runs a statement on the connection under test. Statements outside a transaction of their own
    // are expected to commit here.
    void Executa(const char* sql) {
        TQuery q;
        q.SetConnection(&conexao);
        q.SetSQL(QString::fromUtf8(sql));
        q.ExecSQL();
    }

    // What was committed, in the order written: "004L", ...
    QStringList Escritas() {
        // A separate connection sees only committed rows. Writes still inside an open or
        // rolled-back transaction do not show up.
        TConexao leitor;
        ConfiguraConexaoTeste(leitor, banco);
        TQuery q;
        q.SetConnection(&leitor);
        q.SetSQL(QStringLiteral("Select Codigo, Letra From Escritas Order By N"));
        q.Open();
        QStringList r;
        for (; !q.Eof(); q.Next())
            r << q.AsString(QStringLiteral("Codigo")) + q.AsString(QStringLiteral("Letra"));
        return r;
    }
    // Number of distinct transactions among the logged writes. A full pass done in one transaction
    // gives 1.
    int Transacoes() {
        return ValorSql(banco, QStringLiteral("Select Count(Distinct Tx) From Escritas")).toInt();
    }

    // Sets the fake concentrator's letter text and runs one publication pass on the shared
    // publisher. Its change memory and clock persist between calls.
    void Passa(const QString& status) {
        concentrador.Status = status;
        publicacao.AtualizaStatusBicos();
    }

    QTemporaryDir pasta;
    QString banco;
    TConexao conexao;
    TConcentradorFalso concentrador;
    TLogFalso log;
    TRelogioFixo relogio;
    // Shares the fixture's connection, fake concentrator, log and fixed clock. Tests advance the
    // clock through relogio.
    TStatusBicos publicacao{conexao, [this] { return &concentrador; }, log, &relogio};
};

// Expected log entries for one letter on the given codes, in the same order as the trigger numbers
// them.
QStringList Canal(const char* letra, std::initializer_list<const char*> codigos) {
    QStringList r;
    for (const char* c : codigos)
        r << QString::fromLatin1(c) + QLatin1String(letra);
    return r;
}

// A new publisher per case makes every pass a first, full pass. Letters outside the status set
// still take up a position, so in "LxP" the 'P' lands at position 3 (codes 006, 070, 134, 198).
TEST_F(Publicacao, EscreveCadaLetraNosQuatroCodigosDoCanalEmOrdem) {
    const QString ignoradas31 = QString(31, QLatin1Char('?'));
    const struct {
        const char* Nome;
        QString Status;
        QStringList Escritas;
    } casos[] = {
        {"vazio", QString(), {}},
        {"só letras ignoradas", QStringLiteral("xDG1"), {}},
        {"L na posição 1", QStringLiteral("L"), Canal("L", {"004", "068", "132", "196"})},
        {"posição 32", ignoradas31 + QLatin1Char('A'), Canal("A", {"035", "099", "163", "227"})},
        // Positions past 32 have no channel: four UPDATEs on the empty code.
        {"posição 33", ignoradas31 + QStringLiteral("?C"),
         Canal("C", {"   ", "   ", "   ", "   "})},
        {"letra ignorada conta posição", QStringLiteral("LxP"),
         Canal("L", {"004", "068", "132", "196"}) + Canal("P", {"006", "070", "134", "198"})},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        Executa("DELETE FROM Escritas");
        // A first pass writes every position.
        TStatusBicos primeira(
            conexao, [this] { return &concentrador; }, log, &relogio);
        concentrador.Status = c.Status;
        primeira.AtualizaStatusBicos();
        EXPECT_EQ(Escritas(), c.Escritas);
        // Every pass ends by closing its own transaction, whether or not it wrote anything.
        EXPECT_FALSE(conexao.InTransaction());
    }
    EXPECT_TRUE(log.Erros.isEmpty());
}

// The seven letters repeat over 48 positions. Position 32 (p=31) is 31 % 7 = 3 → 'E'; position 48
// (p=47) is 47 % 7 = 5 → 'L'. Positions 33 to 48 all write to the empty code, 16 × 4 times.
TEST_F(Publicacao, PassagemCompletaNumaSoTransacao) {
    QString status;
    for (int p = 0; p < 48; ++p)
        status += QStringLiteral("ABCEFLP")[p % 7];
    Passa(status);
    const QStringList escritas = Escritas();
    // 32 channels of four nozzles, and the empty code sixteen times four.
    EXPECT_EQ(escritas.size(), 32 * 4 + 16 * 4);
    EXPECT_EQ(Transacoes(), 1);
    EXPECT_EQ(
        ValorSql(banco, QStringLiteral("Select statusbico From Bombas Where CodBico = '035'")),
        QStringLiteral("E"));  // position 32
    EXPECT_EQ(
        ValorSql(banco, QStringLiteral("Select statusbico From Bombas Where CodBico = '227'")),
        QStringLiteral("E"));
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select statusbico From Bombas Where CodBico = 'V'")),
              QStringLiteral("L"));  // position 48, the last
    EXPECT_EQ(ValorSql(banco, QStringLiteral("Select statusbico From Bombas Where CodBico = 'N'")),
              QStringLiteral("-"));
}

// The trigger rejects code "072", which is position 5 on its second code (5+3+64). Positions 1 to
// 4 and the first code of position 5 are already committed when the failure happens.
TEST_F(Publicacao, FalhaNoSegundoCodigoDaPosicao5GuardaOQueVeioAntes) {
    Executa("CREATE EXCEPTION E_Falha 'falha proposital'");
    Executa(
        "CREATE TRIGGER T_Falha FOR Bombas BEFORE UPDATE AS BEGIN "
        "IF (NEW.CodConcentrador = '072') THEN EXCEPTION E_Falha; END");
    QString texto;
    try {
        Passa(QStringLiteral("LLLLLLL"));
        ADD_FAILURE() << "the failing UPDATE raised nothing";
    } catch (const EErro& e) {
        texto = e.Mensagem();
    }
    const QString prefixo = QStringLiteral("Erro ao tentar gravar o status do bico");
    // The raised text starts with the fixed prefix. The log entry instead names the position as
    // two digits ("05").
    EXPECT_TRUE(texto.startsWith(prefixo)) << texto.toStdString();
    // The database's own message follows with no blank between.
    EXPECT_TRUE(texto.mid(prefixo.size()).contains(QStringLiteral("falha proposital")));
    EXPECT_FALSE(texto.mid(prefixo.size()).startsWith(QLatin1Char(' ')));
    EXPECT_EQ(log.Erros, QStringList{QStringLiteral("Erro ao tentar gravar status do bico 05")});

    QStringList esperadas;
    for (int p = 1; p <= 4; ++p) {
        for (int k = 0; k < 4; ++k)
            esperadas << QStringLiteral("%1L").arg(p + 3 + 64 * k, 3, 10, QLatin1Char('0'));
    }
    esperadas << QStringLiteral("008L");
    EXPECT_EQ(Escritas(), esperadas);
    // The failure still leaves the connection with no open transaction. The third code of position
    // 5, "136", was never written.
    EXPECT_FALSE(conexao.InTransaction());
    EXPECT_EQ(
        ValorSql(banco, QStringLiteral("Select statusbico From Bombas Where CodBico = '136'")),
        QStringLiteral("-"));
}

// A commit the database refuses: nothing of the pass survives and the
// refusal is raised; the next pass writes every letter again.
TEST_F(Publicacao, ConfirmacaoRecusadaDesfazAPassagemInteiraELevanta) {
    // The commit trigger rejects any transaction that leaves a 'B' in the table. "LB" therefore
    // fails at commit, after all its UPDATEs were written.
    Executa("CREATE EXCEPTION E_Confirma 'confirmacao recusada'");
    Executa(
        "CREATE TRIGGER T_Confirma ON TRANSACTION COMMIT AS BEGIN "
        "IF (EXISTS(SELECT 1 FROM Bombas WHERE statusbico = 'B')) THEN "
        "EXCEPTION E_Confirma; END");
    try {
        Passa(QStringLiteral("LB"));
        ADD_FAILURE() << "a refused commit raised nothing";
    } catch (const EErroBanco& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("confirmacao recusada")))
            << e.Mensagem().toStdString();
    }
    EXPECT_FALSE(conexao.InTransaction());
    EXPECT_TRUE(Escritas().isEmpty());
    EXPECT_EQ(
        ValorSql(banco, QStringLiteral("Select statusbico From Bombas Where CodBico = '004'")),
        QStringLiteral("-"));
    // Without a 'B' the commit goes through. All eight writes happen again, because the refused
    // pass forces a full one.
    Passa(QStringLiteral("LL"));
    EXPECT_EQ(Escritas().size(), 8);
}

// A station that stands still writes nothing; what moved is written alone;
// every position again at the first pass and every ten minutes.
TEST_F(Publicacao, SoAsLetrasQueMudaramEntreAsPassagensCompletas) {
    // 31 placeholders, so the next letter lands at position 32.
    const QString ate32 = QString(31, QLatin1Char('?'));
    const struct {
        const char* Nome;
        int Segundos;  // clock moved before the pass
        QString Status;
        QStringList Escritas;
    } passos[] = {
        {"primeira: completa", 0, QStringLiteral("LA"),
         Canal("L", {"004", "068", "132", "196"}) + Canal("A", {"005", "069", "133", "197"})},
        {"nada mudou", 1, QStringLiteral("LA"), {}},
        {"posição 2 mudou", 1, QStringLiteral("LB"), Canal("B", {"005", "069", "133", "197"})},
        {"letra ignorada no lugar de uma publicada", 1, QStringLiteral("xB"), {}},
        // The database still holds the L.
        {"a letra volta", 1, QStringLiteral("LB"), {}},
        {"texto maior", 1, QStringLiteral("LBP"), Canal("P", {"006", "070", "134", "198"})},
        {"texto menor", 1, QStringLiteral("LB"), {}},
        {"a 599 s da completa", 593, QStringLiteral("LB"), {}},
        {"a 600 s: completa", 1, QStringLiteral("LB"),
         Canal("L", {"004", "068", "132", "196"}) + Canal("B", {"005", "069", "133", "197"})},
        // Past position 32 every letter lands on the empty code; the last
        // one is what stays there.
        {"depois da 32", 1, ate32 + QStringLiteral("LBC"),
         Canal("L", {"035", "099", "163", "227"}) + Canal("C", {"   ", "   ", "   ", "   "})},
        {"muda a 33, a 34 decide", 1, ate32 + QStringLiteral("LAC"), {}},
        {"muda a 34", 1, ate32 + QStringLiteral("LAE"), Canal("E", {"   ", "   ", "   ", "   "})},
        {"relógio volta atrás: completa", -3600, QStringLiteral("L"),
         Canal("L", {"004", "068", "132", "196"})},
    };
    // Clock shifts accumulate: 0, then six 1 s steps, then 593 s, reaching 599 s since the first
    // full pass; one more second reaches 600 and forces a full pass. In the steps past 32,
    // positions 33 and 34 both map to the empty code and only the last letter decides it, so B at
    // 33 is never written. Changing 33 alone writes nothing, and changing 34 writes the new
    // letter.
    for (const auto& passo : passos) {
        SCOPED_TRACE(passo.Nome);
        Executa("DELETE FROM Escritas");
        relogio.Avanca(passo.Segundos);
        Passa(passo.Status);
        EXPECT_EQ(Escritas(), passo.Escritas);
        EXPECT_FALSE(conexao.InTransaction());
    }
    EXPECT_TRUE(log.Erros.isEmpty());
}

// Only full passes repeat unchanged letters. A value another program wrote stays until the
// interval has passed in full.
TEST_F(Publicacao, ValorMudadoPorOutroProgramaVoltaNaPassagemCompleta) {
    Passa(QStringLiteral("L"));
    ExecutaSql(banco, QStringLiteral("UPDATE Bombas SET statusbico = 'B' WHERE CodBico = '068'"));
    relogio.Avanca(TStatusBicos::IntervaloCompletaSegundos - 1);
    Passa(QStringLiteral("L"));
    EXPECT_EQ(
        ValorSql(banco, QStringLiteral("Select statusbico From Bombas Where CodBico = '068'")),
        QStringLiteral("B"));
    relogio.Avanca(1);
    Passa(QStringLiteral("L"));
    EXPECT_EQ(
        ValorSql(banco, QStringLiteral("Select statusbico From Bombas Where CodBico = '068'")),
        QStringLiteral("L"));
}

// Without a change the pass does not reach the database at all: on a closed
// connection any statement would first connect again.
TEST_F(Publicacao, PassagemSemMudancaNaoFalaComOBanco) {
    // The first pass opens the connection. After Close, an unchanged pass must leave it closed.
    Passa(QStringLiteral("LAB"));
    conexao.Close();
    Passa(QStringLiteral("LAB"));
    EXPECT_FALSE(conexao.Connected());
}

// What the database holds may differ from what the last pass left: the next
// pass writes every position again.
TEST_F(Publicacao, DepoisDeFalhaReconexaoOuTransacaoAlheiaAPassagemEhCompleta) {
    // Both letters on all their codes: what a full pass writes for "LA".
    const QStringList tudo =
        Canal("L", {"004", "068", "132", "196"}) + Canal("A", {"005", "069", "133", "197"});
    Executa("CREATE EXCEPTION E_Falha 'falha proposital'");
    const struct {
        const char* Nome;
        std::function<void(TStatusBicos&)> Entre;
    } casos[] = {
        {"falha numa passagem",
         [this](TStatusBicos& s) {
             Executa(
                 "CREATE TRIGGER T_Falha FOR Bombas BEFORE UPDATE AS BEGIN "
                 "IF (NEW.CodConcentrador = '005') THEN EXCEPTION E_Falha; END");
             concentrador.Status = QStringLiteral("LB");
             EXPECT_THROW(s.AtualizaStatusBicos(), EErro);
             Executa("DROP TRIGGER T_Falha");
         }},
        {"erro ao ler o status",
         [this](TStatusBicos& s) {
             concentrador.FalhaStatus = QStringLiteral("sem resposta");
             EXPECT_THROW(s.AtualizaStatusBicos(), EErro);
             concentrador.FalhaStatus.reset();
         }},
        {"nova ligação com o banco",
         [this](TStatusBicos&) {
             conexao.Close();
             conexao.Open();
         }},
        {"passagem dentro da unidade de uma tela, desfeita",
         [this](TStatusBicos& s) {
             TTransacao tela(conexao, TDonoTransacao::Tela);
             concentrador.Status = QStringLiteral("LB");
             s.AtualizaStatusBicos();
         }},
    };
    // Each case starts with a full pass on a fresh publisher, which clears ProximaCompleta. The
    // event in between must set it again, and the next pass with the same "LA" must write
    // everything and clear it once more.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        TStatusBicos status(
            conexao, [this] { return &concentrador; }, log, &relogio);
        concentrador.Status = QStringLiteral("LA");
        status.AtualizaStatusBicos();
        EXPECT_FALSE(status.ProximaCompleta());
        c.Entre(status);
        EXPECT_TRUE(status.ProximaCompleta());
        Executa("DELETE FROM Escritas");
        concentrador.Status = QStringLiteral("LA");
        status.AtualizaStatusBicos();
        EXPECT_EQ(Escritas(), tudo);
        EXPECT_FALSE(status.ProximaCompleta());
    }
}

TEST_F(Publicacao, TransacaoDeUmaTelaNaoEhConfirmadaPelaPassagem) {
    // A screen's transaction is already open on the shared connection when the pass runs.
    auto tela = std::make_unique<TTransacao>(conexao, TDonoTransacao::Tela);
    Passa(QStringLiteral("L"));
    // The pass leaves the screen's transaction open and commits nothing itself. Dropping the
    // screen's transaction does not commit the pass's writes either.
    EXPECT_TRUE(conexao.InTransaction());
    EXPECT_TRUE(Escritas().isEmpty());
    tela.reset();
    EXPECT_TRUE(Escritas().isEmpty());
}

// The real driver over the simulated library, feeding the publisher instead of the fake
// concentrator.
TEST_F(Publicacao, LetrasDoSimuladorChegamAoBanco) {
    TAmbienteSimulador sim;
    TCompanyTec companytec(TAmbienteSimulador::DiretorioPrograma());
    companytec.PCarregaDllConcentrador();
    sim.Simconc({QStringLiteral("status"), QStringLiteral("4"), QStringLiteral("5"),
                 QStringLiteral("7"), QStringLiteral("1")});
    TStatusBicos doSimulador(
        conexao, [&] { return &companytec; }, log);
    doSimulador.AtualizaStatusBicos();
    // 7 is no status: "P" stands at position 3 and the 44 bytes of 0 ("L")
    // after it make 47 letters.
    const QStringList escritas = Escritas();
    // 47 letters: positions 1 to 32 write four codes each, and positions 33 to 47 write 15 × 4
    // times to the empty code.
    ASSERT_EQ(escritas.size(), 32 * 4 + 15 * 4);
    EXPECT_EQ(escritas.mid(0, 12), Canal("A", {"004", "068", "132", "196"}) +
                                       Canal("B", {"005", "069", "133", "197"}) +
                                       Canal("P", {"006", "070", "134", "198"}));
    // Position 4 reads 'L' from a zero byte, and its first code is "007".
    EXPECT_EQ(escritas[12], QStringLiteral("007L"));
}

}  // namespace
