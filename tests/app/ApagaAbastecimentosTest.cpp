/*
 * Tests the removal of old fuelings against a throwaway database. Each test builds a fresh
 * database in a temporary folder and inserts MvAbast rows by direct SQL. It then runs
 * ApagaAbastecimentosAntigos with a fixed clock, scripted dialogs and a fake log, and checks which
 * rows remain and what was shown or logged. The fixture opens the program's connection before any
 * test body runs, and every insert commits on its own so that connection sees the row.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "Falsos.h"
#include "LogFalso.h"
#include "RelogioFixo.h"
#include "base/Dialogos.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "capture/ApagaAbastecimentos.h"
#include "data/Conexao.h"
#include "tests/ImpressaoQt.h"

namespace {

class Limpeza : public ::testing::Test {
  protected:
    Limpeza() {
        GaranteAplicacaoCore();
        banco = CriaBancoTeste(pasta.path());
        ConfiguraConexaoTeste(conexao, banco);
        conexao.Open();
    }
    // The date is written as dd.MM.yyyy. A null emitido becomes SQL NULL and anything else is
    // quoted, so a null pointer and an empty string reach the table as different values.
    void Insere(const char* bico, const QDate& data, const char* emitido) {
        ExecutaSql(banco, QStringLiteral("INSERT INTO MvAbast (Data, Hora, CodBico, Emitido) "
                                         "VALUES ('%1', '10:00:00', '%2', %3); COMMIT;")
                              .arg(data.toString(QStringLiteral("dd.MM.yyyy")), QLatin1String(bico),
                                   emitido ? QStringLiteral("'%1'").arg(QLatin1String(emitido))
                                           : QStringLiteral("NULL")));
    }
    bool Existe(const char* bico) {
        return ValorSql(banco, QStringLiteral("SELECT COUNT(*) FROM MvAbast WHERE CodBico = '%1'")
                                   .arg(QLatin1String(bico))) != QStringLiteral("0");
    }

    QTemporaryDir pasta;
    QString banco;
    TConexao conexao;
    // Today is 2024-12-25 here, so 30 days back is 2024-11-25.
    TRelogioFixo relogio{QDateTime(QDate(2024, 12, 25), QTime(14, 35, 0))};
    TDialogosRoteiro dialogos;
    TLogFalso log;
};

// The expectations say only an uppercase S at 30 or more days back is removed: 001 (30 days) and
// 003 (31) go, and 002 (29) stays. A lowercase s, N, NULL or empty value stays even a year old.
TEST_F(Limpeza, ApagaEmitidosDeTrintaDiasOuMaisEMantemORestante) {
    const QDate hoje = relogio.Hoje();
    struct {
        const char* Bico;
        int DiasAtras;
        const char* Emitido;
        bool Fica;
    } linhas[] = {
        {"001", 30, "S", false}, {"002", 29, "S", true},  {"003", 31, "S", false},
        {"004", 365, "N", true}, {"005", 365, "s", true}, {"006", 365, nullptr, true},
        {"007", 365, "", true},  {"008", 0, "S", true},
    };
    for (const auto& l : linhas)
        Insere(l.Bico, hoje.addDays(-l.DiasAtras), l.Emitido);

    ApagaAbastecimentosAntigos(conexao, relogio, dialogos, log);

    for (const auto& l : linhas)
        EXPECT_EQ(Existe(l.Bico), l.Fica) << l.Bico;
    EXPECT_TRUE(dialogos.Caixas.empty());
    EXPECT_TRUE(log.Erros.isEmpty());
    EXPECT_FALSE(conexao.InTransaction());
}

// 30 days before 2024-03-30 is 2024-02-29 in this leap year, so 001 sits exactly at the cut and
// goes, while 002 on 2024-03-01 is only 29 days back and stays.
TEST_F(Limpeza, CorteAtravessaOFimDoMes) {
    relogio.Define(QDateTime(QDate(2024, 3, 30), QTime(8, 0, 0)));
    Insere("001", QDate(2024, 2, 29), "S");
    Insere("002", QDate(2024, 3, 1), "S");
    ApagaAbastecimentosAntigos(conexao, relogio, dialogos, log);
    EXPECT_FALSE(Existe("001"));
    EXPECT_TRUE(Existe("002"));
}

// Dropping the table makes the delete fail. The call must not throw, must show one OK information
// box, and must log the same reason text as the box but under a different prefix.
TEST_F(Limpeza, ErroDoBancoDaUmAvisoUmaLinhaDeLogERetorna) {
    ExecutaSql(banco, QStringLiteral("DROP TABLE MvAbast; COMMIT;"));
    EXPECT_NO_THROW(ApagaAbastecimentosAntigos(conexao, relogio, dialogos, log));
    ASSERT_EQ(dialogos.Caixas.size(), 1u);
    EXPECT_EQ(dialogos.Caixas[0].Tipo, TTipoMensagem::Informacao);
    EXPECT_EQ(dialogos.Caixas[0].Botoes, TBotoes::Ok);
    const QString prefixo = QStringLiteral("Erro ao tentar apagar os abastecimentos antigos. ");
    ASSERT_TRUE(dialogos.Caixas[0].Texto.startsWith(prefixo));
    const QString motivo = dialogos.Caixas[0].Texto.mid(prefixo.size());
    EXPECT_TRUE(motivo.contains(QStringLiteral("MVABAST"), Qt::CaseInsensitive))
        << motivo.toStdString();
    EXPECT_EQ(log.Erros,
              QStringList{QStringLiteral("Erro ao apagar os abastecimentos antigos. ") + motivo});
}

}  // namespace
