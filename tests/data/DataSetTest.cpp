/*
 * Checks TQuery against a freshly created station database. Values are bound by name, statements
 * run through ExecSQL or are opened as result sets, and fields are read back by name or by
 * position in several types. Many checks read the same rows again through Valor, a separate client
 * path. A fault that writes and reads in the same wrong way therefore cannot pass unnoticed. Other
 * tests cover parameter scanning, NULL reads, the single-byte text charset, the server's error
 * texts, rollback of a failed autocommit and scaled NUMERIC columns.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "../ImpressaoQt.h"
#include "BancoFixture.h"
#include "BancoTeste.h"
#include "FormatSettingsTemporario.h"
#include "base/Erro.h"
#include "base/FormatSettings.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/ErroBanco.h"

namespace {

class DataSetTest : public TBancoFixture {
  protected:
    // CriaBanco has to run before Open so there is a database to attach to. m_q is bound once
    // here, and every test then reuses it.
    void SetUp() override {
        CriaBanco();
        m_con.Open();
        m_q.SetConnection(&m_con);
    }

    // Each test's statements run on this one query. SetSQL swaps its text, closes it and forgets
    // bound values, so the same object serves every step.
    TQuery m_q;
};

// Columns are written qualified by table and parameters with a leading colon. InsereAbastecimento
// binds all nine of them.
const char* const kInsereAbastecimento =
    "INSERT into mvabast(mvabast.Data, mvabast.Hora, mvabast.CodBico, mvabast.Combustivel,"
    " mvabast.Litragem, mvabast.Valor, mvabast.CodFid, mvabast.Emitido, mvabast.Id)"
    " Values(:PData, :PHora, :PCodBico, :PCombustivel, :PLitragem, :PValor, :PCodFid,"
    " :PEmitido, :PId)";

// Inserts one mvabast row with fixed pump, fuel, volume, price and Id; only the date, time and
// emitted flag change. An ASSERT inside a void helper returns only from the helper. A failed
// insert is reported, but the calling test goes on.
void InsereAbastecimento(TQuery& q, const QDate& data, const char* hora, const char* emitido) {
    q.SetSQL(Texto(kInsereAbastecimento));
    q.ParamDate(Texto("PData"), data);
    q.ParamText(Texto("PHora"), Texto(hora));
    q.ParamText(Texto("PCodBico"), Texto("01"));
    q.ParamText(Texto("PCombustivel"), Texto("GASOLINA"));
    q.ParamDouble(Texto("PLitragem"), 20.5);
    q.ParamDouble(Texto("PValor"), 120.93);
    // CodFid is stored as NULL, which the first test reads back as <null>.
    q.ParamNull(Texto("PCodFid"));
    q.ParamText(Texto("PEmitido"), Texto(emitido));
    // Every row gets the same Id. Tests that insert several rows pass only because Id is not a
    // unique key of mvabast.
    q.ParamInteger(Texto("PId"), 9999);
    ASSERT_EQ(q.ExecSQL(), 1);
}

// One row is written with each parameter type. The date comes back from the raw client as
// DD-MON-YYYY. Through TQuery it comes back as a QDate, a midnight QDateTime, dd/MM/yyyy text and
// a whole number.
TEST_F(DataSetTest, ParametrosDeCadaTipoGravamEVoltamIguais) {
    InsereAbastecimento(m_q, QDate(2024, 12, 25), "10:11:12", "N");
    // Read back over the raw client, independently of the layer.
    EXPECT_EQ(Valor("Select Data From MvAbast"), Texto("25-DEC-2024"));
    EXPECT_EQ(Valor("Select Hora From MvAbast"), Texto("10:11:12"));
    // Multiplying by 1000 turns 20.5 into 20500, so no fraction is compared as text.
    EXPECT_EQ(Valor("Select Litragem * 1000 From MvAbast"), Texto("20500.00000000000"));
    EXPECT_EQ(Valor("Select Id From MvAbast"), Texto("9999"));
    EXPECT_EQ(Valor("Select CodFid From MvAbast"), Texto("<null>"));

    m_q.SetSQL(Texto("Select * From MvAbast"));
    m_q.Open();
    ASSERT_EQ(m_q.RecordCount(), 1);
    EXPECT_EQ(m_q.AsDate(Texto("data")), QDate(2024, 12, 25));
    EXPECT_EQ(m_q.AsDateTime(Texto("DATA")), QDateTime(QDate(2024, 12, 25), QTime(0, 0)));
    // A day is kept without its midnight: every other reading is as before.
    EXPECT_EQ(m_q.AsString(Texto("Data")), Texto("25/12/2024"));
    // AsFloat and AsInteger agree because the stored day has no time part.
    EXPECT_DOUBLE_EQ(m_q.AsFloat(Texto("Data")), 45651);
    EXPECT_EQ(m_q.AsInteger(Texto("Data")), 45651);
    EXPECT_DOUBLE_EQ(m_q.AsFloat(Texto("Litragem")), 20.5);
    EXPECT_DOUBLE_EQ(m_q.AsFloat(Texto("Valor")), 120.93);
    EXPECT_EQ(m_q.AsInteger(Texto("Id")), 9999);
    EXPECT_EQ(m_q.AsString(Texto("Id")), Texto("9999"));
    EXPECT_EQ(m_q.AsString(Texto("CodBico")), Texto("01"));
}

// A date-time with milliseconds survives the round trip, since the full QDateTime compares equal.
// The raw client shows the seconds with four decimals: 120 ms appears as .1200. AsString drops the
// fraction.
TEST_F(DataSetTest, DataHoraComHoraDoDiaGravaEVolta) {
    const QDateTime momento(QDate(2024, 3, 1), QTime(23, 59, 58, 120));
    m_q.SetSQL(
        Texto("Insert Into MvEncerrantes (CodEmpresa, CodTurno, CodBico, DataLeitura)"
              " Values ('00', '1', '01', :PDataLeitura)"));
    m_q.ParamDateTime(Texto("PDataLeitura"), momento);
    ASSERT_EQ(m_q.ExecSQL(), 1);
    m_q.SetSQL(Texto("Select DataLeitura From MvEncerrantes"));
    m_q.Open();
    EXPECT_EQ(m_q.AsDateTime(Texto("DataLeitura")), momento);
    EXPECT_EQ(Valor("Select DataLeitura From MvEncerrantes"), Texto("01-MAR-2024 23:59:58.1200"));
    EXPECT_EQ(m_q.AsDate(Texto("DataLeitura")), momento.date());
    EXPECT_EQ(m_q.AsString(Texto("DataLeitura")), Texto("01/03/2024 23:59:58"));
}

// The date is bound as dd.mm.yyyy text, and the server compares it with the DATE column. Each
// later case changes only the date or only the time, so only the first case finds the row.
TEST_F(DataSetTest, DataComoTextoDdMmAaaaComparaComDate) {
    InsereAbastecimento(m_q, QDate(2024, 12, 25), "10:11:12", "N");
    struct Caso {
        const char* data;
        const char* hora;
        int linhas;
    } casos[] = {
        {"25.12.2024", "10:11:12", 1},
        {"24.12.2024", "10:11:12", 0},
        {"25.12.2024", "10:11:13", 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.data);
        m_q.SetSQL(
            Texto("Select * From MvAbast      Where Data    = :PData    And   Hora    = "
                  ":PHora    And   CodBico = :PCodBico"));
        m_q.ParamText(Texto("PData"), Texto(caso.data));
        m_q.ParamText(Texto("PHora"), Texto(caso.hora));
        m_q.ParamText(Texto("PCodBico"), Texto("01"));
        m_q.Open();
        EXPECT_EQ(m_q.RecordCount(), caso.linhas);
        // IsEmpty must agree with RecordCount for both zero and one rows.
        EXPECT_EQ(m_q.IsEmpty(), caso.linhas == 0);
    }
}

// In dialect 1, "S" in double quotes is a string constant, not a column name. Of the rows 10th S,
// 10th N, 11th S and 12th S, only 10th S and 11th S are on or before 11 January with S, so two are
// deleted.
TEST_F(DataSetTest, ConstanteEntreAspasDuplasEmDialeto1ETexto) {
    InsereAbastecimento(m_q, QDate(2024, 1, 10), "08:00:00", "S");
    InsereAbastecimento(m_q, QDate(2024, 1, 10), "08:00:01", "N");
    InsereAbastecimento(m_q, QDate(2024, 1, 11), "08:00:00", "S");
    InsereAbastecimento(m_q, QDate(2024, 1, 12), "08:00:00", "S");
    m_q.SetSQL(Texto("Delete From mvabast   Where data <= :PData   and emitido = \"S\"  "));
    m_q.ParamText(Texto("PData"), Texto("11.01.2024"));
    EXPECT_EQ(m_q.ExecSQL(), 2);
    EXPECT_EQ(Valor("Select Count(*) From MvAbast"), Texto("2"));
    // A second run finds nothing left. ExecSQL reports zero rows instead of failing.
    EXPECT_EQ(m_q.ExecSQL(), 0);
}

// One name appears three times in different letter case. A single ParamText call, in yet another
// case, fills all three places, so the description becomes X1-X1.
TEST_F(DataSetTest, MesmoNomeEmVariosLugaresESemCaixa) {
    m_q.SetSQL(
        Texto("Insert Into Produto (CodProd, Descricao) Values (:PCod, :pcod || '-' || :PCOD)"));
    m_q.ParamText(Texto("pCod"), Texto("X1"));
    ASSERT_EQ(m_q.ExecSQL(), 1);
    EXPECT_EQ(Valor("Select Descricao From Produto Where CodProd = 'X1'"), Texto("X1-X1"));
}

// Colons inside single-quoted text, double-quoted names, block comments and line comments must not
// start parameters. Binding PNao or PComentario therefore throws. If :PTambemNao or :PLinha were
// taken for parameters, Open would fail for lack of a value, as the next test shows.
TEST_F(DataSetTest, DoisPontosDentroDeTextoOuComentarioNaoEParametro) {
    m_q.SetSQL(
        Texto("Select ':PNao' As A, \"x:PTambemNao\" As B /* :PComentario */ From "
              "Rdb$Database Where 1 = :PSim -- :PLinha\n"));
    EXPECT_THROW(m_q.ParamText(Texto("PNao"), Texto("1")), EErroBanco);
    EXPECT_THROW(m_q.ParamText(Texto("PComentario"), Texto("1")), EErroBanco);
    m_q.ParamInteger(Texto("PSim"), 1);
    m_q.Open();
    ASSERT_EQ(m_q.RecordCount(), 1);
    EXPECT_EQ(m_q.AsString(Texto("A")), Texto(":PNao"));
    EXPECT_EQ(m_q.AsString(Texto("B")), Texto("x:PTambemNao"));
}

// Open throws while a parameter has no value. After new text is set, the query is inactive and the
// old value is gone, even though the name is the same.
TEST_F(DataSetTest, ParametroSemValorFalhaETrocarOTextoEsqueceOsValores) {
    m_q.SetSQL(Texto("Select * From Bombas Where CodBico = :PCodBico"));
    EXPECT_THROW(m_q.Open(), EErroBanco);
    m_q.ParamText(Texto("PCodBico"), Texto("01"));
    m_q.Open();
    EXPECT_EQ(m_q.RecordCount(), 1);
    m_q.SetSQL(Texto("Select * From Bombas Where CodBico = :PCodBico Order By CodBico"));
    EXPECT_FALSE(m_q.Active());
    EXPECT_THROW(m_q.Open(), EErroBanco);
}

// CodConcentrador is CHAR, so it reads back padded as '7  '. Descricao is VARCHAR and keeps
// exactly the two trailing blanks it was given.
TEST_F(DataSetTest, CharGuardaBrancosAFinalEVarcharNao) {
    m_q.SetSQL(Texto(
        "Update Bombas Set CodConcentrador = :PCod, Descricao = :PDesc Where CodBico = '04'"));
    m_q.ParamText(Texto("PCod"), Texto("7"));
    m_q.ParamText(Texto("PDesc"), Texto("abc  "));
    ASSERT_EQ(m_q.ExecSQL(), 1);
    m_q.SetSQL(
        Texto("Select CodConcentrador, Descricao From Bombas Where CodConcentrador = :PCod"));
    m_q.ParamText(Texto("PCod"), Texto("7"));  // CHAR comparison ignores the padding
    m_q.Open();
    ASSERT_EQ(m_q.RecordCount(), 1);
    EXPECT_EQ(m_q.AsString(Texto("CodConcentrador")), Texto("7  "));
    EXPECT_EQ(m_q.AsString(Texto("Descricao")), Texto("abc  "));
}

// NULL reads as an empty string, zero or an invalid QDate instead of throwing. Only IsNull tells
// NULL apart from a stored empty string or zero.
TEST_F(DataSetTest, NuloLeComoVazioOuZero) {
    m_q.SetSQL(
        Texto("Select CodConcentrador, statusbico, PrecoVenda From Bombas Where CodBico = '04'"));
    m_q.Open();
    ASSERT_EQ(m_q.RecordCount(), 1);
    EXPECT_TRUE(m_q.IsNull(Texto("CodConcentrador")));
    EXPECT_EQ(m_q.AsString(Texto("CodConcentrador")), QString());
    EXPECT_EQ(m_q.AsInteger(Texto("CodConcentrador")), 0);
    EXPECT_FALSE(m_q.IsNull(Texto("PrecoVenda")));

    // Casts from Rdb$Database give one row of NULLs of double, date and integer type without
    // touching station tables.
    m_q.SetSQL(
        Texto("Select Cast(Null As Double Precision) As N, Cast(Null As Date) As D,"
              " Cast(Null As Integer) As I From Rdb$Database"));
    m_q.Open();
    EXPECT_EQ(m_q.AsFloat(Texto("N")), 0.0);
    EXPECT_EQ(m_q.AsInteger(Texto("I")), 0);
    EXPECT_EQ(m_q.AsString(Texto("D")), QString());
    EXPECT_FALSE(m_q.AsDate(Texto("D")).isValid());
}

// Text bound through TQuery must be stored as single bytes in the database's charset and converted
// back on reading.
TEST_F(DataSetTest, TextoVaiEVoltaEmWindows1252) {
    m_q.SetSQL(Texto("Update Produto Set Descricao = :PDescricao Where CodProd = '001'"));
    m_q.ParamText(Texto("PDescricao"), Texto("Informação"));
    ASSERT_EQ(m_q.ExecSQL(), 1);
    // One byte a character: 'ç' is 0xE7 and 'ã' 0xE3 in Windows-1252.
    EXPECT_EQ(Valor("Select Octet_Length(Descricao) From Produto Where CodProd = '001'"),
              Texto("10"));
    EXPECT_EQ(Valor("Select Ascii_Val(Substring(Descricao From 8 For 1)) From Produto Where "
                    "CodProd = '001'"),
              Texto("231"));
    EXPECT_EQ(Valor("Select Ascii_Val(Substring(Descricao From 9 For 1)) From Produto Where "
                    "CodProd = '001'"),
              Texto("227"));

    // The other way: bytes written by someone else, and a literal in the text.
    ExecutaSql(m_banco,
               Texto("Update Bombas Set Descricao = 'Opera' || Ascii_Char(231) || Ascii_Char(227) "
                     "|| 'o', CodConcentrador = 'Ã' Where CodBico = '02'"));
    // This reads bytes written by the raw client, and also a non-ASCII constant inside the SQL
    // text itself. That constant must be converted on the way to the server as well.
    m_q.SetSQL(
        Texto("Select Descricao, CodConcentrador, 'Ação' As L From Bombas Where CodBico = '02'"));
    m_q.Open();
    EXPECT_EQ(m_q.AsString(Texto("Descricao")), Texto("Operação"));
    // CHAR padding again: the single character Ã followed by two blanks.
    EXPECT_EQ(m_q.AsString(Texto("CodConcentrador")), Texto("Ã  "));
    EXPECT_EQ(m_q.AsString(Texto("L")), Texto("Ação"));
}

// FieldNames lists names upper-case, as the server reports them, but lookups by name ignore case.
// An unknown name throws rather than reading as NULL.
TEST_F(DataSetTest, CamposPorNomeSemCaixaENavegacao) {
    m_q.SetSQL(Texto(
        "Select CodBico, Descricao, CodConcentrador, EncerranteIni From Bombas Order By CodBico"));
    m_q.Open();
    EXPECT_EQ(m_q.FieldNames(), QStringList({Texto("CODBICO"), Texto("DESCRICAO"),
                                             Texto("CODCONCENTRADOR"), Texto("ENCERRANTEINI")}));
    EXPECT_TRUE(m_q.FieldExists(Texto("codbico")));
    EXPECT_FALSE(m_q.FieldExists(Texto("Nada")));
    EXPECT_THROW(m_q.AsString(Texto("Nada")), EErroBanco);
    QStringList bicos;
    // First, Eof and Next walk every row once, in the Order By sequence. RecordCount then matches
    // the four rows visited.
    for (m_q.First(); !m_q.Eof(); m_q.Next()) {
        bicos << m_q.AsString(Texto("codBICO"));
    }
    EXPECT_EQ(bicos, QStringList({Texto("01"), Texto("02"), Texto("03"), Texto("04")}));
    EXPECT_EQ(m_q.RecordCount(), 4);

    // By position, found once by name: the same values.
    const int codigo = m_q.FieldIndex(Texto("codbico"));
    const int encerrante = m_q.FieldIndex(Texto("EncerranteIni"));
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(encerrante, 3);
    QStringList porPosicao;
    for (m_q.First(); !m_q.Eof(); m_q.Next()) {
        porPosicao << m_q.AsString(codigo);
        // Reading by index and reading by name must agree on every row, including on NULL.
        EXPECT_EQ(m_q.AsFloat(encerrante), m_q.AsFloat(Texto("EncerranteIni")));
        EXPECT_EQ(m_q.IsNull(encerrante), m_q.IsNull(Texto("EncerranteIni")));
    }
    EXPECT_EQ(porPosicao, bicos);
    EXPECT_THROW(m_q.FieldIndex(Texto("Nada")), EErroBanco);
    // Indexes outside 0..3 throw instead of reading past the four fields.
    for (const int fora : {-1, 4})
        EXPECT_THROW(m_q.AsString(fora), EErroBanco) << fora;
    m_q.First();
    EXPECT_FALSE(m_q.Eof());
    EXPECT_EQ(m_q.AsString(Texto("CodBico")), Texto("01"));
    // After Close, every field access throws, whether by name, by index or through FieldIndex. An
    // index saved earlier is therefore useless once the query closes.
    m_q.Close();
    EXPECT_THROW(m_q.AsString(Texto("CodBico")), EErroBanco);
    EXPECT_THROW(m_q.AsString(codigo), EErroBanco);
    EXPECT_THROW(m_q.FieldIndex(Texto("CodBico")), EErroBanco);
}

// Both selected columns are named Descricao. The plain name keeps the first one, and the second
// becomes Descricao_1, so both stay reachable by name.
TEST_F(DataSetTest, NomeRepetidoNumaJuncaoGanhaSufixo) {
    m_q.SetSQL(
        Texto("Select Bombas.Descricao, Produto.Descricao From Bombas"
              " Join Tanques On Tanques.CodTanque = Bombas.CodTanque"
              " Join Produto On Produto.CodProd = Tanques.CodProd Where CodBico = '01'"));
    m_q.Open();
    EXPECT_EQ(m_q.AsString(Texto("Descricao")), Texto("BICO 01 GASOLINA"));
    EXPECT_EQ(m_q.AsString(Texto("Descricao_1")), Texto("GASOLINA COMUM"));
}

// Each statement fails in a different way. Each must raise EErroBanco carrying the server's own
// text, must not be marked as a lost connection, and must leave m_con connected.
TEST_F(DataSetTest, ErroDoBancoTrazOTextoDoFirebird) {
    struct Caso {
        const char* sql;
        const char* trecho;
    } casos[] = {
        {"Select * From NaoExiste", "Table unknown\nNAOEXISTE"},
        {"Select Nada From Bombas", "Column unknown\nNADA"},
        {"Update Bombas Set CodConcentrador = '12345'", "string right truncation"},
        {"Insert Into Bombas (CodBico) Values ('01')", "violation of PRIMARY or UNIQUE KEY"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.sql);
        m_q.SetSQL(Texto(caso.sql));
        try {
            m_q.ExecSQL();
            FAIL() << "must raise";
        } catch (const EErroBanco& e) {
            EXPECT_TRUE(e.Mensagem().contains(Texto(caso.trecho))) << e.Mensagem().toStdString();
            EXPECT_FALSE(e.ConexaoPerdida());
        }
        EXPECT_TRUE(m_con.Connected());
    }
    // A DELETE gives no result set, so Open refuses it.
    m_q.SetSQL(Texto("Delete From MvAbast"));
    EXPECT_THROW(m_q.Open(), EErroBanco) << "a statement without rows cannot be opened";
}

// With no transaction open, the block runs as one autocommitted unit. The duplicate key in its
// second statement undoes the first update, so SequenciaAbast keeps its starting 1 and no
// transaction is left behind.
TEST_F(DataSetTest, ErroNoAutocommitNaoDeixaNadaGravado) {
    m_q.SetSQL(
        Texto("Execute Block As Begin"
              " Update ParaPosto Set SequenciaAbast = 50;"
              " Insert Into Bombas (CodBico) Values ('01');"
              " End"));
    EXPECT_THROW(m_q.ExecSQL(), EErroBanco);
    EXPECT_EQ(Valor("Select SequenciaAbast From ParaPosto"), Texto("1"));
    EXPECT_FALSE(m_con.InTransaction());
}

// The same text runs four times with new values. Code 099 matches no pump, so three rows change in
// total and only A, B and C are stored.
TEST_F(DataSetTest, ExecucoesRepetidasComNovosValores) {
    m_q.SetSQL(
        Texto("UPDATE BOMBAS SET BOMBAS.statusbico = :PStatusBico Where "
              "BOMBAS.codconcentrador = :PCodConcentrador "));
    const char* codigos[] = {"004", "005", "068", "099"};
    const char* status[] = {"A", "B", "C", "D"};
    int afetadas = 0;
    for (int i = 0; i < 4; ++i) {
        m_q.ParamText(Texto("PStatusBico"), Texto(status[i]));
        m_q.ParamText(Texto("PCodConcentrador"), Texto(codigos[i]));
        afetadas += m_q.ExecSQL();
    }
    EXPECT_EQ(afetadas, 3);
    EXPECT_EQ(Valor("Select List(statusbico, '') From (Select statusbico From Bombas Where "
                    "statusbico Is Not Null Order By CodBico)"),
              Texto("ABC"));
}

}  // namespace

namespace {

// Station databases keep prices and totals as scaled integers (NUMERIC of
// precision 9 or less in dialect 1): they must read as the decimal stored.
TEST_F(DataSetTest, NumericEscaladoLeOValorDecimalExato) {
    // The table is made by the raw client for this test only. Column G, with precision 18, lies
    // outside the scaled-integer case above and is checked alongside it.
    ExecutaSql(m_banco, Texto("CREATE TABLE Precos (P NUMERIC(4,2), T NUMERIC(9,3), "
                              "G NUMERIC(18,4)); COMMIT;"));
    struct Caso {
        const char* p;
        const char* t;
        const char* g;
        double esperadoP, esperadoT, esperadoG;
    };
    const Caso casos[] = {
        {"0.35", "1.235", "0.1", 0.35, 1.235, 0.1},
        {"5.99", "123456.789", "12345.6789", 5.99, 123456.789, 12345.6789},
        {"-0.07", "-0.001", "-3.3", -0.07, -0.001, -3.3},
    };
    for (const Caso& c : casos) {
        ExecutaSql(m_banco, Texto("DELETE FROM Precos; INSERT INTO Precos VALUES (%1, %2, %3); "
                                  "COMMIT;")
                                .arg(Texto(c.p), Texto(c.t), Texto(c.g)));
        m_q.Close();
        m_q.SetSQL(Texto("Select P, T, G From Precos"));
        m_q.Open();
        SCOPED_TRACE(c.p);
        // EXPECT_EQ is used rather than a near comparison. The read must give exactly the double
        // nearest the decimal, e.g. 35 scaled by -2 gives the double for 0.35.
        EXPECT_EQ(m_q.AsFloat(Texto("P")), c.esperadoP);
        EXPECT_EQ(m_q.AsFloat(Texto("T")), c.esperadoT);
        EXPECT_EQ(m_q.AsFloat(Texto("G")), c.esperadoG);
    }
}

// These cases must raise at bind time instead of silently binding NULL: an invalid QDate, a day
// that does not exist such as 30 February, and a null QDateTime.
TEST_F(DataSetTest, DataInvalidaNoParametroLevantaEmVezDeNulo) {
    m_q.SetSQL(Texto("Select Count(*) N From MvAbast Where Data = :PData"));
    EXPECT_THROW(m_q.ParamDate(Texto("PData"), QDate()), EErroBanco);
    EXPECT_THROW(m_q.ParamDate(Texto("PData"), QDate(2024, 2, 30)), EErroBanco);
    EXPECT_THROW(m_q.ParamDateTime(Texto("PData"), QDateTime()), EErroBanco);
    m_q.ParamNull(Texto("PData"));  // NULL only when asked for
    m_q.Open();
    // Comparing with NULL matches no row, so the count is 0.
    EXPECT_EQ(m_q.AsInteger(Texto("N")), 0);
}

}  // namespace
