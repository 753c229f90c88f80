/*
 * Checks the keyboard and closing rules that TFrmBasico gives every screen, through a screen with
 * one control of each kind laid out in tab order. Enter and the Up arrow move focus forward and
 * back, wrapping at the ends, while a grid and an open combo list keep those keys for themselves;
 * Esc asks PodeFechar and closes, and a closed screen is freed by LiberaFechadas. UltimaTecla
 * holds the key being pressed, and F1, F5 and F12 reach their hooks whatever the modifiers. The
 * fixture keeps the screen in a QPointer so a test can see when the screen has deleted itself; a
 * last test checks that ExecutaAcao hands an action to ForaDoCiclo when a polling cycle is
 * running.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QElapsedTimer>
#include <QThread>

#include "TelaTeste.h"
#include "base/Adiamento.h"
#include "base/PassoEventos.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "screens/FormBasico.h"
#include "tests/ImpressaoQt.h"

namespace {

// A screen on the base form with one control of each kind, in tab order:
// line edit, spin box, grid, combo box, button.
class TFormTeste final : public TFrmBasico {
  public:
    // FormCreate runs after every control and the query exist; the first test expects the query
    // then to carry the environment's connection.
    explicit TFormTeste(TAmbienteTela a) : TFrmBasico(std::move(a)) {
        Consulta = new TQuery(this);
        auto* coluna = new QVBoxLayout(this);
        Texto = new QLineEdit(this);
        Numero = new QSpinBox(this);
        // Starts at 5 so the arrow tests can tell whether the spin box acted: Down takes it to 4,
        // Up must leave it at 5.
        Numero->setValue(5);
        // Three rows, so Up from row 2 can move the grid's cursor to row 1.
        Grade = new QTableWidget(3, 2, this);
        Lista = new QComboBox(this);
        Lista->addItems({QStringLiteral("um"), QStringLiteral("dois")});
        // The & makes O the button's accelerator, one of the ways of pressing it through the
        // toolkit's timer.
        Botao = new QPushButton(QStringLiteral("&OK"), this);
        for (QWidget* w : {static_cast<QWidget*>(Texto), static_cast<QWidget*>(Numero),
                           static_cast<QWidget*>(Grade), static_cast<QWidget*>(Lista),
                           static_cast<QWidget*>(Botao)})
            coluna->addWidget(w);
        connect(Botao, &QPushButton::clicked, this, [this] { ++Cliques; });
        connect(Texto, &QLineEdit::returnPressed, this, [this] { ++EnterNoTexto; });
        FormCreate();
    }

    // Each hook records "F<n>:<code>" with the key code it receives and returns true.
    bool TeclaF1(quint16& k) override { return Anota(1, k); }
    bool TeclaF5(quint16& k) override { return Anota(5, k); }
    bool TeclaF12(quint16& k) override { return Anota(12, k); }
    // Counts every time closing is asked, also into a counter outside the screen so the count can
    // be read after the screen deletes itself; closing goes ahead only when the base allows it and
    // Fecha is set.
    bool PodeFechar(quint16& k) override {
        ++Perguntas;
        if (PerguntasFora)
            ++*PerguntasFora;
        return TFrmBasico::PodeFechar(k) && Fecha;
    }
    bool Anota(int f, quint16 k) {
        Funcoes.append(QStringLiteral("F%1:%2").arg(f).arg(k));
        return true;
    }

    TQuery* Consulta;
    QLineEdit* Texto;
    QSpinBox* Numero;
    QTableWidget* Grade;
    QComboBox* Lista;
    QPushButton* Botao;
    int Cliques = 0;
    int EnterNoTexto = 0;
    int Perguntas = 0;
    int* PerguntasFora = nullptr;  // outlives the screen
    bool Fecha = true;
    QStringList Funcoes;
};

class FormBasico : public ::testing::Test {
  protected:
    // Errors go to Relatados instead of a box. MostraAtiva must succeed so the key events sent by
    // Tecla reach this screen.
    void SetUp() override {
        GaranteAplicacao();
        TAmbienteTela a;
        a.Conexao = &conexao;
        a.ReportaErro = [this](const QString& t) { Relatados.append(t); };
        tela = new TFormTeste(a);
        ASSERT_TRUE(MostraAtiva(tela));
    }
    // tela is null if the screen already freed itself, and deleting null does nothing;
    // LiberaFechadas then frees any screen still waiting.
    void TearDown() override {
        delete tela.data();
        LiberaFechadas();
    }

    TConexao conexao;
    QPointer<TFormTeste> tela;
    QStringList Relatados;
};

TEST_F(FormBasico, FormaDaTelaEDataSetsLigadosAoCriar) {
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Formulário Básico"));
    EXPECT_EQ(tela->objectName(), QStringLiteral("FrmBasico"));
    // Equal minimum and maximum sizes make the window fixed-size.
    EXPECT_EQ(tela->size(), QSize(474, 287));
    EXPECT_EQ(tela->minimumSize(), tela->maximumSize());
    const Qt::WindowFlags f = tela->windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(tela->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(tela->Consulta->Connection(), &conexao);
}

// The line edit still emits returnPressed, so Enter both reaches the field and moves focus on to
// the spin box.
TEST_F(FormBasico, EnterNoCampoDeTextoVaiAoProximoEOCampoAindaRecebeOEnter) {
    tela->Texto->setFocus();
    Tecla(Qt::Key_Return);
    EXPECT_EQ(tela->EnterNoTexto, 1);
    EXPECT_EQ(QApplication::focusWidget(), tela->Numero);
    // Ctrl+Enter is Enter; from the spin box on to the grid.
    Tecla(Qt::Key_Enter, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), tela->Grade);
}

// Enter from the combo box moves to the button; Enter on the button presses it and focus stays
// there.
TEST_F(FormBasico, EnterNoUltimoControleVoltaAoPrimeiroENoBotaoPressionaOBotao) {
    tela->Lista->setFocus();
    Tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), tela->Botao);
    EXPECT_EQ(tela->Cliques, 0);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(tela->Cliques, 1);
    EXPECT_EQ(QApplication::focusWidget(), tela->Botao);
    // The Up arrow from the first control wraps to the last.
    tela->Texto->setFocus();
    Tecla(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), tela->Botao);
}

// The form takes Up before the spin box does, so the value stays at 5; Down is not taken, so the
// spin box goes to 4.
TEST_F(FormBasico, SetaAcimaVaiAoAnteriorSemQueOCampoAjaSobreASeta) {
    tela->Numero->setFocus();
    Tecla(Qt::Key_Up);
    EXPECT_EQ(tela->Numero->value(), 5);
    EXPECT_EQ(QApplication::focusWidget(), tela->Texto);
    // The Down arrow is the control's.
    tela->Numero->setFocus();
    Tecla(Qt::Key_Down);
    EXPECT_EQ(tela->Numero->value(), 4);
    EXPECT_EQ(QApplication::focusWidget(), tela->Numero);
}

// Inside the grid Enter keeps focus there, and Up moves the grid's own cursor, from row 2 to row
// 1.
TEST_F(FormBasico, NaGradeEnterNaoSaiESetaAcimaMoveOCursorDaGrade) {
    tela->Grade->setFocus();
    tela->Grade->setCurrentCell(2, 1);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), tela->Grade);
    Tecla(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), tela->Grade);
    EXPECT_EQ(tela->Grade->currentRow(), 1);

    // A cell editor counts as its grid.
    tela->Grade->editItem(nullptr);
    tela->Grade->edit(tela->Grade->currentIndex());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, tela->Grade);
    // ControleDonoDoTexto maps the cell editor to its grid, so the grid's key rules apply while a
    // cell is being edited.
    EXPECT_TRUE(tela->ControleDonoDoTexto(editor));
    Tecla(Qt::Key_Up);
    EXPECT_TRUE(tela->Grade->isAncestorOf(QApplication::focusWidget()));
}

// With the list open, Enter and Esc only close it: focus stays on the combo box, the screen stays
// visible and PodeFechar is never asked.
TEST_F(FormBasico, ComAListaAbertaEnterEEscNaoMexemNaTela) {
    tela->Lista->setFocus();
    tela->Lista->showPopup();
    ASSERT_TRUE(tela->ListaAberta(tela->ControleAtivo()));
    Tecla(Qt::Key_Return);
    EXPECT_FALSE(tela->ListaAberta(tela->Lista));
    EXPECT_EQ(QApplication::focusWidget(), tela->Lista);

    tela->Lista->showPopup();
    Tecla(Qt::Key_Escape);
    EXPECT_FALSE(tela->ListaAberta(tela->Lista));
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(tela->Perguntas, 0);
}

// First Esc with Fecha false: closing is asked once and refused, so the screen stays.
TEST_F(FormBasico, EscFechaELiberaATelaQuandoPodeFechar) {
    tela->Fecha = false;
    tela->Texto->setFocus();
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(tela->Perguntas, 1);
    EXPECT_TRUE(tela->isVisible());

    tela->Fecha = true;
    int perguntas = 0;
    // Counted outside the screen because the screen may already be freed when the count is read.
    tela->PerguntasFora = &perguntas;
    // From the grid's cell editor too.
    tela->Grade->setFocus();
    tela->Grade->setCurrentCell(0, 0);
    tela->Grade->edit(tela->Grade->currentIndex());
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(perguntas, 1);
    // The screen may already be gone or only hidden at this point; LiberaFechadas guarantees it is
    // freed.
    EXPECT_TRUE(tela.isNull() || !tela->isVisible());
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());
}

// The close box and a screen's own accept both end with the screen freed once LiberaFechadas runs.
TEST_F(FormBasico, FechadaPorQualquerCaminhoSeLibera) {
    tela->close();  // the close box
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());

    TAmbienteTela a;
    a.Conexao = &conexao;
    tela = new TFormTeste(a);
    ASSERT_TRUE(MostraAtiva(tela));
    tela->accept();  // a screen's own button
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());
}

// A press stores the key code and any release clears it, even a release of a key other than the
// one pressed; reactivating the window clears it too. The test pairs Key_A with 65 and Key_F3 with
// 114.
TEST_F(FormBasico, UltimaTeclaValeEnquantoATeclaEstaPressionada) {
    tela->Grade->setFocus();
    QTest::keyPress(tela->Grade, Qt::Key_Return);
    EXPECT_EQ(tela->UltimaTecla, TFrmBasico::VkEnter);
    EXPECT_TRUE(tela->UltimaTeclaEnter());
    EXPECT_FALSE(tela->UltimaTeclaEsc());
    QTest::keyRelease(tela->Grade, Qt::Key_Return);
    EXPECT_EQ(tela->UltimaTecla, 0);
    EXPECT_FALSE(tela->UltimaTeclaEnter());

    // Any key is stored; any release clears; activation clears.
    tela->Texto->setFocus();
    QTest::keyPress(tela->Texto, Qt::Key_A);
    EXPECT_EQ(tela->UltimaTecla, 65);
    QTest::keyRelease(tela->Texto, Qt::Key_Shift);
    EXPECT_EQ(tela->UltimaTecla, 0);
    QTest::keyPress(tela->Texto, Qt::Key_F3);
    EXPECT_EQ(tela->UltimaTecla, 114);
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(MostraAtiva(tela));
    EXPECT_EQ(tela->UltimaTecla, 0);
}

// Shift and Alt do not stop the hooks; F2 has no hook here, so nothing is recorded for it. Focus
// stays put and no error is reported.
TEST_F(FormBasico, TeclasDeFuncaoChamamOGanchoDaTeclaQualquerQueSejaOShift) {
    tela->Texto->setFocus();
    Tecla(Qt::Key_F1);
    Tecla(Qt::Key_F5, Qt::ShiftModifier);
    Tecla(Qt::Key_F12, Qt::AltModifier);
    Tecla(Qt::Key_F2);
    EXPECT_EQ(tela->Funcoes, (QStringList{QStringLiteral("F1:112"), QStringLiteral("F5:116"),
                                          QStringLiteral("F12:123")}));
    EXPECT_EQ(QApplication::focusWidget(), tela->Texto);
    EXPECT_TRUE(Relatados.isEmpty());
}

}  // namespace

namespace {

// An accelerator (or Enter on a default button) presses its button from the
// toolkit's timer, a moment later. When that timer fires inside a polling
// cycle's event step, the action waits for the cycle's end instead of
// running there, where its box would hold the cycle.
TEST(FormBasicoCiclo, BotaoApertadoPeloTimerDentroDoCicloEsperaOFimDoCiclo) {
    GaranteAplicacao();
    TConexao conexao;
    TAdiamento ciclo;
    TAmbienteTela a;
    a.Conexao = &conexao;
    // Actions the screen defers go to the cycle's QuandoLivre, to be run once the cycle is over.
    a.ForaDoCiclo = [&ciclo](std::function<void()> acao) { ciclo.QuandoLivre(std::move(acao)); };
    QPointer<TFormTeste> tela = new TFormTeste(a);
    ASSERT_TRUE(MostraAtiva(tela));
    int acoes = 0;
    bool noCiclo = true;
    QObject::connect(tela->Botao, &QPushButton::clicked, tela, [&] {
        tela->ExecutaAcao([&] {
            ++acoes;
            // Records whether the action ran while the cycle was still under way; it starts true
            // so the final check proves the action reset it.
            noCiclo = ciclo.EmAndamento();
        });
    });
    // animateClick presses the button from a timer a moment later, not at once.
    tela->Botao->animateClick();
    // The cycle is started before any event is processed, so the timer fires inside it.
    ciclo.Inicia();
    QElapsedTimer passo;
    passo.start();
    // Steps events as the cycle would, for at most 600 ms, until the button has been pressed.
    while (passo.elapsed() < 600 && tela->Cliques == 0) {
        PassoEventosDoCiclo();
        QThread::msleep(5);
    }
    EXPECT_EQ(tela->Cliques, 1) << "the timer pressed the button inside the cycle";
    EXPECT_EQ(acoes, 0);
    // Termina hands back the actions held during the cycle; running them here stands for the
    // cycle's end.
    for (const auto& pendente : ciclo.Termina())
        pendente();
    EXPECT_EQ(acoes, 1);
    EXPECT_FALSE(noCiclo);
    delete tela.data();
    LiberaFechadas();
}

}  // namespace
