/*
 * Tests the Qt dialog layer: modal message boxes, the non-modal warning box and the question with
 * a deadline. A modal call blocks inside the box's own event loop, so `AoAbrir` is always armed
 * before the call. It polls for the active modal `QMessageBox`, copies what it shows into a
 * `TCaixaVista` and then runs a callback that answers it. The parameterised suite checks title,
 * icon, text and buttons per message type. The other tests check that timers keep running under a
 * box, that warnings show one at a time with the rest going to the log, how the warning box's
 * parent follows nested modal screens, and the button countdown.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <QDialog>
#include <QElapsedTimer>

#include "AplicacaoTeste.h"
#include "LogFalso.h"
#include "tests/ImpressaoQt.h"
#include "ui/DialogosQt.h"

namespace {

struct TCaixaVista {
    QString Titulo;
    QString Texto;
    QMessageBox::Icon Icone = QMessageBox::NoIcon;
    QStringList Botoes;
    Qt::TextFormat Formato = Qt::AutoText;
};

// Waits for the modal box, notes what it shows and lets `age` answer it.
void AoAbrir(TCaixaVista& vista, const std::function<void(QMessageBox&)>& age) {
    // The timer has no parent and frees itself with deleteLater once it finds the box; it must be
    // started before the blocking call, which returns only after the box is answered.
    auto* sonda = new QTimer();
    sonda->setInterval(5);
    // Runs every 5 ms and returns early until a QMessageBox is the active modal widget; `vista` is
    // captured by reference, so it must outlive the box.
    QObject::connect(sonda, &QTimer::timeout, [sonda, &vista, age] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        // Stops first, so later ticks cannot record the same box twice while `age` is answering
        // it.
        sonda->stop();
        sonda->deleteLater();
        vista.Titulo = caixa->windowTitle();
        vista.Texto = caixa->text();
        vista.Icone = caixa->icon();
        vista.Formato = caixa->textFormat();
        for (QAbstractButton* b : caixa->buttons())
            vista.Botoes.append(b->text());
        // Runs inside the box's nested event loop; clicking here closes the box and lets the
        // tested call return.
        age(*caixa);
    });
    sonda->start();
}

// Exact match on the shown text, mnemonic `&` included (e.g. "&Sim"); returns nullptr when no
// button matches.
QAbstractButton* Botao(QMessageBox& caixa, const QString& texto) {
    for (QAbstractButton* b : caixa.buttons()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

// One row per box case; `Clique` is the button text to press exactly as shown, and `Resposta` is
// the expected return value.
struct TCasoCaixa {
    const char* Nome;
    TTipoMensagem Tipo;
    TBotoes Botoes;
    const char* Clique;  // nullptr: Escape
    const char* Titulo;
    QMessageBox::Icon Icone;
    TResposta Resposta;
};

class CaixaQt : public ::testing::TestWithParam<TCasoCaixa> {
  protected:
    static void SetUpTestSuite() { GaranteAplicacao(); }
};

// The message carries a "\r" that must come back as "\n", and PlainText is expected, so "<b>"
// stays literal. SimNao always gives "&Sim"/"&Não", even for an Informacao box.
TEST_P(CaixaQt, LegendaIconeBotoesEResposta) {
    const TCasoCaixa& c = GetParam();
    TCaixaVista vista;
    AoAbrir(vista, [&](QMessageBox& caixa) {
        if (c.Clique) {
            QAbstractButton* b = Botao(caixa, QString::fromUtf8(c.Clique));
            ASSERT_NE(b, nullptr);
            b->click();
        } else {
            QTest::keyClick(&caixa, Qt::Key_Escape);
        }
    });
    TDialogosQt dialogos;
    const TResposta r = dialogos.Mensagem(
        c.Tipo, QStringLiteral("Primeira linha.\rSegunda <b>linha</b>"), c.Botoes);
    EXPECT_EQ(r, c.Resposta);
    EXPECT_EQ(vista.Titulo, QString::fromUtf8(c.Titulo));
    EXPECT_EQ(vista.Icone, c.Icone);
    EXPECT_EQ(vista.Texto, QStringLiteral("Primeira linha.\nSegunda <b>linha</b>"));
    EXPECT_EQ(vista.Formato, Qt::PlainText);
    if (c.Botoes == TBotoes::Ok)
        EXPECT_EQ(vista.Botoes, QStringList{QStringLiteral("OK")});
    else
        EXPECT_EQ(vista.Botoes, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
}

// Escape on an Ok box still yields Ok, and on a SimNao confirmation it yields Nao. Case names come
// from `Nome` and must be valid gtest names (letters, digits, underscore).
INSTANTIATE_TEST_SUITE_P(
    Tipos, CaixaQt,
    ::testing::Values(TCasoCaixa{"Informacao", TTipoMensagem::Informacao, TBotoes::Ok, "OK",
                                 "Informação", QMessageBox::Information, TResposta::Ok},
                      TCasoCaixa{"Erro", TTipoMensagem::Erro, TBotoes::Ok, "OK", "Erro",
                                 QMessageBox::Critical, TResposta::Ok},
                      TCasoCaixa{"Alerta", TTipoMensagem::Alerta, TBotoes::Ok, nullptr, "Alerta",
                                 QMessageBox::Warning, TResposta::Ok},
                      TCasoCaixa{"ConfirmacaoSim", TTipoMensagem::Confirmacao, TBotoes::SimNao,
                                 "&Sim", "Confirmação", QMessageBox::Question, TResposta::Sim},
                      TCasoCaixa{"ConfirmacaoNao", TTipoMensagem::Confirmacao, TBotoes::SimNao,
                                 "&Não", "Confirmação", QMessageBox::Question, TResposta::Nao},
                      TCasoCaixa{"ConfirmacaoFechadaSemEscolha", TTipoMensagem::Confirmacao,
                                 TBotoes::SimNao, nullptr, "Confirmação", QMessageBox::Question,
                                 TResposta::Nao},
                      TCasoCaixa{"InformacaoComSimNao", TTipoMensagem::Informacao, TBotoes::SimNao,
                                 "&Sim", "Informação", QMessageBox::Information, TResposta::Sim}),
    [](const auto& caso) { return std::string(caso.param.Nome); });

// The 5 ms timer must fire more than twice during the roughly 60 ms the box stays open. This shows
// the modal call keeps serving the event loop instead of freezing it.
TEST(CaixaQtEventos, CaixaAbertaDeixaOsTimersRodarem) {
    GaranteAplicacao();
    int disparos = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++disparos; });
    timer.start(5);
    TCaixaVista vista;
    AoAbrir(vista, [&](QMessageBox& caixa) {
        // Parented to the box, so the shot is dropped if the box is already gone.
        QTimer::singleShot(60, &caixa, [&caixa] { Botao(caixa, QStringLiteral("OK"))->click(); });
    });
    TDialogosQt().Informacao(QStringLiteral("espera"));
    EXPECT_GT(disparos, 2);
}

// Counts calls to the change callback: opening the box makes 1, the first lost warning makes 2,
// the second lost one adds nothing, and the box closing makes 3.
TEST(AvisoQt, NaoEsperaNinguemUmPorVezEORestoVaiAoLog) {
    GaranteAplicacao();
    TLogFalso log;
    TDialogosQt dialogos;
    dialogos.DefineLog(&log);
    int mudancas = 0;
    dialogos.DefineAoMudarAviso([&] { ++mudancas; });

    dialogos.Aviso(TTipoMensagem::Erro, QStringLiteral("primeiro\rsegunda linha"));
    QMessageBox* caixa = dialogos.AvisoAberto();
    ASSERT_NE(caixa, nullptr);
    // Back at once, and nothing modal in the program's way.
    EXPECT_TRUE(caixa->isVisible());
    EXPECT_EQ(caixa->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(caixa->windowTitle(), QStringLiteral("Erro"));
    EXPECT_EQ(caixa->text(), QStringLiteral("primeiro\nsegunda linha"));
    EXPECT_EQ(caixa->buttons().size(), 1);
    EXPECT_EQ(mudancas, 1);

    // While it is up, the next two go to the error log; the alert is told once.
    dialogos.Aviso(TTipoMensagem::Informacao, QStringLiteral("segundo"));
    dialogos.Aviso(TTipoMensagem::Erro, QStringLiteral("terceiro"));
    EXPECT_EQ(dialogos.AvisoAberto(), caixa);
    EXPECT_EQ(log.Erros, (QStringList{QStringLiteral("segundo"), QStringLiteral("terceiro")}));
    EXPECT_TRUE(dialogos.AvisoPerdido());
    EXPECT_EQ(mudancas, 2);

    // Once someone presses OK the next one gets a box of its own.
    Botao(*caixa, QStringLiteral("OK"))->click();
    // The box is released only as events run, so this keeps processing them for up to 2000 ms
    // until the pointer clears.
    QTRY_COMPARE_WITH_TIMEOUT(dialogos.AvisoAberto(), static_cast<QMessageBox*>(nullptr), 2000);
    EXPECT_EQ(mudancas, 3);
    dialogos.Aviso(TTipoMensagem::Erro, QStringLiteral("quarto"));
    ASSERT_NE(dialogos.AvisoAberto(), nullptr);
    EXPECT_EQ(dialogos.AvisoAberto()->text(), QStringLiteral("quarto"));
    // A fresh box clears the lost-warning flag set earlier.
    EXPECT_FALSE(dialogos.AvisoPerdido());
    EXPECT_EQ(log.Erros.size(), 2) << "a box someone answered leaves no line";

    // Gone without anyone pressing its button (the program ends): its text
    // is kept in the error log.
    dialogos.FechaAviso();
    EXPECT_EQ(dialogos.AvisoAberto(), nullptr);
    // `value(2)` yields an empty string when the log has fewer than three lines, so a missing line
    // fails the check instead of crashing.
    EXPECT_EQ(log.Erros.value(2), QStringLiteral("Caixa fechada sem ser vista: quarto"));
}

// Inside an operator screen's loop the box is the screen's child, or nobody
// could reach it; when the screen closes and frees itself, the box moves to
// the window below (a screen under the screen's box, else the main window)
// and stays on screen until someone presses OK.
TEST(AvisoQt, DentroDeTelaModalEFilhoDelaEFicaQuandoElaFecha) {
    GaranteAplicacao();
    TLogFalso log;
    QWidget janela;
    TDialogosQt dialogos(&janela);
    dialogos.DefineLog(&log);
    // WA_DeleteOnClose frees the screen, so a QPointer is used to observe that, and `telaCriada`
    // keeps the raw address for comparing after it is gone.
    QPointer<QDialog> tela = new QDialog(&janela);
    tela->setAttribute(Qt::WA_DeleteOnClose);
    tela->setWindowModality(Qt::ApplicationModal);
    QDialog* const telaCriada = tela.data();
    QWidget* paiNaTela = nullptr;
    QWidget* paiNaCaixaDaTela = nullptr;
    QWidget* caixaDaTelaCriada = nullptr;
    // Order of events: tela->exec runs this shot, which opens the screen's own box. That box's
    // shot raises the warning, which should be parented to it, then rejects it. Back in the screen
    // the warning should belong to the screen. Closing the screen then hands it to `janela`.
    QTimer::singleShot(0, tela, [&] {
        // The screen's own box, with the cycle's box raised over it.
        QMessageBox caixaDaTela(tela);
        caixaDaTela.setWindowModality(Qt::ApplicationModal);
        caixaDaTelaCriada = &caixaDaTela;
        QTimer::singleShot(0, &caixaDaTela, [&] {
            dialogos.Aviso(TTipoMensagem::Erro, QStringLiteral("durante a tela"));
            if (dialogos.AvisoAberto())
                paiNaCaixaDaTela = dialogos.AvisoAberto()->parentWidget();
            caixaDaTela.reject();
        });
        caixaDaTela.exec();
        if (dialogos.AvisoAberto())
            paiNaTela = dialogos.AvisoAberto()->parentWidget();
        tela->close();
    });
    tela->exec();
    // Flushes pending deferred deletes so the screen is actually freed before `tela.isNull()` is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tela.isNull()) << "the screen freed itself";
    EXPECT_EQ(paiNaCaixaDaTela, caixaDaTelaCriada);
    EXPECT_EQ(paiNaTela, telaCriada) << "the screen's box closed: on to the screen";
    QMessageBox* caixa = dialogos.AvisoAberto();
    ASSERT_NE(caixa, nullptr) << "the box went with the screen";
    EXPECT_EQ(caixa->parentWidget(), &janela);
    EXPECT_TRUE(caixa->isVisible());
    EXPECT_EQ(caixa->text(), QStringLiteral("durante a tela"));
    // The box survived the screen, so no "closed without being seen" line is expected.
    EXPECT_TRUE(log.Erros.isEmpty());

    Botao(*caixa, QStringLiteral("OK"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialogos.AvisoAberto(), static_cast<QMessageBox*>(nullptr), 2000);
    EXPECT_TRUE(log.Erros.isEmpty());

    // Outside any screen it belongs to the main window.
    dialogos.Aviso(TTipoMensagem::Erro, QStringLiteral("sem tela"));
    ASSERT_NE(dialogos.AvisoAberto(), nullptr);
    EXPECT_EQ(dialogos.AvisoAberto()->parentWidget(), &janela);
    dialogos.DefineLog(nullptr);
}

// First block: 2-second deadline with Sim as default, so Sim returns after at least 1900 ms, which
// allows for timer slack. The label is sampled every 50 ms and only distinct values are kept:
// "&Sim (2)" then "&Sim (1)", with no "(0)" ever shown.
TEST(PerguntaComPrazoQt, ContaNoBotaoERespondeSozinhaOuComOOperador) {
    GaranteAplicacao();
    {
        // Nobody there: the countdown runs out and the default answers.
        TCaixaVista vista;
        QStringList rotulos;
        AoAbrir(vista, [&](QMessageBox& caixa) {
            // Child of the box, so sampling stops when the box is freed.
            auto* sonda = new QTimer(&caixa);
            QObject::connect(sonda, &QTimer::timeout, &caixa, [&rotulos, &caixa] {
                const QString t =
                    Botao(caixa, QStringLiteral("&Não")) ? caixa.buttons()[0]->text() : QString();
                if (!rotulos.contains(t))
                    rotulos.append(t);
            });
            sonda->start(50);
        });
        QElapsedTimer relogio;
        relogio.start();
        const TResposta r = TDialogosQt().MensagemComPrazo(
            TTipoMensagem::Informacao, QStringLiteral("Deseja tentar novamente?"), TBotoes::SimNao,
            2, TResposta::Sim);
        EXPECT_EQ(r, TResposta::Sim);
        EXPECT_GE(relogio.elapsed(), 1900);
        EXPECT_EQ(vista.Botoes, (QStringList{QStringLiteral("&Sim (2)"), QStringLiteral("&Não")}));
        EXPECT_EQ(rotulos, (QStringList{QStringLiteral("&Sim (2)"), QStringLiteral("&Sim (1)")}));
    }
    {
        // Someone there answers before it runs out.
        TCaixaVista vista;
        // Answered at once with Não while 10 s remain, so the result is Nao, not the default.
        AoAbrir(vista, [](QMessageBox& caixa) { Botao(caixa, QStringLiteral("&Não"))->click(); });
        EXPECT_EQ(TDialogosQt().MensagemComPrazo(TTipoMensagem::Informacao,
                                                 QStringLiteral("Deseja tentar novamente?"),
                                                 TBotoes::SimNao, 10, TResposta::Sim),
                  TResposta::Nao);
    }
}

}  // namespace
