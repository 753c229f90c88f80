// Filing the readings under a shift in MvEncerrantes, and the numbers of a
// reading as the screen keeps them, against a throwaway database.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "BancoTeste.h"
#include "FormatSettingsTemporario.h"
#include "base/FormatSettings.h"
#include "data/Conexao.h"
#include "data/Transacao.h"
#include "screens/LeituraEncerrante.h"
#include "tests/ImpressaoQt.h"

namespace {

class GravacaoEncerrantes : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        m_banco = CriaBancoTeste(m_pasta.path());
        ConfiguraConexaoTeste(m_conexao, m_banco);
        m_conexao.Open();
    }
    QString Valor(const QString& sql) { return ValorSql(m_banco, sql); }
    static TLinhaEncerrante Linha(const QString& bico, double inicial, double final) {
        TLinhaEncerrante l;
        l.CodBico = bico;
        l.Inicial = ComoMostrado(inicial);
        l.DefineFinal(final);
        return l;
    }

    const TFormatSettingsTemporario m_virgula{TFormatSettings()};
    QTemporaryDir m_pasta;
    QString m_banco;
    TConexao m_conexao;
    const QDateTime m_agora{QDate(2024, 5, 6), QTime(7, 8, 9)};
};

// A new row the first time, the same row from then on, in the unit of work
// open on the connection.
TEST_F(GravacaoEncerrantes, AcrescentaOuAtualizaALinhaDoBicoNoTurno) {
    TGravacaoEncerrantes grava(m_conexao);
    IniciaTransacao(m_conexao);
    grava.Grava(QStringLiteral("000001"), Linha(QStringLiteral("01"), 100, 123.5), m_agora);
    grava.Grava(QStringLiteral("000001"), Linha(QStringLiteral("01"), 100, 130.25), m_agora);
    EXPECT_EQ(Valor(QStringLiteral("Select Count(*) From MvEncerrantes")), QStringLiteral("0"))
        << "not yet committed";
    ConfirmaTransacao(m_conexao);
    EXPECT_EQ(Valor(QStringLiteral("Select Count(*) From MvEncerrantes")), QStringLiteral("1"));
    EXPECT_EQ(Valor(QStringLiteral("Select EncerranteFim * 1000 From MvEncerrantes")),
              QStringLiteral("130250.0000000000"));
    EXPECT_EQ(Valor(QStringLiteral("Select Saida * 1000 From MvEncerrantes")),
              QStringLiteral("30250.00000000000"));
    EXPECT_EQ(Valor(QStringLiteral("Select DataLeitura From MvEncerrantes")),
              QStringLiteral("06-MAY-2024 7:08:09.0000"));
    EXPECT_EQ(Valor(QStringLiteral("Select HoraLeitura || CodEmpresa || CodTurno From "
                                   "MvEncerrantes")),
              QStringLiteral("07:08:0900000001"));

    // Another shift, another row.
    grava.Grava(QStringLiteral("000002"), Linha(QStringLiteral("01"), 130.25, 131), m_agora);
    EXPECT_EQ(Valor(QStringLiteral("Select Count(*) From MvEncerrantes")), QStringLiteral("2"));
}

// The table has no key: of two rows of the same nozzle and shift, as a
// station's database may hold, only the first is the nozzle's.
TEST_F(GravacaoEncerrantes, DuasLinhasIguaisSoUmaAtualizada) {
    ExecutaSql(m_banco,
               QStringLiteral("INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, CodBico, "
                              "EncerranteFim) VALUES ('00', '000001', '01', 100);"
                              "INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, CodBico, "
                              "EncerranteFim) VALUES ('00', '000001', '01', 100); COMMIT;"));
    TGravacaoEncerrantes grava(m_conexao);
    grava.Grava(QStringLiteral("000001"), Linha(QStringLiteral("01"), 100, 123.456), m_agora);
    EXPECT_EQ(Valor(QStringLiteral("Select Count(*) From MvEncerrantes Where EncerranteFim = "
                                   "123.456")),
              QStringLiteral("1"));
    EXPECT_EQ(Valor(QStringLiteral("Select Count(*) From MvEncerrantes Where EncerranteFim = 100")),
              QStringLiteral("1"));
}

// What the grid shows is what the row keeps: three decimals, the output
// from the shown numbers.
TEST(LinhaEncerrante, NumerosComoAGradeMostra) {
    const TFormatSettingsTemporario virgula{TFormatSettings()};
    const struct {
        double Inicial, Leitura, Final, Saida;
    } casos[] = {
        {100, 123.5, 123.5, 23.5},
        {100.0004, 123.4567, 123.457, 23.457},
        {1000, 0, 0, -1000},
    };
    for (const auto& c : casos) {
        TLinhaEncerrante l;
        l.Inicial = ComoMostrado(c.Inicial);
        l.DefineFinal(c.Leitura);
        EXPECT_DOUBLE_EQ(l.Final, c.Final) << c.Leitura;
        EXPECT_DOUBLE_EQ(l.Saida, c.Saida) << c.Leitura;
    }
}

}  // namespace
