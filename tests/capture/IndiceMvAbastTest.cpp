// The start-up check for an index on MvAbast that serves the program's
// queries, against the system tables of a real database, and the plans
// Firebird chooses for those queries with and without it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BancoTeste.h"
#include "EstacaoTeste.h"
#include "capture/ContinuidadeAbastecimentos.h"
#include "capture/GravaAbastecimento.h"
#include "capture/IndiceMvAbast.h"
#include "capture/ProcessaAbastecimento.h"
#include "data/Conexao.h"
#include "tests/ImpressaoQt.h"

namespace {

// The schema's own indexes on MvAbast go first: each case brings its own.
const QString kSemIndices =
    QStringLiteral("DROP INDEX IX_MvAbast_Slot; DROP INDEX IX_MvAbast_Emitido; COMMIT;");

// Each test gets a new database in its own temporary folder, with MvAbast's schema indexes already
// dropped, so an index exists only when a test creates it.
class IndiceMvAbast : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        banco = CriaBancoTeste(pasta.path());
        // The indexes are dropped through the database path, before the connection is configured,
        // so the connection never sees them.
        ExecutaSql(banco, kSemIndices);
        ConfiguraConexaoTeste(conexao, banco);
    }
    QTemporaryDir pasta;
    QString banco;
    TConexao conexao;
};

// Each case adds one index or constraint, checks TemIndiceMvAbast on a freshly opened connection,
// then undoes it, so no case sees another's index. Only an active index on MvAbast whose first
// column is Data counts, whatever its direction, extra columns or whether it comes from a unique
// constraint.
TEST_F(IndiceMvAbast, SoServeIndiceAtivoQueComecaPorData) {
    struct Caso {
        const char* Nome;
        QString Cria;
        QString Desfaz;
        bool Serve;
    };
    // Undo step shared by every case whose index is named IX_T.
    const QString desfaz = QStringLiteral("DROP INDEX IX_T;");
    const Caso casos[] = {
        {"nenhum", QString(), QString(), false},
        {"o recomendado", SqlCriaIndiceMvAbast(),
         QStringLiteral("DROP INDEX IX_MVABAST_DATA_HORA_BICO;"), true},
        {"só Data, decrescente", QStringLiteral("CREATE DESCENDING INDEX IX_T ON MvAbast (Data)"),
         desfaz, true},
        {"Data à frente de outras",
         QStringLiteral("CREATE INDEX IX_T ON MvAbast (Data, CodBico, Id)"), desfaz, true},
        {"chave única",
         QStringLiteral("ALTER TABLE MvAbast ADD CONSTRAINT UQ_T UNIQUE (Data, Hora, CodBico)"),
         QStringLiteral("ALTER TABLE MvAbast DROP CONSTRAINT UQ_T;"), true},
        {"Data atrás de outra",
         QStringLiteral("CREATE INDEX IX_T ON MvAbast (CodBico, Data, Hora)"), desfaz, false},
        {"Emitido e Data", QStringLiteral("CREATE INDEX IX_T ON MvAbast (Emitido, Data)"), desfaz,
         false},
        {"inativo",
         QStringLiteral("CREATE INDEX IX_T ON MvAbast (Data, Hora, CodBico); COMMIT; "
                        "ALTER INDEX IX_T INACTIVE"),
         desfaz, false},
        {"de expressão", QStringLiteral("CREATE INDEX IX_T ON MvAbast COMPUTED BY (Data)"), desfaz,
         false},
        {"Data de outra tabela",
         QStringLiteral("CREATE TABLE MvAbastAntigo (Data DATE); COMMIT; "
                        "CREATE INDEX IX_T ON MvAbastAntigo (Data)"),
         QStringLiteral("DROP INDEX IX_T; DROP TABLE MvAbastAntigo;"), false},
    };
    for (const Caso& caso : casos) {
        // Names the case in any failure message from this pass of the loop.
        SCOPED_TRACE(caso.Nome);
        // The "nenhum" case creates nothing and checks the bare table. Cria gets "; COMMIT;"
        // because it has no closing semicolon, while Desfaz already ends with one and only needs "
        // COMMIT;".
        if (!caso.Cria.isEmpty())
            ExecutaSql(banco, caso.Cria + QStringLiteral("; COMMIT;"));
        // The connection is open only for the check, so it stays closed while ExecutaSql changes
        // the schema.
        conexao.Open();
        EXPECT_EQ(TemIndiceMvAbast(conexao), caso.Serve);
        conexao.Close();
        if (!caso.Desfaz.isEmpty())
            ExecutaSql(banco, caso.Desfaz + QStringLiteral(" COMMIT;"));
    }
}

// A missing index gives exactly one error line, and that line ends with the SQL that creates the
// index. Once the index exists, the check logs nothing.
TEST_F(IndiceMvAbast, UmaLinhaNoLogDeErrosQuandoFalta) {
    TLogFalso log;
    conexao.Open();
    ConfereIndiceMvAbast(conexao, log);
    EXPECT_EQ(log.Erros, QStringList{TextoFaltaIndiceMvAbast()});
    EXPECT_TRUE(TextoFaltaIndiceMvAbast().endsWith(SqlCriaIndiceMvAbast()));

    log.Erros.clear();
    conexao.Close();
    // The connection is closed before the index is created and reopened afterwards.
    ExecutaSql(banco, SqlCriaIndiceMvAbast() + QStringLiteral("; COMMIT;"));
    conexao.Open();
    ConfereIndiceMvAbast(conexao, log);
    EXPECT_TRUE(log.Erros.isEmpty()) << log.Erros.join(QLatin1Char('\n')).toStdString();

    // A check that cannot be made says nothing and lets start-up go on.
    conexao.Close();
    // Checking on a closed connection must neither throw nor add an error line.
    EXPECT_NO_THROW(ConfereIndiceMvAbast(conexao, log));
    EXPECT_TRUE(log.Erros.isEmpty());
}

// Each query the program runs on MvAbast reads the whole table without the
// index, and goes through it once it exists.
TEST_F(IndiceMvAbast, ConsultasDoProgramaUsamOIndice) {
    // These are the four program queries that read MvAbast.
    const QString consultas[] = {SqlHorarioOcupado(), SqlAbastecimentoGravado(),
                                 SqlLinhaGravada(), SqlUltimosAbastecimentos()};
    // In a Firebird plan, "MVABAST NATURAL" means the whole table is read with no index.
    for (const QString& sql : consultas)
        EXPECT_TRUE(PlanoSql(banco, sql).contains(QStringLiteral("MVABAST NATURAL")))
            << sql.toStdString();

    ExecutaSql(banco, SqlCriaIndiceMvAbast() + QStringLiteral("; COMMIT;"));
    for (const QString& sql : consultas) {
        const QString plano = PlanoSql(banco, sql);
        // With the index in place, no table in the plan may be read naturally, and the plan must
        // name IX_MVABAST_DATA_HORA_BICO.
        EXPECT_FALSE(plano.contains(QStringLiteral("NATURAL"))) << sql.toStdString() << "\n"
                                                                << plano.toStdString();
        EXPECT_TRUE(plano.contains(QStringLiteral("INDEX (IX_MVABAST_DATA_HORA_BICO)")))
            << sql.toStdString() << "\n"
            << plano.toStdString();
    }
}

}  // namespace
