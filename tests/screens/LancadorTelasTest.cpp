/*
 * Starts the whole program over a test station and clicks toolbar buttons of its main window,
 * checking the screens the launcher opens. Cria builds the program with the station's dialogs,
 * clock, folders and driver, then stops the communicator's cycle so polling does not interfere.
 * Clica queues a zero-delay timer before the click, so the check runs inside the event loop of the
 * modal screen while it is shown. Each test then checks what is left afterwards: no screen, no
 * stray window, the prices in the database and the lines in the error log.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "PostoTelas.h"
#include "app/LancadorTelas.h"
#include "app/Menu.h"
#include "app/Programa.h"
#include "conferencia/TelaConferenciaTurno.h"
#include "screens/AlteraPreco.h"
#include "screens/BloqueiaBico.h"

namespace {

// Two nozzles with their prices; 5.899 appears in the price grid as "5,899".
const QList<TBicoTeste> kBicos = {
    {QStringLiteral("01"), QStringLiteral("004"), 5.899},
    {QStringLiteral("02"), QStringLiteral("005"), 3.999},
};

// The program's main window with its launcher, over the test station.
class LancadorTelas : public ::testing::Test {
  protected:
    // EsperaLigaBancoMs of zero, no capture and no tray keep startup to the program itself; the
    // assertion below fails with the text of any box shown during startup.
    void Cria(const QList<TBicoTeste>& bicos = kBicos) {
        p.Prepara(bicos);
        TConfiguracaoPrograma cfg;
        cfg.Dialogos = &p.posto.Dialogos;
        cfg.Relogio = &p.posto.Relogio;
        cfg.DiretorioPrograma = p.posto.Programa();
        cfg.DiretorioTrabalho = p.posto.Trabalho();
        cfg.EsperaLigaBancoMs = 0;
        cfg.FabricaConcentrador = [this] { return p.CriaDriver(); };
        cfg.CapturaDoPrograma = false;
        cfg.UsaBandeja = false;
        programa = std::make_unique<TPrograma>(std::move(cfg));
        programa->Inicia();
        menu = &programa->Janela();
        programa->Comunicador().Ciclo().Desliga();
        ASSERT_TRUE(p.Caixas().isEmpty()) << p.Caixas().join(u'|').toStdString();
        menu->RestoreMainWindow();
    }
    // Clicks a toolbar button and, once the screen it opens shows, runs
    // `acao` on it.
    void Clica(QToolButton* botao, const std::function<void()>& acao) {
        bool rodou = false;
        QTimer::singleShot(0, menu, [&] {
            rodou = true;
            acao();
        });
        QTest::mouseClick(botao, Qt::LeftButton);
        LiberaFechadas();
        EXPECT_TRUE(rodou);
    }

    // dynamic_cast on a reference throws std::bad_cast if the program's launcher is not a
    // TLancadorTelas.
    TLancadorTelas& Telas() { return dynamic_cast<TLancadorTelas&>(programa->Telas()); }

    TPostoTelas p;
    std::unique_ptr<TPrograma> programa;
    TMenuPrin* menu = nullptr;
};

TEST_F(LancadorTelas, DoisCliquesEmAlterarPrecosAbremDuasTelasNovas) {
    Cria();
    // A reference to the launcher's own pointer, so it always shows the screen currently open, or
    // null.
    const QPointer<TFAlteraPreco>& FAlteraPreco = Telas().FAlteraPreco;
    QList<QPointer<TFAlteraPreco>> abertas;
    QStringList precos;
    const auto digitaECancela = [&] {
        TFAlteraPreco* tela = FAlteraPreco;
        ASSERT_NE(tela, nullptr);
        abertas.append(tela);
        EXPECT_TRUE(tela->isModal());
        ASSERT_TRUE(MostraAtiva(tela));
        precos.append(tela->Celula(0, 2));
        tela->GridBombas->setFocus();
        tela->GridBombas->setCurrentCell(0, 2);
        Digita(QStringLiteral("9"));
        Tecla(Qt::Key_Return);
        // The typed value shows in the grid, yet after Cancel the stored price is still "5.899".
        EXPECT_EQ(tela->Celula(0, 2), QStringLiteral("9,000"));
        QTest::mouseClick(tela->BtCancelar, Qt::LeftButton);
    };
    Clica(menu->SpAlteraPreco, digitaECancela);
    EXPECT_TRUE(FAlteraPreco.isNull());
    Clica(menu->SpAlteraPreco, digitaECancela);
    EXPECT_TRUE(FAlteraPreco.isNull());

    ASSERT_EQ(abertas.size(), 2);
    EXPECT_TRUE(abertas[0].isNull());
    EXPECT_TRUE(abertas[1].isNull());
    // Each opening reads the prices afresh.
    EXPECT_EQ(precos, (QStringList{QStringLiteral("5,899"), QStringLiteral("5,899")}));
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("5.899"));
    EXPECT_TRUE(p.Caixas().isEmpty());
}

TEST_F(LancadorTelas, BloqueioAbreSobreAJanelaEErroAoAbrirNaoDeixaTela) {
    p.sim.Simconc({QStringLiteral("status"), QStringLiteral("5")});
    Cria();
    Clica(menu->SpeedButton1, [&] {
        const auto telas = menu->findChildren<TFBloqDesbBico*>();
        ASSERT_EQ(telas.size(), 1);
        EXPECT_TRUE(telas[0]->isVisible());
        EXPECT_TRUE(telas[0]->isModal());
        EXPECT_TRUE(telas[0]->Marcado(0));
        telas[0]->close();
    });
    // Once closed, the lock screen no longer exists under the main window.
    EXPECT_TRUE(menu->findChildren<TFBloqDesbBico*>().isEmpty());

    // A code that is not a number while a position reports "B".
    ExecutaSql(p.posto.Banco,
               QStringLiteral("UPDATE Bombas SET CodConcentrador = 'X05' WHERE CodBico = '02';"
                              "COMMIT;"));
    QTest::mouseClick(menu->SpeedButton1, Qt::LeftButton);
    LiberaFechadas();
    ASSERT_EQ(p.posto.Dialogos.Caixas.size(), 1u);
    EXPECT_EQ(p.posto.Dialogos.Caixas[0].Tipo, TTipoMensagem::Erro);
    // Opening fails with an error box naming the code, and no lock screen is left either under the
    // main window or as a top-level window.
    EXPECT_EQ(p.Caixas(), QStringList{QStringLiteral("'X05' não é um valor inteiro válido")});
    EXPECT_TRUE(menu->findChildren<TFBloqDesbBico*>().isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFBloqDesbBico*>(w), nullptr);
}

// The fifth button opens the reconciliation over the window's connection,
// driver and error log, one at a time, and the screen frees itself.
TEST_F(LancadorTelas, ConferenciaDoTurnoAbrePeloBotaoEComOLogDeErros) {
    Cria();
    // An open shift for the reconciliation to find; the check further down expects Controle
    // 000077.
    ExecutaSql(p.posto.Banco,
               QStringLiteral("INSERT INTO MvTurno (Controle, DtMovimento, HrAbertura, DtTermino, "
                              "HrTermino, Status) VALUES ('000077', '25.12.2024', "
                              "'30.12.1899 06:00:00', '25.12.2024', '30.12.1899 22:00:00', 'N');"
                              "COMMIT;"));
    EXPECT_EQ(menu->SpConferencia->text(), QStringLiteral("&Conferência do Turno"));
    const QPointer<TFConferenciaTurno>& FConferenciaTurno = Telas().FConferenciaTurno;
    QPointer<TFConferenciaTurno> aberta;
    Clica(menu->SpConferencia, [&] {
        aberta = FConferenciaTurno;
        ASSERT_FALSE(aberta.isNull());
        EXPECT_TRUE(aberta->isModal());
        EXPECT_EQ(aberta->Ambiente().DiretorioPrograma,
                  programa->Comunicador().DiretorioPrograma());
        aberta->Ambiente().LogErro(QStringLiteral("linha da tela"));
        // A second click while it is open opens no other one.
        QTest::mouseClick(menu->SpConferencia, Qt::LeftButton);
        EXPECT_EQ(FConferenciaTurno, aberta);
        // Waits up to 20 seconds for the reconciliation to finish before reading its shift.
        EXPECT_TRUE(QTest::qWaitFor([&] { return aberta->Conferida(); }, 20000));
        EXPECT_EQ(aberta->Conferencia().Turno().Controle, QStringLiteral("000077"));
        aberta->close();
    });
    EXPECT_TRUE(aberta.isNull());
    EXPECT_TRUE(FConferenciaTurno.isNull());
    // The screen's log line reaches the station's error log prefixed with TPosto::Carimbo().
    EXPECT_EQ(p.posto.ErrosLog(), QStringList{TPosto::Carimbo() + QStringLiteral("linha da tela")});
}

}  // namespace
