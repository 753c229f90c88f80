/*
 * Drives the price-change screen TFAlteraPreco with real key presses, clicks and accelerators over
 * a station seeded by TPostoTelas, then checks the grid's cells, the message boxes recorded by
 * p.Caixas(), the prices stored in the database and the RefAltPreco and RefLePPL calls sent to the
 * concentrator. Every test uses the AlteraPreco fixture: the station must be seeded with Inicia
 * and the screen shown and active before the grid is touched. The parameterised suites take their
 * cases from small structs whose Nome names each instance. Hooks on p.posto.Dialogos.AoMostrar run
 * inside each box, so tests can check the transaction state and the stored prices at the moment a
 * box appears.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "PostoTelas.h"
#include "base/Erro.h"
#include "screens/AlteraPreco.h"

namespace {

// Expected box texts. kErroBomba is only a prefix: the box adds the failing nozzle's concentrator
// code after it.
const QString kBranco = QStringLiteral("O preço não pode ficar em branco!");
const QString kInvalido = QStringLiteral("Valor Inválido!");
const QString kZero = QStringLiteral("O preço tem que ser maior que zero!");
const QString kErroBomba = QStringLiteral("Erro ao atualizar o preco na Bomba: ");

// Each entry holds the nozzle, its concentrator code and its price. The fourth and fifth nozzles
// have the code "NULL" or an empty code, so the grid lists only the first three rows. Their
// database rows still exist, which lets tests show that OK leaves them untouched.
const QList<TBicoTeste> kTresBicos = {
    {QStringLiteral("01"), QStringLiteral("004"), 5.899},
    {QStringLiteral("02"), QStringLiteral("005"), 3.999},
    {QStringLiteral("03"), QStringLiteral("068"), 6.199},
    {QStringLiteral("04"), QStringLiteral("NULL"), 6.099},
    {QStringLiteral("05"), QString(), 2.5},
};

// Hands every call to the program's driver, except a price for one address,
// which the pump refuses.
class TDriverRecusaPreco final : public TConcentrador {
  public:
    // Holds only a reference to the real driver, so the wrapped driver must outlive this object.
    // Tests create it after Inicia and keep it in a unique_ptr for the whole test.
    TDriverRecusaPreco(TConcentrador& real, QString endereco)
        : m_real(real), m_endereco(std::move(endereco)) {}
    // Refuses only on an exact string match with the stored address. Every other nozzle reaches
    // the real driver, which still records its RefAltPreco call.
    void AlteraPrecoBico(const QString& Bico, std::uint8_t Modo, double Preco) override {
        if (Bico == m_endereco)
            throw EErro(QStringLiteral("bomba não respondeu"));
        m_real.AlteraPrecoBico(Bico, Modo, Preco);
    }
    // Reads go straight to the real driver, so the read-back after OK sees the prices the real
    // driver holds.
    double PrecoUnitario(const QString& Bico) override { return m_real.PrecoUnitario(Bico); }

  private:
    TConcentrador& m_real;
    QString m_endereco;
};

// Fixture shared by every suite. p owns the seeded station, the simulated concentrator and the
// recorded boxes. tela tracks the screen and becomes null once Qt frees it.
class AlteraPreco : public ::testing::Test {
  protected:
    // ASSERT_TRUE inside a void helper ends only Abre, not the calling test. Focus goes to the
    // grid so that later key presses reach it rather than a button.
    void Abre(const QList<TBicoTeste>& bicos = kTresBicos) {
        p.Inicia(bicos);
        tela = new TFAlteraPreco(p.Ambiente());
        ASSERT_TRUE(MostraAtiva(tela));
        Grade()->setFocus();
    }
    // data() may already be null if the screen was freed, and deleting null does nothing.
    // LiberaFechadas then frees any screen closed during the test, so none outlives p.
    void TearDown() override {
        delete tela.data();
        LiberaFechadas();
    }

    QTableWidget* Grade() { return tela->GridBombas; }
    QString Celula(int linha, int coluna) { return tela->Celula(linha, coluna); }
    // The point holds (row, column), not (x, y). QPoint(1, 2) means row 1, price column.
    QPoint Cursor() { return {Grade()->currentRow(), Grade()->currentColumn()}; }
    // Types into the price cell of a row, as the operator does: the first
    // key opens the cell's editor over the old price.
    void DigitaPreco(int linha, const QString& texto) {
        // Column 2 is the price column. For an empty text, F2 opens the editor over the old price,
        // Ctrl+A selects it and Backspace leaves the editor empty. For any other text, the first
        // typed key opens the editor itself and replaces the old price.
        Grade()->setCurrentCell(linha, 2);
        if (texto.isEmpty()) {
            Tecla(Qt::Key_F2);
            Tecla(Qt::Key_A, Qt::ControlModifier);
            Tecla(Qt::Key_Backspace);
        } else {
            Digita(texto);
        }
    }
    // Every RefAltPreco call sent since Inicia, in the order they were sent. Tests that press OK
    // twice use mid() to skip the earlier calls.
    QList<QByteArray> Precos() { return p.Chamadas("RefAltPreco"); }

    TPostoTelas p;
    // A QPointer, so tests can tell whether the screen was actually freed after it was closed.
    QPointer<TFAlteraPreco> tela;
    // What the launcher keeps of the open screen.
    QPointer<TFAlteraPreco> FAlteraPreco;
};

// Checks the layout and the data. The hidden fourth column keeps the concentrator code next to
// each row. A stored price of 5.899 is shown with a comma and three decimals as "5,899".
TEST_F(AlteraPreco, ListaOsBicosDoConcentradorComOPrecoNaMascara) {
    Abre();
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Alterar Preços das Bombas"));
    EXPECT_EQ(tela->size(), QSize(429, 249));
    EXPECT_EQ(tela->BtOk->text(), QStringLiteral("&OK"));
    EXPECT_EQ(tela->BtCancelar->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(tela->BtOk->geometry(), QRect(277, 207, 75, 25));
    EXPECT_EQ(tela->BtCancelar->geometry(), QRect(353, 207, 75, 25));
    QStringList cabecalhos;
    for (int c = 0; c < 3; ++c)
        cabecalhos.append(Grade()->horizontalHeaderItem(c)->text());
    EXPECT_EQ(cabecalhos, (QStringList{QStringLiteral("Bico"), QStringLiteral("Descrição"),
                                       QStringLiteral("Preço")}));
    EXPECT_EQ(Grade()->columnWidth(0), 65);
    EXPECT_EQ(Grade()->columnWidth(1), 253);
    EXPECT_EQ(Grade()->columnWidth(2), 89);
    EXPECT_TRUE(Grade()->isColumnHidden(3));
    EXPECT_EQ(Grade()->rowHeight(0), 18);

    // Nozzles without a concentrator code (NULL or empty) are not listed.
    ASSERT_EQ(Grade()->rowCount(), 3);
    // Each row is the nozzle, the description "BICO " plus the nozzle, the masked price and the
    // hidden concentrator code.
    const QStringList esperado[] = {{QStringLiteral("01"), QStringLiteral("BICO 01"),
                                     QStringLiteral("5,899"), QStringLiteral("004")},
                                    {QStringLiteral("02"), QStringLiteral("BICO 02"),
                                     QStringLiteral("3,999"), QStringLiteral("005")},
                                    {QStringLiteral("03"), QStringLiteral("BICO 03"),
                                     QStringLiteral("6,199"), QStringLiteral("068")}};
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ((QStringList{Celula(l, 0), Celula(l, 1), Celula(l, 2), Celula(l, 3)}),
                  esperado[l]);
}

// Neither a typed digit nor F2 followed by a digit may open an editor on the code or the
// description columns.
TEST_F(AlteraPreco, CodigoEDescricaoNaoSeEditam) {
    Abre();
    for (int coluna : {0, 1}) {
        Grade()->setCurrentCell(0, coluna);
        Digita(QStringLiteral("9"));
        Tecla(Qt::Key_F2);
        Digita(QStringLiteral("9"));
    }
    EXPECT_EQ(Celula(0, 0), QStringLiteral("01"));
    EXPECT_EQ(Celula(0, 1), QStringLiteral("BICO 01"));
}

// Nome names the instance. Celula is compared after Enter, and Caixa is the only box expected.
struct TPrecoDigitado {
    const char* Nome;
    QString Texto;
    QString Celula;  // what the cell holds after Enter
    QString Caixa;   // empty: accepted
};

class PrecoDigitado : public AlteraPreco, public ::testing::WithParamInterface<TPrecoDigitado> {};

// Enter only validates the cell. An accepted price moves the cursor down to the next row's price.
// A refused one shows a single Informacao box with an Ok button and leaves the cursor on the cell.
TEST_P(PrecoDigitado, EnterValidaACelula) {
    const TPrecoDigitado& caso = GetParam();
    Abre();
    DigitaPreco(0, caso.Texto);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Celula(0, 2), caso.Celula);
    if (caso.Caixa.isEmpty()) {
        // On failure, the message lists every box that appeared, separated by '|'.
        EXPECT_TRUE(p.Caixas().isEmpty()) << p.Caixas().join(u'|').toStdString();
        EXPECT_EQ(Cursor(), QPoint(1, 2));
    } else {
        ASSERT_EQ(p.Caixas(), QStringList{caso.Caixa});
        EXPECT_EQ(p.posto.Dialogos.Caixas[0].Tipo, TTipoMensagem::Informacao);
        EXPECT_EQ(p.posto.Dialogos.Caixas[0].Botoes, TBotoes::Ok);
        EXPECT_EQ(Cursor(), QPoint(0, 2));
    }
    EXPECT_EQ(QApplication::focusWidget(), Grade());
    // Enter stores nothing and sends nothing.
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("5.899"));
    EXPECT_TRUE(Precos().isEmpty());
}

// The mask formats before the zero check: "0,0004" becomes "0,000" and "-1" becomes "-1,000", and
// both are then refused as not above zero. Text that does not parse, such as a dot decimal or a
// trailing letter, stays exactly as typed. Empty text and text of only blanks are refused as
// blank.
INSTANTIATE_TEST_SUITE_P(
    Casos, PrecoDigitado,
    ::testing::Values(
        TPrecoDigitado{"VirgulaCompletaTresCasas", QStringLiteral("3,5"), QStringLiteral("3,500"),
                       QString()},
        TPrecoDigitado{"ArredondaNaMascara", QStringLiteral("4,12349"), QStringLiteral("4,123"),
                       QString()},
        TPrecoDigitado{"PontoRecusado", QStringLiteral("3.5"), QStringLiteral("3.5"), kInvalido},
        TPrecoDigitado{"LetrasRecusadas", QStringLiteral("3,5a"), QStringLiteral("3,5a"),
                       kInvalido},
        TPrecoDigitado{"ArredondaAZero", QStringLiteral("0,0004"), QStringLiteral("0,000"), kZero},
        TPrecoDigitado{"Negativo", QStringLiteral("-1"), QStringLiteral("-1,000"), kZero},
        TPrecoDigitado{"Apagado", QString(), QString(), kBranco},
        TPrecoDigitado{"SoBrancos", QStringLiteral("  "), QStringLiteral("  "), kBranco}),
    [](const auto& caso) { return std::string(caso.param.Nome); });

// Enter on the code or the description jumps to the same row's price without validating anything,
// so no box appears.
TEST_F(AlteraPreco, EnterNoCodigoOuNaDescricaoVaiAoPrecoDaMesmaLinha) {
    Abre();
    for (int coluna : {0, 1}) {
        Grade()->setCurrentCell(1, coluna);
        Tecla(Qt::Key_Return);
        EXPECT_EQ(Cursor(), QPoint(1, 2)) << coluna;
    }
    EXPECT_TRUE(p.Caixas().isEmpty());
}

// Enter walks down the price column. On the last row it moves the focus to OK, and Enter on OK
// stores and sends every row. Prices are stored with a dot and no trailing zeros: "3,500" is
// stored as "3.5" and "4,000" as "4". The unchanged third price is sent as well. Nozzle 04 is not
// in the grid, so it keeps 6.099.
TEST_F(AlteraPreco, EnterDesceAColunaDePrecosTerminaNoOkEOkGravaEEnviaTudo) {
    Abre();
    DigitaPreco(0, QStringLiteral("3,5"));
    Tecla(Qt::Key_Return);
    Digita(QStringLiteral("4"));
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Cursor(), QPoint(2, 2));
    // The last price unchanged: Enter without editing validates it too.
    Tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), tela->BtOk);
    Tecla(Qt::Key_Return);

    EXPECT_TRUE(p.Caixas().isEmpty()) << p.Caixas().join(u'|').toStdString();
    // Relatados collects reported errors, and an empty list means OK met no failure.
    EXPECT_TRUE(p.Relatados.isEmpty());
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("3.5"));
    EXPECT_EQ(p.Preco(QStringLiteral("02")), QStringLiteral("4"));
    EXPECT_EQ(p.Preco(QStringLiteral("03")), QStringLiteral("6.199"));
    // Only the price changes.
    EXPECT_EQ(p.Sql(QStringLiteral("SELECT COUNT(*) FROM Bombas WHERE Descricao = 'BICO ' || "
                                   "CodBico AND CodTanque = '01'")),
              QStringLiteral("5"));
    EXPECT_EQ(p.Preco(QStringLiteral("04")), QStringLiteral("6.099"));
    EXPECT_EQ(Precos(), (QList<QByteArray>{"RefAltPreco \"04\" 3.5 3", "RefAltPreco \"05\" 4 3",
                                           "RefAltPreco \"44\" 6.199 3"}));
    // The screen stays open after OK, with nothing left open on the connection.
    EXPECT_TRUE(tela->isVisible());
    // OK must leave no transaction open on the station connection.
    EXPECT_FALSE(p.C().Estacao().CnVarmeno().InTransaction());
}

// Row 0 is accepted, while row 1's "3.5" is refused on Enter, which gives the first kInvalido. OK
// then sends row 0 to the pump, meets row 1, rolls back and shows the second kInvalido. The
// database keeps both old prices, even though one RefAltPreco was already sent.
TEST_F(AlteraPreco, PrecoInvalidoNoOkDesfazTudoDepoisDeOPrimeiroTerChegadoABomba) {
    Abre();
    DigitaPreco(0, QStringLiteral("3,5"));
    Tecla(Qt::Key_Return);
    // Refused on Enter, the text stays in the cell until OK finds it.
    Digita(QStringLiteral("3.5"));
    Tecla(Qt::Key_Return);
    // Starts as true, so the test also fails if no box ever appears.
    bool transacaoNaCaixa = true;
    // Runs inside each box and records whether the transaction was still open at that moment.
    p.posto.Dialogos.AoMostrar = [&](const TDialogosRoteiro::Caixa&) {
        transacaoNaCaixa = p.C().Estacao().CnVarmeno().InTransaction();
    };
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);

    // The refusal is shown once the unit of work is undone.
    EXPECT_FALSE(transacaoNaCaixa);
    EXPECT_EQ(p.Caixas(), (QStringList{kInvalido, kInvalido}));
    EXPECT_EQ(Precos(), QList<QByteArray>{"RefAltPreco \"04\" 3.5 3"});
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("5.899"));
    EXPECT_EQ(p.Preco(QStringLiteral("02")), QStringLiteral("3.999"));
    EXPECT_FALSE(p.C().Estacao().CnVarmeno().InTransaction());
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(Grade()->currentColumn(), 2);
}

// CodigoSegundo replaces the second nozzle's code. DriverRecusa wraps the driver so that it throws
// for that nozzle. Codigo is the code the error box must show.
struct TBombaFalha {
    const char* Nome;
    QString CodigoSegundo;  // the second nozzle's concentrator code
    bool DriverRecusa;
    QString Codigo;  // as the message shows it
};

// The boxes come after the unit of work has ended, each with every price
// already committed: a box lets the polling cycle run, and it must not find
// the screen's work open while nobody answers.
class CaixasDepoisDaTransacao {
  public:
    // Overwrites any earlier AoMostrar hook, so construct it after the typing and before OK. For
    // each box it counts an open transaction and records the stored prices of nozzles 01, 02 and
    // 03 as one line. It keeps a reference to p, which must outlive it.
    explicit CaixasDepoisDaTransacao(TPostoTelas& p) : m_p(p) {
        p.posto.Dialogos.AoMostrar = [this](const TDialogosRoteiro::Caixa&) {
            if (m_p.C().Estacao().CnVarmeno().InTransaction())
                ++DentroDaTransacao;
            PrecosNaCaixa << m_p.Preco(QStringLiteral("01")) + u' ' +
                                 m_p.Preco(QStringLiteral("02")) + u' ' +
                                 m_p.Preco(QStringLiteral("03"));
        };
    }
    // Number of boxes shown while the transaction was still open. The tests expect 0.
    int DentroDaTransacao = 0;
    QStringList PrecosNaCaixa;

  private:
    TPostoTelas& m_p;
};

class BombaFalha : public AlteraPreco, public ::testing::WithParamInterface<TBombaFalha> {};

// The typed texts are "7,1" followed by the row number. Row 0 gives "7,10", stored as 7.1, and row
// 2 gives "7,12". One failing pump gives one box, shown after all three prices are committed. Only
// the first and third nozzles reach RefAltPreco.
TEST_P(BombaFalha, UmaMensagemEOsTresPrecosGravados) {
    const TBombaFalha& caso = GetParam();
    QList<TBicoTeste> bicos = kTresBicos;
    bicos[1].CodConcentrador = caso.CodigoSegundo;
    p.Inicia(bicos);
    // Declared at test scope so that p.Driver never points at a freed wrapper while the screen is
    // open.
    std::unique_ptr<TDriverRecusaPreco> recusa;
    if (caso.DriverRecusa) {
        recusa = std::make_unique<TDriverRecusaPreco>(*p.C().Concentrador(), QStringLiteral("05"));
        p.Driver = recusa.get();
    }
    tela = new TFAlteraPreco(p.Ambiente());
    ASSERT_TRUE(MostraAtiva(tela));
    Grade()->setFocus();
    for (int linha = 0; linha < 3; ++linha) {
        DigitaPreco(linha, QStringLiteral("7,1%1").arg(linha));
        Tecla(Qt::Key_Return);
    }
    const CaixasDepoisDaTransacao caixas(p);
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);

    EXPECT_EQ(p.Caixas(), QStringList{kErroBomba + caso.Codigo});
    EXPECT_EQ(caixas.DentroDaTransacao, 0);
    EXPECT_EQ(caixas.PrecosNaCaixa, QStringList{QStringLiteral("7.1 7.11 7.12")});
    EXPECT_TRUE(p.Relatados.isEmpty());
    EXPECT_EQ(Precos(),
              (QList<QByteArray>{"RefAltPreco \"04\" 7.1 3", "RefAltPreco \"44\" 7.12 3"}));
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("7.1"));
    EXPECT_EQ(p.Preco(QStringLiteral("02")), QStringLiteral("7.11"));
    EXPECT_EQ(p.Preco(QStringLiteral("03")), QStringLiteral("7.12"));
}

// DriverRecusa keeps the code 005 and makes the driver throw. CodigoNaoInteiro sets the code to
// "X05" and keeps the real driver. Either way, the box ends with the code as stored.
INSTANTIATE_TEST_SUITE_P(Casos, BombaFalha,
                         ::testing::Values(TBombaFalha{"DriverRecusa", QStringLiteral("005"), true,
                                                       QStringLiteral("005")},
                                           TBombaFalha{"CodigoNaoInteiro", QStringLiteral("X05"),
                                                       false, QStringLiteral("X05")}),
                         [](const auto& caso) { return std::string(caso.param.Nome); });

// Two pumps fail: one box each, in the grid's order, both after the commit.
TEST_F(AlteraPreco, DuasBombasFalhamUmaCaixaCadaNaOrdemDepoisDaTransacao) {
    // The first and third nozzles get codes starting with X, and only row 1's price changes. There
    // are two boxes in grid order. At the first box all prices are already committed, which is why
    // that box sees "5.899 4.1 6.199".
    QList<TBicoTeste> bicos = kTresBicos;
    bicos[0].CodConcentrador = QStringLiteral("X04");
    bicos[2].CodConcentrador = QStringLiteral("X68");
    p.Inicia(bicos);
    tela = new TFAlteraPreco(p.Ambiente());
    ASSERT_TRUE(MostraAtiva(tela));
    Grade()->setFocus();
    DigitaPreco(1, QStringLiteral("4,1"));
    Tecla(Qt::Key_Return);
    const CaixasDepoisDaTransacao caixas(p);
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);

    EXPECT_EQ(p.Caixas(), (QStringList{kErroBomba + QStringLiteral("X04"),
                                       kErroBomba + QStringLiteral("X68")}));
    EXPECT_EQ(caixas.DentroDaTransacao, 0);
    // Only the first box's snapshot is checked by value. The count shows that exactly two boxes
    // ran the hook.
    EXPECT_EQ(caixas.PrecosNaCaixa.size(), 2);
    EXPECT_EQ(caixas.PrecosNaCaixa.value(0), QStringLiteral("5.899 4.1 6.199"));
    EXPECT_EQ(Precos(), QList<QByteArray>{"RefAltPreco \"05\" 4.1 3"});
}

// Replaces ReportaErro on a copy of the environment. The hook records whether the transaction was
// open when the error is reported and then appends the text to Relatados, as the default handler's
// results are checked elsewhere.
TEST_F(AlteraPreco, ErroDoBancoAoGravarDesfazAntesDeReportar) {
    p.Inicia(kTresBicos);
    // Starts as true, so the check below fails if nothing is reported.
    bool abertaAoReportar = true;
    TAmbienteTela a = p.Ambiente();
    a.ReportaErro = [&](const QString& t) {
        abertaAoReportar = p.C().Estacao().CnVarmeno().InTransaction();
        p.Relatados.append(t);
    };
    tela = new TFAlteraPreco(a);
    ASSERT_TRUE(MostraAtiva(tela));
    // The third nozzle leaves the station while the screen is open.
    ExecutaSql(p.posto.Banco, QStringLiteral("DELETE FROM Bombas WHERE CodBico = '03'; COMMIT;"));
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);

    EXPECT_EQ(p.Relatados,
              QStringList{QStringLiteral("O bico 03 não existe mais no banco de dados.")});
    EXPECT_FALSE(abertaAoReportar);
    // The first two rows were already sent before the third nozzle failed. The database check
    // confirms that nozzle 01 still holds 5.899.
    EXPECT_EQ(Precos().size(), 2);
    EXPECT_EQ(p.Sql(QStringLiteral("SELECT COUNT(*) FROM Bombas WHERE PrecoVenda <> 5.899 AND "
                                   "CodBico = '01'")),
              QStringLiteral("0"));
    EXPECT_TRUE(tela->isVisible());
}

// Only a nozzle with the code "NULL" exists, so the grid shows one empty row. OK on it is refused
// as blank: nothing is sent and 6.099 stays stored.
TEST_F(AlteraPreco, SemBicoNoConcentradorUmaLinhaVaziaEOkNaoGravaNada) {
    Abre({{QStringLiteral("04"), QStringLiteral("NULL"), 6.099}});
    ASSERT_EQ(Grade()->rowCount(), 1);
    EXPECT_EQ(Celula(0, 0), QString());
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);
    EXPECT_EQ(p.Caixas(), QStringList{kBranco});
    EXPECT_TRUE(Precos().isEmpty());
    EXPECT_EQ(p.Preco(QStringLiteral("04")), QStringLiteral("6.099"));
}

// true closes with Escape, false with a click on Cancelar.
class FechaSemGravar : public AlteraPreco, public ::testing::WithParamInterface<bool> {};

// The typed "9" stays in the open editor and is never validated. Closing discards it without
// asking anything. FAlteraPreco stands for the launcher's pointer, and both pointers must be null
// once closed screens are freed.
TEST_P(FechaSemGravar, EscOuCancelar) {
    Abre();
    DigitaPreco(0, QStringLiteral("9"));
    FAlteraPreco = tela;
    if (GetParam())
        Tecla(Qt::Key_Escape);
    else
        QTest::mouseClick(tela->BtCancelar, Qt::LeftButton);
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(FAlteraPreco.isNull());
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("5.899"));
    EXPECT_TRUE(Precos().isEmpty());
    EXPECT_TRUE(p.Caixas().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Casos, FechaSemGravar, ::testing::Values(true, false),
                         [](const auto& caso) { return caso.param ? "Esc" : "Cancelar"; });

// A button acts on what the screen shows: the price still in the cell's
// editor is the cell's, however the button is pressed (the accelerator leaves
// the focus in the editor), and it is validated as Enter validates it.
struct TBotaoComEditor {
    const char* Nome;
    QString Digitado;
    bool Acelerador;  // Alt+O instead of a click on OK
    QString Celula;   // what the cell shows afterwards
    QString Caixa;    // empty: OK ran
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TBotaoComEditor& c, std::ostream* os) {
    *os << c.Nome;
}

class BotaoComEditorAberto : public AlteraPreco,
                             public ::testing::WithParamInterface<TBotaoComEditor> {};

// Enter on the code column moves to the price (see the Enter test above). The typed text then
// stays in an open editor when OK is pressed, whether by click or by Alt+O.
TEST_P(BotaoComEditorAberto, OkUsaOTextoDoEditor) {
    const TBotaoComEditor& caso = GetParam();
    Abre();
    Tecla(Qt::Key_Return);  // from the code to the price
    ASSERT_EQ(Cursor(), QPoint(0, 2));
    Digita(caso.Digitado);
    // Without an open editor, this suite would only repeat the Enter tests.
    ASSERT_NE(Grade()->indexWidget(Grade()->currentIndex()), nullptr) << "editor aberto";
    if (caso.Acelerador) {
        ASSERT_TRUE(Acelerador(tela, Qt::Key_O));
    } else {
        QTest::mouseClick(tela->BtOk, Qt::LeftButton);
    }
    EXPECT_EQ(Celula(0, 2), caso.Celula);
    if (caso.Caixa.isEmpty()) {
        EXPECT_TRUE(p.Caixas().isEmpty()) << p.Caixas().join(u'|').toStdString();
        EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("8.8"));
        // OK sends every row, including the two rows that were never edited.
        EXPECT_EQ(Precos(),
                  (QList<QByteArray>{"RefAltPreco \"04\" 8.8 3", "RefAltPreco \"05\" 3.999 3",
                                     "RefAltPreco \"44\" 6.199 3"}));
    } else {
        // Refused as on Enter: nothing stored, nothing sent to the pumps.
        EXPECT_EQ(p.Caixas(), QStringList{caso.Caixa});
        EXPECT_EQ(Cursor(), QPoint(0, 2));
        EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("5.899"));
        EXPECT_TRUE(Precos().isEmpty());
    }
    EXPECT_FALSE(p.C().Estacao().CnVarmeno().InTransaction());
    EXPECT_TRUE(tela->isVisible());
}

// "8,8" is masked to "8,800" and stored as 8.8. "8.8" stays as typed and is refused as invalid.
// "0" is masked to "0,000" and refused as zero. Each refusal leaves the cursor on row 0.
INSTANTIATE_TEST_SUITE_P(
    Casos, BotaoComEditorAberto,
    ::testing::Values(TBotaoComEditor{"Acelerador", QStringLiteral("8,8"), true,
                                      QStringLiteral("8,800"), QString()},
                      TBotaoComEditor{"Clique", QStringLiteral("8,8"), false,
                                      QStringLiteral("8,800"), QString()},
                      TBotaoComEditor{"AceleradorComPrecoInvalido", QStringLiteral("8.8"), true,
                                      QStringLiteral("8.8"), kInvalido},
                      TBotaoComEditor{"AceleradorComPrecoZero", QStringLiteral("0"), true,
                                      QStringLiteral("0,000"), kZero}),
    [](const auto& caso) { return std::string(caso.param.Nome); });

// Cancelar closes without asking about the price being typed.
TEST_F(AlteraPreco, CancelarPeloAceleradorComPrecoInvalidoNoEditorFechaSemGravar) {
    // Alt+C closes even though the editor holds the invalid "x". A click on Cancelar is not needed
    // to skip the check.
    Abre();
    DigitaPreco(0, QStringLiteral("x"));
    FAlteraPreco = tela;
    ASSERT_TRUE(Acelerador(tela, Qt::Key_C));
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(p.Caixas().isEmpty()) << p.Caixas().join(u'|').toStdString();
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("5.899"));
    EXPECT_TRUE(Precos().isEmpty());
}

// Enter on a focused Cancelar acts as the button itself, not as the screen's Enter navigation.
TEST_F(AlteraPreco, EnterNoCancelarComFocoFecha) {
    Abre();
    FAlteraPreco = tela;
    tela->BtCancelar->setFocus();
    Tecla(Qt::Key_Return);
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(Precos().isEmpty());
}

// Typing in a column that does not edit leaves the cursor on its row.
TEST_F(AlteraPreco, LetraNoCodigoOuNaDescricaoNaoMudaALinha) {
    // Waiting longer than the keyboard input interval makes each key start a fresh keyboard search
    // instead of extending the previous one. "0" or "B" alone would match the first row of its
    // column, so the cursor staying on row 2 shows that no search moved it. Both letter cases are
    // tried.
    Abre();
    // Codes start with 0, descriptions with B: each key alone would find one.
    for (const auto& [coluna, tecla] : {std::pair{0, "0"}, std::pair{1, "B"}, std::pair{1, "b"}}) {
        Grade()->setCurrentCell(2, coluna);
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        Digita(QString::fromLatin1(tecla));
        EXPECT_EQ(Cursor(), QPoint(2, coluna)) << tecla;
    }
    EXPECT_EQ(Celula(0, 0), QStringLiteral("01"));
}

// The OK pass lets events run in its boxes. A second OK meanwhile is
// ignored; a close waits for the end of the pass, which still commits.
class OkComCaixaAberta : public AlteraPreco, public ::testing::WithParamInterface<bool> {};

// The driver refuses nozzle 05, so OK shows exactly one box. Inside the first box, the hook either
// closes the screen or clicks OK again and checks that the screen still exists and is visible.
// rodadas keeps any later box from acting. Afterwards the pass has committed 7 for nozzle 01 and
// sent two prices. The screen is freed only in the case that closed it.
TEST_P(OkComCaixaAberta, SegundoOkIgnoradoEFechamentoDepoisDoFim) {
    const bool fecha = GetParam();
    Abre();
    FAlteraPreco = tela;
    int rodadas = 0;
    p.posto.Dialogos.AoMostrar = [&](const TDialogosRoteiro::Caixa&) {
        if (++rodadas > 1)
            return;
        if (fecha)
            tela->close();
        else
            tela->BtOk->click();
        EXPECT_FALSE(tela.isNull());
        EXPECT_TRUE(tela->isVisible());
    };
    std::unique_ptr<TDriverRecusaPreco> recusa =
        std::make_unique<TDriverRecusaPreco>(*p.C().Concentrador(), QStringLiteral("05"));
    p.Driver = recusa.get();
    DigitaPreco(0, QStringLiteral("7"));
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);
    EXPECT_EQ(p.Caixas(), QStringList{kErroBomba + QStringLiteral("005")});
    EXPECT_EQ(Precos().size(), 2);
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("7"));
    EXPECT_FALSE(p.C().Estacao().CnVarmeno().InTransaction());
    LiberaFechadas();
    EXPECT_EQ(tela.isNull(), fecha);
    EXPECT_EQ(FAlteraPreco.isNull(), fecha);
}

INSTANTIATE_TEST_SUITE_P(Casos, OkComCaixaAberta, ::testing::Bool(), [](const auto& caso) {
    return std::string(caso.param ? "Fechar" : "SegundoOk");
});

// An accelerator presses its button a moment later (Alt+O animates the
// click). When the screen was closed in that moment, Escape right after
// Alt+O say, and is not yet freed (the close came inside another loop), the
// late click finds a closed screen: it runs nothing, neither the prices nor
// a box of a screen that is gone.
TEST_F(AlteraPreco, CliqueQueChegaDepoisDoFechamentoNaoAge) {
    // close() does not free the screen at once; QPointer stays set until LiberaFechadas. The click
    // that follows finds the screen closed and must store, send and show nothing.
    Abre();
    FAlteraPreco = tela;
    DigitaPreco(0, QStringLiteral("8,8"));
    Tecla(Qt::Key_Return);
    tela->close();
    ASSERT_FALSE(tela.isNull());
    tela->BtOk->click();
    LiberaFechadas();
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(p.Caixas().isEmpty()) << p.Caixas().join(u'|').toStdString();
    EXPECT_EQ(p.Preco(QStringLiteral("01")), QStringLiteral("5.899"));
    EXPECT_TRUE(Precos().isEmpty());
}

// After OK has committed, every price sent is read back from its pump: one
// box lists the pumps that report another price, and the error log gets a
// line for each; the prices stay stored and sent as before.
struct TPrecoNaBomba {
    const char* Nome;
    QList<QStringList> Simulador;  // the pumps' behaviour, set after a first OK
    QStringList Linhas;            // of the box; empty: no box
    QStringList Log;
};

void PrintTo(const TPrecoNaBomba& caso, std::ostream* os) {
    *os << caso.Nome;
}

class PrecoNaBomba : public AlteraPreco, public ::testing::WithParamInterface<TPrecoNaBomba> {};

// The environment sends GravaLogErro to the station's log. A first OK sends the seeded prices and
// reads them back, which is why the later checks skip three calls with mid(3). The simulator is
// then set up to disagree, new prices are typed, and a second OK sends and reads back each nozzle.
TEST_P(PrecoNaBomba, OkLeDeVoltaOPrecoDeCadaBomba) {
    const TPrecoNaBomba& caso = GetParam();
    p.Inicia(kTresBicos);
    TAmbienteTela a = p.Ambiente();
    a.GravaLogErro = [this](const QString& t) { p.C().Log().GravaLogErro(t); };
    tela = new TFAlteraPreco(a);
    ASSERT_TRUE(MostraAtiva(tela));
    // The pumps start with the station's prices.
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);
    // The first OK must agree everywhere, so any box here would come from the setup itself.
    ASSERT_TRUE(p.Caixas().isEmpty()) << p.Caixas().join(u'|').toStdString();
    // Each list is passed as one simulator command, in order.
    for (const QStringList& ajuste : caso.Simulador)
        p.sim.Simconc(ajuste);

    Grade()->setFocus();
    const QString novos[] = {QStringLiteral("6,5"), QStringLiteral("4,5"), QStringLiteral("6,789")};
    for (int linha = 0; linha < 3; ++linha) {
        DigitaPreco(linha, novos[linha]);
        Tecla(Qt::Key_Return);
    }
    QTest::mouseClick(tela->BtOk, Qt::LeftButton);

    if (caso.Linhas.isEmpty()) {
        EXPECT_TRUE(p.Caixas().isEmpty()) << p.Caixas().join(u'|').toStdString();
    } else {
        // All disagreements go into a single Alerta box. Its lines are joined with '\r', between a
        // fixed heading and a fixed closing line.
        ASSERT_EQ(p.posto.Dialogos.Caixas.size(), 1u);
        EXPECT_EQ(p.posto.Dialogos.Caixas[0].Tipo, TTipoMensagem::Alerta);
        EXPECT_EQ(p.Caixas()[0],
                  QStringLiteral("A bomba informa outro preço nestes bicos (enviado, lido na "
                                 "bomba):\r") +
                      caso.Linhas.join(u'\r') +
                      QStringLiteral("\rConfira as bombas: elas podem estar cobrando o preço "
                                     "antigo."));
    }
    QStringList log;
    for (const QString& linha : caso.Log)
        log << TPosto::Carimbo() + linha;
    EXPECT_EQ(p.posto.ErrosLog(), log);
    // Stored and sent as ever; the box comes after the commit.
    EXPECT_EQ(p.Preco(QStringLiteral("02")), QStringLiteral("4.5"));
    EXPECT_EQ(Precos().mid(3),
              (QList<QByteArray>{"RefAltPreco \"04\" 6.5 3", "RefAltPreco \"05\" 4.5 3",
                                 "RefAltPreco \"44\" 6.789 3"}));
    // The read-back addresses each pump by its concentrator code, in grid order. RefAltPreco calls
    // are addressed differently.
    EXPECT_EQ(p.Chamadas("RefLePPL").mid(3),
              (QList<QByteArray>{"RefLePPL \"004\"", "RefLePPL \"005\"", "RefLePPL \"068\""}));
    EXPECT_FALSE(p.C().Estacao().CnVarmeno().InTransaction());
    EXPECT_TRUE(p.Relatados.isEmpty());
}

// Simulator commands. Going by the expected lines, after kRecusa the pump on 005 still reads
// 3,999, and after kArredonda the pump on 068 reads 6,790 for a sent 6,789. kIlegivel is the error
// text when the pump's price cannot be parsed.
const QStringList kRecusa = {QStringLiteral("preco-bomba"), QStringLiteral("005"),
                             QStringLiteral("recusa")};
const QStringList kArredonda = {QStringLiteral("preco-bomba"), QStringLiteral("068"),
                                QStringLiteral("arredonda"), QStringLiteral("2")};
const QString kIlegivel = QStringLiteral("'abc' is not a valid floating point value");

// Each line shows the nozzle, its code, the price sent and the price read, with comma decimals and
// three places. An unreadable price shows the error in its place. The log gets one line per
// disagreeing nozzle, worded differently from the box.
INSTANTIATE_TEST_SUITE_P(
    Casos, PrecoNaBomba,
    ::testing::Values(
        TPrecoNaBomba{"TodasConferem", {}, {}, {}},
        TPrecoNaBomba{"BombaRecusa",
                      {kRecusa},
                      {QStringLiteral("Bico 02 (005): 4,500, 3,999")},
                      {QStringLiteral(
                          "Preço diferente na bomba do bico 02 (005): enviado 4,500, lido 3,999")}},
        TPrecoNaBomba{
            "BombaArredondaEOutraRecusa",
            {kRecusa, kArredonda},
            {QStringLiteral("Bico 02 (005): 4,500, 3,999"),
             QStringLiteral("Bico 03 (068): 6,789, 6,790")},
            {QStringLiteral("Preço diferente na bomba do bico 02 (005): enviado 4,500, lido 3,999"),
             QStringLiteral(
                 "Preço diferente na bomba do bico 03 (068): enviado 6,789, lido 6,790")}},
        TPrecoNaBomba{
            "PrecoIlegivel",
            {{QStringLiteral("texto-ppl"), QStringLiteral("abc")}},
            {QStringLiteral("Bico 01 (004): 6,500, preço não lido (") + kIlegivel + u')',
             QStringLiteral("Bico 02 (005): 4,500, preço não lido (") + kIlegivel + u')',
             QStringLiteral("Bico 03 (068): 6,789, preço não lido (") + kIlegivel + u')'},
            {QStringLiteral("Preço da bomba do bico 01 (004) não lido: enviado 6,500, erro: ") +
                 kIlegivel,
             QStringLiteral("Preço da bomba do bico 02 (005) não lido: enviado 4,500, erro: ") +
                 kIlegivel,
             QStringLiteral("Preço da bomba do bico 03 (068) não lido: enviado 6,789, erro: ") +
                 kIlegivel}}),
    [](const auto& caso) { return std::string(caso.param.Nome); });

}  // namespace
