/*
 * Tests the screen that blocks and releases nozzles, TFBloqDesbBico, against a simulated
 * concentrator behind a TPostoTelas station. Each test calls Inicia first, which can seed the
 * simulator's status, wraps the program's driver in TDriverCursor and builds the screen. AbreEFaz
 * then opens the screen modally and runs the operator's actions from a zero-delay timer inside the
 * screen's own event loop. Afterwards the tests read the simulator's recorded block and release
 * calls through Aplicados, the cursors TDriverCursor noted, and the errors reported in
 * p.Relatados.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "PostoTelas.h"
#include "screens/BloqueiaBico.h"

namespace {

// Each entry gives the nozzle, its concentrator code and its price. With the others, the entry
// whose code is "NULL" leaves four grid rows. On its own it still gives one row, which the tests
// expect cannot be marked.
const QList<TBicoTeste> kBicos = {
    {QStringLiteral("01"), QStringLiteral("004"), 5.899},
    {QStringLiteral("02"), QStringLiteral("005"), 3.999},
    {QStringLiteral("03"), QStringLiteral("007"), 6.199},
    {QStringLiteral("04"), QStringLiteral("068"), 6.099},
    {QStringLiteral("05"), QStringLiteral("NULL"), 2.5},
};

// Hands the screen's calls to the program's driver, noting the cursor each
// block or release call found.
class TDriverCursor final : public TConcentrador {
  public:
    // Holds the real driver by reference, so that driver must outlive this wrapper.
    explicit TDriverCursor(TConcentrador& real) : m_real(real) {}
    QString GetLeStatus() override { return m_real.GetLeStatus(); }
    // The cursor is noted before the call is forwarded, so it records what was set while the
    // screen waited on the driver.
    void FBloqueiaBico(const QString& Bico) override {
        Anota();
        m_real.FBloqueiaBico(Bico);
    }
    void FLiberaBico(const QString& Bico) override {
        Anota();
        m_real.FLiberaBico(Bico);
    }
    // One entry for each block or release call, in the order the calls came.
    QList<Qt::CursorShape> Cursores;

  private:
    void Anota() {
        // Qt returns null when no override cursor is set, and ArrowCursor is then recorded to
        // stand for none.
        const QCursor* c = QApplication::overrideCursor();
        Cursores.append(c ? c->shape() : Qt::ArrowCursor);
    }
    TConcentrador& m_real;
};

class BloqueiaBico : public ::testing::Test {
  protected:
    // An empty status leaves the simulator's status as it is. A given list is sent after the word
    // "status" as one simulator command, before the station starts.
    void Inicia(const QList<TBicoTeste>& bicos = kBicos,
                const QStringList& status = QStringList()) {
        if (!status.isEmpty())
            p.sim.Simconc(QStringList{QStringLiteral("status")} + status);
        p.Inicia(bicos);
        // Wraps the driver the communicator holds and installs the wrapper as p.Driver, so that
        // each of the screen's calls to the concentrator passes through it.
        cursor = std::make_unique<TDriverCursor>(*p.C().Concentrador());
        p.Driver = cursor.get();
        // Built after the driver swap, so the screen's environment already points to the wrapper.
        tela = std::make_unique<TFBloqDesbBico>(p.Ambiente());
    }

    // Opens the screen and, once it shows, does what the operator does; a
    // screen still open afterwards is closed with its close box.
    void AbreEFaz(const std::function<void()>& acao) {
        // Shows that the timer fired, which means AbreTela reached its event loop and did not
        // return before showing.
        bool rodou = false;
        // With tela as the context object, the lambda is dropped if the screen is destroyed first.
        // A zero delay runs it on the first pass of the loop that AbreTela starts.
        QTimer::singleShot(0, tela.get(), [&] {
            rodou = true;
            EXPECT_TRUE(MostraAtiva(tela.get()));
            // Key presses sent afterwards go to the grid unless an action moves the focus.
            tela->GridBombas->setFocus();
            acao();
            // Closing here lets AbreTela return, so a test whose actions leave the screen open
            // does not hang.
            if (tela->isVisible())
                tela->close();
        });
        EXPECT_TRUE(tela->AbreTela());
        EXPECT_TRUE(rodou);
        EXPECT_FALSE(tela->isVisible());
    }

    QTableWidget* Grade() { return tela->GridBombas; }
    // Row indexes for which the screen reports a mark, in ascending order, so the result can be
    // compared to a literal list.
    QList<int> Marcados() {
        QList<int> r;
        for (int l = 0; l < Grade()->rowCount(); ++l)
            if (tela->Marcado(l))
                r.append(l);
        return r;
    }
    // The background of a data row, right of the description's text.
    QColor Fundo(int linha) {
        const QRect r = Grade()->visualRect(Grade()->model()->index(linha, 1));
        // A point 10 pixels inside the cell's right edge, at mid height, picks the painted
        // background and not the glyphs of the description.
        return Grade()->viewport()->grab().toImage().pixelColor(r.right() - 10, r.center().y());
    }
    // Keeps only the block and automatic-release commands, in the order the simulator received
    // them, and drops any other call it logged.
    QList<QByteArray> Aplicados() {
        QList<QByteArray> r;
        for (const QByteArray& l : p.sim.Chamadas())
            if (l.startsWith("BloqueiaBico ") || l.startsWith("AutoLibera "))
                r.append(l);
        return r;
    }
    // A double click as the mouse sends it: press and release, then the
    // second press.
    void DuploClique(int linha) {
        // Uses the centre of the description cell, the same column Fundo samples.
        const QPoint ponto = Grade()->visualRect(Grade()->model()->index(linha, 1)).center();
        QTest::mouseClick(Grade()->viewport(), Qt::LeftButton, {}, ponto);
        QTest::mouseDClick(Grade()->viewport(), Qt::LeftButton, {}, ponto);
    }
    void Espaco(int linha) {
        // Column 0 is made current because Space acts on the current row.
        Grade()->setCurrentCell(linha, 0);
        Tecla(Qt::Key_Space);
    }

    TPostoTelas p;
    // Owned by the fixture because p.Driver points into it for the rest of the test.
    std::unique_ptr<TDriverCursor> cursor;
    std::unique_ptr<TFBloqDesbBico> tela;
};

TEST_F(BloqueiaBico, StatusLLLBMarcaSoO007EAsCoresSeguemMarcaESelecao) {
    // With status "0","0","0","5", only row 2 (code 007) is expected marked.
    Inicia(kBicos,
           {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("5")});
    AbreEFaz([&] {
        EXPECT_EQ(tela->windowTitle(), QStringLiteral("Bloqueia e Desbloqueia"));
        EXPECT_EQ(tela->BitBtn1->text(), QStringLiteral("&Bloquear / Desbloquear"));
        EXPECT_EQ(tela->BitBtn1->size(), QSize(160, 29));
        QStringList cabecalhos;
        for (int c = 0; c < 3; ++c)
            cabecalhos.append(Grade()->horizontalHeaderItem(c)->text());
        EXPECT_EQ(cabecalhos, (QStringList{QStringLiteral("Bico"), QStringLiteral("Descrição"),
                                           QStringLiteral("Concentrador")}));
        EXPECT_TRUE(Grade()->isColumnHidden(3));
        EXPECT_TRUE(Grade()->isColumnHidden(4));
        ASSERT_EQ(Grade()->rowCount(), 4);
        EXPECT_EQ(tela->Celula(2, 2), QStringLiteral("007"));
        EXPECT_EQ(Marcados(), QList<int>{2});

        const QPalette& paleta = Grade()->palette();
        const QColor vermelho(255, 0, 0), amarelo(255, 255, 0);
        // Row 0 is current when the screen opens and shows the highlight. Row 1 is unmarked and
        // shows the base colour, and the marked row 2 shows red.
        EXPECT_EQ(Fundo(0), paleta.color(QPalette::Active, QPalette::Highlight));
        EXPECT_EQ(Fundo(1), paleta.color(QPalette::Active, QPalette::Base));
        EXPECT_EQ(Fundo(2), vermelho);
        // A marked row that is also current turns yellow, and row 0 falls back to the base colour
        // once it is no longer current.
        Grade()->setCurrentCell(2, 0);
        EXPECT_EQ(Fundo(2), amarelo);
        EXPECT_EQ(Fundo(0), paleta.color(QPalette::Active, QPalette::Base));

        // Neither Escape nor Enter does anything here.
        Tecla(Qt::Key_Escape);
        Tecla(Qt::Key_Return);
        EXPECT_TRUE(tela->isVisible());
    });
    // The close box sends nothing.
    EXPECT_TRUE(Aplicados().isEmpty());
}

TEST_F(BloqueiaBico, BotaoSemMudancaReenviaOEstadoAtualComCursorDeEspera) {
    // Status "5" marks only the first row.
    Inicia(kBicos, {QStringLiteral("5")});
    AbreEFaz([&] {
        EXPECT_EQ(Marcados(), QList<int>{0});
        QTest::mouseClick(tela->BitBtn1, Qt::LeftButton);
    });
    // One call for each of the four rows, in grid order: a block for the marked row and an
    // automatic release for each unmarked one. This happens even though the operator changed
    // nothing.
    EXPECT_EQ(Aplicados(), (QList<QByteArray>{"BloqueiaBico \"04\"", "AutoLibera \"05\"",
                                              "AutoLibera \"07\"", "AutoLibera \"44\""}));
    // Each of the four calls found the wait cursor set, and none remains once the screen closes.
    EXPECT_EQ(cursor->Cursores, QList<Qt::CursorShape>(4, Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(p.Relatados.isEmpty());
}

TEST_F(BloqueiaBico, EspacoEDuploCliqueTrocamAMarcaEOBotaoAplica) {
    Inicia();
    AbreEFaz([&] {
        // Row 2 is toggled twice and ends unmarked, and the double click on row 3 marks it. The
        // result is rows 1 and 3.
        Espaco(1);
        Espaco(2);
        Espaco(2);
        DuploClique(3);
        EXPECT_EQ(Marcados(), (QList<int>{1, 3}));
        QTest::mouseClick(tela->BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(Aplicados(), (QList<QByteArray>{"AutoLibera \"04\"", "BloqueiaBico \"05\"",
                                              "AutoLibera \"07\"", "BloqueiaBico \"44\""}));
    // The simulator's block list then holds the two blocked codes, 005 and 068.
    EXPECT_EQ(p.sim.Simconc({QStringLiteral("bloqueios")}),
              QByteArray("005 posicao=2\n068 posicao=1\n"));
}

TEST_F(BloqueiaBico, ListaVaziaNaoMarcaNemEnviaNada) {
    // A single "NULL" nozzle still makes a row, but neither Space nor a double click marks it, and
    // the button sends no call and reports no error.
    Inicia({{QStringLiteral("05"), QStringLiteral("NULL"), 2.5}});
    AbreEFaz([&] {
        ASSERT_EQ(Grade()->rowCount(), 1);
        Espaco(0);
        DuploClique(0);
        EXPECT_TRUE(Marcados().isEmpty());
        QTest::mouseClick(tela->BitBtn1, Qt::LeftButton);
    });
    EXPECT_TRUE(Aplicados().isEmpty());
    EXPECT_TRUE(p.Relatados.isEmpty());
}

TEST_F(BloqueiaBico, ChamadaQueFalhaParaOLacoRestauraOCursorEFechaATela) {
    QList<TBicoTeste> bicos = kBicos;
    // "X05" cannot be read as an integer, so the second row's call is expected to fail.
    bicos[1].CodConcentrador = QStringLiteral("X05");
    Inicia(bicos);
    AbreEFaz([&] { QTest::mouseClick(tela->BitBtn1, Qt::LeftButton); });
    // Only the first row's call goes out, so the loop stops at the failing row and sends nothing
    // for rows 3 and 4.
    EXPECT_EQ(Aplicados(), QList<QByteArray>{"AutoLibera \"04\""});
    EXPECT_EQ(p.Relatados, QStringList{QStringLiteral("'X05' não é um valor inteiro válido")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BloqueiaBico, StatusQueNaoSeLeNaoMostraATela) {
    QList<TBicoTeste> bicos = kBicos;
    bicos[1].CodConcentrador = QStringLiteral("X05");
    // Here the status "5" and the bad code make AbreTela throw EErro before the screen shows. No
    // timer is set, since the screen never opens.
    Inicia(bicos, {QStringLiteral("5")});
    EXPECT_THROW(tela->AbreTela(), EErro);
    EXPECT_FALSE(tela->isVisible());
}

TEST_F(BloqueiaBico, EnterNoBotaoComFocoAplicaEFecha) {
    Inicia();
    AbreEFaz([&] {
        Espaco(1);
        tela->BitBtn1->setFocus();
        // Enter on the focused button applies the marks as a click does.
        Tecla(Qt::Key_Return);
    });
    EXPECT_EQ(Aplicados(), (QList<QByteArray>{"AutoLibera \"04\"", "BloqueiaBico \"05\"",
                                              "AutoLibera \"07\"", "AutoLibera \"44\""}));
}

// A letter or a digit does not send the cursor to another row, so the space
// marks the row the operator was on.
TEST_F(BloqueiaBico, LetraNaGradeNaoMudaALinha) {
    Inicia();
    AbreEFaz([&] {
        // Codes start with 0, descriptions with B: each key alone would find one.
        for (const auto& [coluna, tecla] :
             {std::pair{0, "0"}, std::pair{1, "B"}, std::pair{2, "0"}}) {
            Grade()->setCurrentCell(2, coluna);
            // Waiting longer than Qt's keyboard input interval starts a new item-view keyboard
            // search for each key, so any row change would come from that single key.
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            Digita(QString::fromLatin1(tecla));
            EXPECT_EQ(Grade()->currentRow(), 2) << tecla;
        }
        Tecla(Qt::Key_Space);
        EXPECT_EQ(Marcados(), QList<int>{2});
    });
}

// The general error report's box lets events run: a second press of the
// button or the close box meanwhile neither calls the concentrator again nor
// frees the screen under its handler.
TEST_F(BloqueiaBico, DuranteACaixaDeErroOutroCliqueEOFecharEsperam) {
    QList<TBicoTeste> bicos = kBicos;
    bicos[1].CodConcentrador = QStringLiteral("X05");
    Inicia(bicos);
    // A copy of the environment whose error report clicks the button again and asks to close from
    // inside the report. The report runs while the first click's handler is still active.
    TAmbienteTela a = p.Ambiente();
    a.ReportaErro = [&](const QString& t) {
        p.Relatados.append(t);
        QTest::mouseClick(tela->BitBtn1, Qt::LeftButton);
        tela->close();
        // The close request made during the report leaves the screen open.
        EXPECT_TRUE(tela->isVisible());
    };
    // Replaces the screen Inicia built, so this one uses the environment with the hooked report.
    tela = std::make_unique<TFBloqDesbBico>(a);
    AbreEFaz([&] { QTest::mouseClick(tela->BitBtn1, Qt::LeftButton); });
    EXPECT_EQ(Aplicados(), QList<QByteArray>{"AutoLibera \"04\""});
    // One report and one call show that the nested click neither reached the concentrator again
    // nor raised a second error.
    EXPECT_EQ(p.Relatados.size(), 1);
}

}  // namespace
