// The polling cycle behind an open operator screen: it goes on between the
// operator's actions and behind the boxes they end in.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "PostoTelas.h"
#include "capture/CapturaComDiario.h"
#include "screens/AlteraPreco.h"

namespace {

// Three nozzles, each wired to a concentrator code, with its price.
const QList<TBicoTeste> kBicos = {
    {QStringLiteral("01"), QStringLiteral("004"), 5.899},
    {QStringLiteral("02"), QStringLiteral("005"), 3.999},
    {QStringLiteral("03"), QStringLiteral("068"), 6.199},
};

class CicloComTela : public ::testing::Test {
  protected:
    void Inicia(const QList<TBicoTeste>& bicos) {
        // The callback installs a TCapturaComDiario as the cycle's capture while the station is
        // being set up.
        p.Inicia(bicos, true, [](TComunicador& c) {
            c.Ciclo().DefineCaptura(std::make_unique<TCapturaComDiario>(
                c.AmbienteCaptura(), c.DiretorioPrograma(), c.Relogio()));
        });
        // The test relies on the cycle's read timer running, since fuelings are only stored when
        // it fires.
        ASSERT_TRUE(p.C().Ciclo().LeConcentrador().isActive());
    }
    int Abastecimentos() { return p.Sql(QStringLiteral("SELECT COUNT(*) FROM MvAbast")).toInt(); }
    // The simulator's count of fuelings not yet collected, taken from its text reply.
    int Pendentes() { return p.sim.Simconc({QStringLiteral("pendentes")}).trimmed().toInt(); }
    void Abastece() {
        // A fueling of 10 litres at 5.899 on concentrator code 004, which the station maps to
        // nozzle 01.
        p.sim.Simconc({QStringLiteral("abastece"), QStringLiteral("004"), QStringLiteral("10"),
                       QStringLiteral("5.899")});
    }

    TPostoTelas p;
};

TEST_F(CicloComTela, AbastecimentoGravadoComATelaDePrecoAbertaEntreCiclos) {
    Inicia(kBicos);
    auto* tela = new TFAlteraPreco(p.Ambiente());
    bool gravou = false;
    // The lambda runs inside exec's own loop. qWaitFor keeps processing events for up to 10 s, so
    // the cycle's timer can fire while the dialog is open.
    QTimer::singleShot(0, tela, [&] {
        Abastece();
        gravou = QTest::qWaitFor([&] { return Abastecimentos() == 1; }, 10000);
        tela->close();
    });
    // Blocks until the lambda closes the dialog.
    tela->exec();
    EXPECT_TRUE(gravou);
    // Nothing is left pending in the simulator, and the one stored row belongs to nozzle 01.
    EXPECT_EQ(Pendentes(), 0);
    EXPECT_EQ(p.Sql(QStringLiteral("SELECT CodBico FROM MvAbast")), QStringLiteral("01"));
}

// The second pump fails: its box comes once OK has committed, so the
// cycles behind the box find no screen's work open and store the fueling
// while nobody answers.
TEST_F(CicloComTela, CaixaDaBombaDepoisDaTransacaoNaoSeguraOCiclo) {
    QList<TBicoTeste> bicos = kBicos;
    bicos[1].CodConcentrador = QStringLiteral("X05");
    Inicia(bicos);
    // The QPointer becomes null if the screen is destroyed, and it is deleted explicitly at the
    // end.
    QPointer<TFAlteraPreco> tela = new TFAlteraPreco(p.Ambiente());
    ASSERT_TRUE(MostraAtiva(tela));
    tela->GridBombas->setFocus();
    // Starts editing the price cell of the first row, so the new price goes to nozzle 01.
    tela->GridBombas->setCurrentCell(0, 2);
    // The price is typed with a decimal comma.
    Digita(QStringLiteral("6,5"));
    Tecla(Qt::Key_Return);

    bool unidadeAberta = true;
    QString precoNaCaixa;
    bool gravadoDurante = false;
    int pendentesDurante = -1;
    // Only the box of the pump update failure is acted on, and any other box is ignored.
    p.posto.Dialogos.AoMostrar = [&](const TDialogosRoteiro::Caixa& caixa) {
        if (!caixa.Texto.startsWith(QStringLiteral("Erro ao atualizar o preco na Bomba: ")))
            return;
        // Records whether a screen unit of work was still open when the box appeared.
        unidadeAberta = p.C().Estacao().CnVarmeno().UnidadeDeTelaAberta();
        precoNaCaixa = p.Preco(QStringLiteral("01"));
        Abastece();
        // Waits up to 15 s with the box up for the cycle to store the new fueling.
        gravadoDurante = QTest::qWaitFor([&] { return Abastecimentos() == 1; }, 15000);
        pendentesDurante = Pendentes();
    };
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);

    EXPECT_FALSE(unidadeAberta);
    EXPECT_EQ(precoNaCaixa, QStringLiteral("6.5")) << "committed before the box";
    EXPECT_TRUE(gravadoDurante) << "the cycle stored the fueling behind the box";
    EXPECT_EQ(pendentesDurante, 0);
    delete tela.data();
}

}  // namespace
