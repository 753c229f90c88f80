// The decisions behind the price and clock warnings, without a database: what
// counts as another price, how long a replaced price is forgiven, how far
// the concentrator's clock may be off, and how often the error log hears it.
#include <gtest/gtest.h>

#include "FormatSettingsTemporario.h"
#include "LogFalso.h"
#include "RelogioFixo.h"
#include "base/FormatSettings.h"
#include "capture/AlteracoesPreco.h"
#include "capture/ConferenciaPrecoAbastecimento.h"
#include "capture/RelogioConcentrador.h"

namespace {

constexpr qint64 kMinuto = qint64{60} * 1000;

// A fueling of nozzle 01 as the capture tells it, dated as the concentrator
// dated it ("hh:mm" or "hh:mm:ss"); a date that cannot be read stays invalid.
TAbastecimentoGravado GravadoEm(const char* data, const char* hora) {
    TAbastecimentoGravado a;
    a.Bico.CodBico = QStringLiteral("01");
    a.Lido.Data = QString::fromLatin1(data);
    a.Lido.Hora = QString::fromLatin1(hora);
    a.Lido.Dia = QDate::fromString(a.Lido.Data, QStringLiteral("dd/MM/yyyy"));
    a.Hora = QTime::fromString(a.Lido.Hora, a.Lido.Hora.size() == 5 ? QStringLiteral("hh:mm")
                                                                    : QStringLiteral("hh:mm:ss"));
    return a;
}

TEST(ConferenciaPreco, PrecoSuspeitoSoAlemDaTerceiraCasaESemAlteracaoRecente) {
    TCronometroFixo cronometro;
    TAlteracoesPreco alteracoes(cronometro);
    alteracoes.Registra(QStringLiteral("01"), 5.799, 5.899);
    const struct {
        const char* Nome;
        QString Bico;
        double Abastecimento;
        double Venda;
        bool Suspeito;
    } casos[] = {
        {"mesmo preço", QStringLiteral("02"), 5.899, 5.899, false},
        {"quarta casa da bomba", QStringLiteral("02"), 5.8994, 5.899, false},
        {"um milésimo a mais", QStringLiteral("02"), 5.900, 5.899, true},
        {"um milésimo a menos", QStringLiteral("02"), 5.898, 5.899, true},
        {"preço antigo do bico alterado", QStringLiteral("01"), 5.799, 5.899, false},
        {"preço antigo em outro bico", QStringLiteral("02"), 5.799, 5.899, true},
        {"outro preço no bico alterado", QStringLiteral("01"), 5.699, 5.899, true},
        {"bico sem preço de venda", QStringLiteral("02"), 5.899, 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        EXPECT_EQ(PrecoAbastecimentoSuspeito(c.Bico, c.Abastecimento, c.Venda, alteracoes),
                  c.Suspeito);
    }
}

TEST(ConferenciaPreco, PrecoAnteriorPerdoadoPorDezMinutos) {
    TCronometroFixo cronometro;
    TAlteracoesPreco alteracoes(cronometro);
    alteracoes.Registra(QStringLiteral("01"), 5.799, 5.899);
    cronometro.Avanca(5 * kMinuto);
    // A second change keeps the first old price forgiven too.
    alteracoes.Registra(QStringLiteral("01"), 5.899, 5.999);
    // Setting the same price again is no change.
    alteracoes.Registra(QStringLiteral("02"), 3.999, 3.999);
    EXPECT_TRUE(alteracoes.PrecoAnteriorRecente(QStringLiteral("01"), 5.799));
    EXPECT_TRUE(alteracoes.PrecoAnteriorRecente(QStringLiteral("01"), 5.899));
    EXPECT_FALSE(alteracoes.PrecoAnteriorRecente(QStringLiteral("01"), 5.999));
    EXPECT_FALSE(alteracoes.PrecoAnteriorRecente(QStringLiteral("02"), 3.999));

    cronometro.Avanca(5 * kMinuto);
    EXPECT_TRUE(alteracoes.PrecoAnteriorRecente(QStringLiteral("01"), 5.799));
    cronometro.Avanca(1);
    EXPECT_FALSE(alteracoes.PrecoAnteriorRecente(QStringLiteral("01"), 5.799));
    EXPECT_TRUE(alteracoes.PrecoAnteriorRecente(QStringLiteral("01"), 5.899));
    cronometro.Avanca(5 * kMinuto);
    EXPECT_FALSE(alteracoes.PrecoAnteriorRecente(QStringLiteral("01"), 5.899));
}

TEST(ConferenciaPreco, LinhaDoLogComOsDoisPrecos) {
    TFormatSettingsTemporario formato(TFormatSettings{});
    EXPECT_EQ(TextoPrecoDiferente(QStringLiteral("03"), 5.799, 5.899),
              QStringLiteral("Preço do abastecimento diferente do preço de venda do bico 03: "
                             "abastecimento R$ 5,799, cadastro R$ 5,899"));
}

// Two nozzles selling at a stale price take turns, as at a station whose
// price change reached the database but not the pumps: each one is told
// once, again at another price or after an hour, and anew once it sold right.
TEST(ConferenciaPreco, MesmoPrecoErradoUmaLinhaPorHoraPorBico) {
    TCronometroFixo cronometro;
    TAlteracoesPreco alteracoes(cronometro);
    TLogFalso log;
    TConferenciaPrecoAbastecimento conferencia(log, alteracoes, cronometro);
    const struct {
        const char* Nome;
        qint64 AvancaMs;
        const char* Bico;
        double Preco, Venda;
        int Linhas;
        bool Alerta;
    } passos[] = {
        {"primeira vez no 01", 0, "01", 5.799, 5.899, 1, true},
        {"primeira vez no 02", 0, "02", 3.899, 3.999, 2, true},
        {"01 de novo", 1000, "01", 5.799, 5.899, 2, true},
        {"02 de novo", 1000, "02", 3.899, 3.999, 2, true},
        {"01 a outro preço", 0, "01", 5.699, 5.899, 3, true},
        {"cadastro do 01 mudou", 0, "01", 5.699, 5.999, 4, true},
        {"01 antes da hora", 59 * kMinuto, "01", 5.699, 5.999, 4, true},
        {"01 uma hora depois", kMinuto, "01", 5.699, 5.999, 5, true},
        {"01 vendeu certo", 0, "01", 5.999, 5.999, 5, true},
        {"02 vendeu certo", 0, "02", 3.999, 3.999, 5, false},
        {"01 errado outra vez", 0, "01", 5.699, 5.999, 6, true},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.Nome);
        cronometro.Avanca(p.AvancaMs);
        TAbastecimentoGravado a;
        a.Bico.CodBico = QString::fromLatin1(p.Bico);
        a.Lido.PrecoUnit = p.Preco;
        a.PrecoCadastro = p.Venda;
        conferencia.Gravado(a);
        EXPECT_EQ(log.Erros.size(), p.Linhas);
        EXPECT_EQ(conferencia.EmAlerta(), p.Alerta);
    }
    EXPECT_TRUE(log.Erros.last().contains(QStringLiteral("bico 01")));
}

TEST(RelogioConcentrador, DiferencaQueConta) {
    const QDateTime agora(QDate(2024, 12, 25), QTime(14, 35, 0));
    const struct {
        const char* Nome;
        QDateTime Abastecimento;
        bool Ligado;
        std::optional<qint64> Diferenca;
    } casos[] = {
        {"agora", agora, true, std::nullopt},
        {"cinco minutos adiante", agora.addSecs(300), false, std::nullopt},
        {"um segundo além", agora.addSecs(301), false, 301},
        {"adiantado sem ligação contínua", agora.addSecs(qint64{12} * 60), false, qint64{12} * 60},
        {"um dia atrás, ligado", agora.addSecs(-86400), true, std::nullopt},
        {"mais de um dia atrás, ligado", agora.addSecs(-86401), true, -86401},
        {"guardado no concentrador durante uma queda", agora.addDays(-3), false, std::nullopt},
        {"data ilegível", QDateTime(), true, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        EXPECT_EQ(DiferencaRelogioConcentrador(c.Abastecimento, agora, c.Ligado), c.Diferenca);
    }
}

TEST(RelogioConcentrador, QuantidadeLegivel) {
    const struct {
        qint64 Segundos;
        const char* Texto;
    } casos[] = {
        {301, "adiantado 5 min"},
        {qint64{12} * 60 + 59, "adiantado 12 min"},
        {qint64{2} * 3600 - 1, "adiantado 119 min"},
        {qint64{2} * 3600, "adiantado 2 h"},
        {-(86400 + 1), "atrasado 24 h"},
        {-(qint64{2} * 86400 - 1), "atrasado 47 h"},
        {-qint64{2} * 86400, "atrasado 2 dias"},
        {qint64{400} * 86400, "adiantado 400 dias"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Segundos);
        EXPECT_EQ(TextoDiferencaRelogio(c.Segundos), QString::fromUtf8(c.Texto));
    }
    EXPECT_EQ(TextoRelogioConcentrador(qint64{12} * 60),
              QStringLiteral("Relógio do concentrador adiantado 12 min em relação ao "
                             "computador: use Alterar Data/Hora"));
}

TEST(RelogioConcentrador, LigacaoContinuaDepoisDeDezMinutosSemFalhas) {
    TLigacaoConcentrador ligacao;
    EXPECT_FALSE(ligacao.Continua(0));
    qint64 t = 0;
    for (; t < 10 * kMinuto; t += 1000)
        ligacao.Respondeu(t);
    EXPECT_FALSE(ligacao.Continua(t - 1000)) << "one second short";
    ligacao.Respondeu(t);
    EXPECT_TRUE(ligacao.Continua(t));
    // Reads that stop (a database outage, a failing read) end it.
    EXPECT_TRUE(ligacao.Continua(t + qint64{30} * 1000));
    EXPECT_FALSE(ligacao.Continua(t + qint64{30} * 1000 + 1));
    t += qint64{31} * 1000;
    ligacao.Respondeu(t);
    EXPECT_FALSE(ligacao.Continua(t)) << "the count starts again after a gap";
    // Reads twenty seconds apart are no gap.
    for (qint64 u = t; u <= t + 10 * kMinuto; u += qint64{20} * 1000)
        ligacao.Respondeu(u);
    EXPECT_TRUE(ligacao.Continua(t + 10 * kMinuto));
}

// The observer over a fixed clock: the alert follows the last fueling, the
// log hears of the drift once an hour.
TEST(RelogioConcentrador, UmaLinhaPorHoraEAlertaQueSegueOUltimoAbastecimento) {
    TLogFalso log;
    TRelogioFixo relogio;  // 25/12/2024 14:35:00
    TCronometroFixo cronometro;
    TConferenciaRelogioConcentrador conferencia(log, relogio, cronometro);
    const auto abastecimento = GravadoEm;
    const QString linha12 = TextoRelogioConcentrador(qint64{12} * 60);

    conferencia.Gravado(abastecimento("25/12/2024", "14:47:00"));
    EXPECT_EQ(log.Erros, QStringList{linha12});
    EXPECT_TRUE(conferencia.EmAlerta());

    cronometro.Avanca(59 * kMinuto);
    conferencia.Gravado(abastecimento("25/12/2024", "14:47"));
    EXPECT_EQ(log.Erros.size(), 1) << "within the hour";
    // A fueling dated close to now clears the alert, not the hour.
    conferencia.Gravado(abastecimento("25/12/2024", "14:34:10"));
    EXPECT_FALSE(conferencia.EmAlerta());
    // An old fueling on a link not known to be up says nothing either way.
    conferencia.Gravado(abastecimento("20/12/2024", "09:00:00"));
    EXPECT_FALSE(conferencia.EmAlerta());
    EXPECT_EQ(log.Erros.size(), 1);

    cronometro.Avanca(kMinuto);
    conferencia.Gravado(abastecimento("26/12/2024", "14:35:00"));
    ASSERT_EQ(log.Erros.size(), 2) << "an hour later";
    EXPECT_EQ(log.Erros.last(), TextoRelogioConcentrador(86400));

    // Ten minutes of reads: now an old date tells a late clock.
    for (int i = 0; i <= 600; ++i) {
        conferencia.Lido(false);
        cronometro.Avanca(1000);
    }
    conferencia.Gravado(abastecimento("20/12/2024", "14:35:00"));
    EXPECT_TRUE(conferencia.EmAlerta());
    EXPECT_EQ(log.Erros.size(), 2) << "still within the hour of the last line";
    cronometro.Avanca(50 * kMinuto);
    for (int i = 0; i <= 600; ++i) {
        conferencia.Lido(false);
        cronometro.Avanca(1000);
    }
    conferencia.Gravado(abastecimento("20/12/2024", "14:35:00"));
    ASSERT_EQ(log.Erros.size(), 3);
    EXPECT_EQ(log.Erros.last(),
              QStringLiteral("Relógio do concentrador atrasado 5 dias em relação ao computador: "
                             "use Alterar Data/Hora"));
    // Unreadable dates are left alone.
    conferencia.Gravado(abastecimento("31/02/2024", "14:35:00"));
    EXPECT_TRUE(conferencia.EmAlerta());
}

// Fuelings kept in the concentrator over a weekend come dated days back
// while the clock is right: a backlog says nothing about the clock. Only a
// fueling read after the queue had drained tells a late clock.
TEST(RelogioConcentrador, FilaAcumuladaNaoAcusaRelogioAtrasado) {
    TLogFalso log;
    TRelogioFixo relogio;  // 25/12/2024 14:35:00
    TCronometroFixo cronometro;
    TConferenciaRelogioConcentrador conferencia(log, relogio, cronometro);
    const TAbastecimentoGravado antigo = GravadoEm("21/12/2024", "18:00:00");
    // Fifteen minutes of a backlog draining, a fueling at every read.
    for (int i = 0; i < 900; ++i) {
        conferencia.Lido(true);
        conferencia.Gravado(antigo);
        cronometro.Avanca(1000);
    }
    EXPECT_FALSE(conferencia.EmAlerta());
    EXPECT_TRUE(log.Erros.isEmpty());
    // Drained: an empty read, then a new fueling with the same old date.
    conferencia.Lido(false);
    cronometro.Avanca(1000);
    conferencia.Lido(true);
    conferencia.Gravado(antigo);
    EXPECT_TRUE(conferencia.EmAlerta());
    EXPECT_EQ(log.Erros, QStringList{TextoRelogioConcentrador(-(3 * 86400 + 20 * 3600 + 35 * 60))});
}

}  // namespace
