// The price and clock warnings over a real station database and the
// simulated concentrator: the cycle reads the fueling, the capture stores it
// as the pump gave it, and the error log and the tray's alert tell the rest.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include "PostoTelas.h"
#include "capture/CapturaComDiario.h"
#include "screens/AlteraPreco.h"

namespace {

constexpr qint64 kMinuto = qint64{60} * 1000;

class AvisosEstacao : public ::testing::Test {
  protected:
    void SetUp() override {
        p.Inicia({{QStringLiteral("01"), QStringLiteral("004"), 5.899},
                  {QStringLiteral("02"), QStringLiteral("005"), 3.999}},
                 false, [](TComunicador& c) {
                     c.Ciclo().DefineCaptura(std::make_unique<TCapturaComDiario>(
                         c.AmbienteCaptura(), c.DiretorioPrograma(), c.Relogio()));
                 });
    }

    // A fueling on nozzle `bico`, dated by the concentrator as given, read
    // and stored by one cycle.
    void Abastece(const QString& bico, const QString& preco,
                  const QString& hora = QStringLiteral("14:34:00"),
                  const QString& data = QStringLiteral("25/12/2024")) {
        p.sim.Simconc({QStringLiteral("abastece"), bico, QStringLiteral("10"), preco,
                       QStringLiteral("--data"), data, QStringLiteral("--hora"), hora});
        p.C().Ciclo().LeConcentradorTimer();
        ASSERT_EQ(p.sim.Simconc({QStringLiteral("pendentes")}), "0\n");
    }
    QStringList Erros() const { return p.posto.ErrosLog(); }
    const TSituacaoEstacao& Situacao() const { return p.posto.Janela.Situacao; }
    QString Linha(const QString& texto) const { return TPosto::Carimbo() + texto; }

    TPostoTelas p;
};

TEST_F(AvisosEstacao, AbastecimentoAPrecoVelhoGravadoComoVeioComUmaLinhaEAlerta) {
    Abastece(QStringLiteral("004"), QStringLiteral("5.799"));

    // Stored as the pump sold it.
    EXPECT_EQ(p.Sql(QStringLiteral("SELECT CodBico FROM MvAbast")), QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(p.Sql(QStringLiteral("SELECT PrecoUnit FROM MvAbast")).toDouble(), 5.799);
    EXPECT_DOUBLE_EQ(p.Sql(QStringLiteral("SELECT Valor FROM MvAbast")).toDouble(), 57.99);
    EXPECT_EQ(Erros(), QStringList{Linha(QStringLiteral(
                           "Preço do abastecimento diferente do preço de venda do bico 01: "
                           "abastecimento R$ 5,799, cadastro R$ 5,899"))});
    EXPECT_TRUE(Situacao().PrecoDivergente);
    EXPECT_FALSE(Situacao().RelogioConcentrador);
    EXPECT_TRUE(p.posto.Dialogos.Caixas.empty());

    // Another nozzle at its price leaves the alert; the same nozzle at its
    // price again takes it away.
    Abastece(QStringLiteral("005"), QStringLiteral("3.999"));
    EXPECT_TRUE(Situacao().PrecoDivergente);
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"));
    EXPECT_FALSE(Situacao().PrecoDivergente);
    EXPECT_EQ(Erros().size(), 1);
    EXPECT_EQ(p.Sql(QStringLiteral("SELECT COUNT(*) FROM MvAbast")), QStringLiteral("3"));
}

TEST_F(AvisosEstacao, PrecoAntigoDeUmaAlteracaoDaTelaPerdoadoPorDezMinutos) {
    auto* tela = new TFAlteraPreco(p.Ambiente());
    ASSERT_TRUE(MostraAtiva(tela));
    tela->GridBombas->setFocus();
    tela->GridBombas->setCurrentCell(0, 2);
    Digita(QStringLiteral("6,099"));
    Tecla(Qt::Key_Return);
    Tecla(Qt::Key_Return);  // second nozzle unchanged
    ASSERT_EQ(QApplication::focusWidget(), tela->BtOk);
    Tecla(Qt::Key_Return);
    ASSERT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("6.099"));
    delete tela;

    // The pump finishes at the old price what it started before the change.
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"));
    p.posto.Cronometro.Avanca(10 * kMinuto);
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"));
    EXPECT_TRUE(Erros().isEmpty()) << Erros().join(u'\n').toStdString();
    EXPECT_FALSE(Situacao().PrecoDivergente);
    // The untouched nozzle had no old price to forgive.
    Abastece(QStringLiteral("005"), QStringLiteral("3.899"));
    EXPECT_EQ(Erros().size(), 1);

    p.posto.Cronometro.Avanca(1);
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"));
    EXPECT_EQ(Erros().last(),
              Linha(QStringLiteral("Preço do abastecimento diferente do preço de venda do bico 01: "
                                   "abastecimento R$ 5,899, cadastro R$ 6,099")));
    EXPECT_TRUE(Situacao().PrecoDivergente);
    EXPECT_EQ(p.Sql(QStringLiteral("SELECT COUNT(*) FROM MvAbast WHERE PrecoUnit = 5.899")),
              QStringLiteral("3"));
}

TEST_F(AvisosEstacao, RelogioAdiantadoUmaLinhaPorHora) {
    const QString linha = Linha(QStringLiteral(
        "Relógio do concentrador adiantado 12 min em relação ao computador: use Alterar "
        "Data/Hora"));
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"), QStringLiteral("14:47:00"));
    EXPECT_EQ(Erros(), QStringList{linha});
    EXPECT_TRUE(Situacao().RelogioConcentrador);
    EXPECT_FALSE(Situacao().PrecoDivergente);

    p.posto.Cronometro.Avanca(59 * kMinuto);
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"), QStringLiteral("14:48:00"));
    EXPECT_EQ(Erros().size(), 1) << "within the hour";
    EXPECT_TRUE(Situacao().RelogioConcentrador);

    p.posto.Cronometro.Avanca(kMinuto);
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"), QStringLiteral("13:35"),
             QStringLiteral("27/12/2024"));
    ASSERT_EQ(Erros().size(), 2);
    EXPECT_EQ(Erros().last(), Linha(QStringLiteral("Relógio do concentrador adiantado 47 h em "
                                                   "relação ao computador: use Alterar "
                                                   "Data/Hora")));
    // Every fueling is stored as the concentrator dated it.
    EXPECT_EQ(p.Sql(QStringLiteral("SELECT COUNT(*) FROM MvAbast")), QStringLiteral("3"));

    Abastece(QStringLiteral("004"), QStringLiteral("5.899"), QStringLiteral("14:36:00"));
    EXPECT_FALSE(Situacao().RelogioConcentrador);
}

TEST_F(AvisosEstacao, RelogioAtrasadoSoDepoisDeDezMinutosDeLeiturasSemFalha) {
    // What the concentrator kept while nobody read it is rightly old.
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"), QStringLiteral("09:00:00"),
             QStringLiteral("20/12/2024"));
    EXPECT_TRUE(Erros().isEmpty());
    for (int i = 0; i < 40; ++i) {
        p.posto.Cronometro.Avanca(qint64{15} * 1000);
        p.C().Ciclo().LeConcentradorTimer();
    }
    Abastece(QStringLiteral("004"), QStringLiteral("5.899"), QStringLiteral("14:35:00"),
             QStringLiteral("20/12/2024"));
    EXPECT_EQ(Erros(), QStringList{Linha(QStringLiteral(
                           "Relógio do concentrador atrasado 5 dias em relação ao computador: "
                           "use Alterar Data/Hora"))});
    EXPECT_TRUE(Situacao().RelogioConcentrador);
}

}  // namespace
