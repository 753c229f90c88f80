/*
 * Reads the pump totalizers of the nozzles the user marks and stores every nozzle's reading
 * against the open shift. The grid shows the Bombas rows with the initial totalizer, which also
 * stands as the final one until a read. The user marks rows with the space bar, a double click or
 * the Marcar button, and the delegate paints marked rows. Reading fills in Final and Saida for
 * each marked row, showing progress in the footer and letting events run. OK then finds the open
 * shift, writes all lines in one transaction and closes the screen. m_linhas holds each row's
 * state and is addressed by grid row counted from 1.
 */
#include "screens/TirarEncerrantes.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/Relogio.h"
#include "base/Utilitarios.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/Transacao.h"
#include "screens/ConsultaTurno.h"
#include "screens/GradeBicos.h"
#include "screens/HabilitaAoSair.h"

namespace {

// Three decimals for every totalizer and litre figure on the screen.
const QString Mascara = QStringLiteral("0.000");
// The Marcar button's caption is its state: BtMarcarClick compares the caption with these two
// texts to decide which way to go.
const QString MarcarTodos = QStringLiteral("Marcar Todos");
const QString DesmarcarTodos = QStringLiteral("Desmarcar Todos");
// Written into the hidden mark column so the grid mirrors each row's Marcada flag.
const QString kMarca = QStringLiteral("*");

QString Formata(double valor) {
    return FormataNumero(Mascara, valor);
}

// Marked rows are painted by the screen; no cell opens an editor.
class TDesenhoBombas final : public QStyledItemDelegate {
  public:
    // The grid is the parent, so the delegate goes when the grid goes.
    explicit TDesenhoBombas(TFTirarEncerrantes& tela)
        : QStyledItemDelegate(tela.GridBombas), m_tela(tela) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The screen counts rows from 1, hence the +1. A marked row is drawn entirely by
        // GridBombasDrawCell.
        if (m_tela.GridBombasDrawCell(*painter, index.column(), index.row() + 1, option.rect))
            return;
        // The grid's own colours, with the text where a marked row writes it,
        // so marking a row does not make its text jump.
        QStyleOptionViewItem opcao = option;
        initStyleOption(&opcao, index);
        const QString texto = opcao.text;
        // The text is cleared so drawControl paints only the background and the selection. The
        // text is then drawn with the same 2-pixel offset that marked rows use.
        opcao.text.clear();
        const QWidget* grade = opcao.widget;
        QStyle* estilo = grade ? grade->style() : QApplication::style();
        estilo->drawControl(QStyle::CE_ItemViewItem, &opcao, painter, grade);
        const bool selecionada = opcao.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(
            opcao.palette.color(selecionada ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opcao.font);
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, texto);
        painter->restore();
    }

    // GridBombasGetEditText: the editor is closed before it opens.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // Returning no editor keeps every cell read-only even if the edit triggers change.
        return nullptr;
    }

  private:
    TFTirarEncerrantes& m_tela;
};

// The grid's own keys: the space bar reaches GridBombasKeyDown and then the
// grid, which still acts on it.
class TTeclasGrid final : public QObject {
  public:
    // The screen is the parent, so the filter goes when the screen goes.
    explicit TTeclasGrid(TFTirarEncerrantes& tela) : QObject(&tela), m_tela(tela) {}

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::KeyPress) {
            const auto* tecla = static_cast<QKeyEvent*>(evento);
            m_tela.GridBombasKeyDown(tecla->key(), tecla->modifiers());
        }
        // The base returns false, so after the screen sees the key the event still reaches the
        // grid.
        return QObject::eventFilter(objeto, evento);
    }

  private:
    TFTirarEncerrantes& m_tela;
};

}  // namespace

TFTirarEncerrantes::TFTirarEncerrantes(TAmbienteTela ambiente, QWidget* pai)
    : TFrmBasico(std::move(ambiente), pai) {
    setObjectName(QStringLiteral("FTirarEncerrantes"));
    MontaTela();
    FormCreate();
}

TFTirarEncerrantes::~TFTirarEncerrantes() = default;

void TFTirarEncerrantes::MontaTela() {
    setWindowTitle(QStringLiteral("Tirar Encerrantes"));
    // The size is fixed because every child below is placed by absolute geometry; the footer takes
    // the last 16 pixels.
    setFixedSize(565, 412);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 565, 366);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(1, 1, 1, 1);

    GridBombas = CriaGridBombas(ColunasGrid, Panel1);
    GridBombas->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int larguras[] = {65, 225, 86, 83, 82};
    // Only the first five columns get widths. The concentrator and mark columns are hidden but
    // keep their cells, which Celula reads.
    for (int c = 0; c < 5; ++c)
        GridBombas->setColumnWidth(c, larguras[c]);
    GridBombas->setColumnHidden(ColConcentrador, true);
    GridBombas->setColumnHidden(ColMarca, true);
    GridBombas->setSelectionMode(QAbstractItemView::ContiguousSelection);
    GridBombas->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Together with the delegate's null editor, no cell ever edits. Marking goes by the current
    // row only, not by the selection.
    GridBombas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBombas->setItemDelegate(new TDesenhoBombas(*this));
    GridBombas->installEventFilter(new TTeclasGrid(*this));
    connect(GridBombas, &QTableWidget::cellDoubleClicked, this,
            [this] { Ambiente().Executa([this] { GridBombasDblClick(); }); });
    layout->addWidget(GridBombas);

    auto botao = [this](const char* nome, const QString& texto, QRect r,
                        QStyle::StandardPixmap glifo, void (TFTirarEncerrantes::*clique)()) {
        auto* b = new QPushButton(style()->standardIcon(glifo), texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setGeometry(r);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, clique] {
            const auto acao = [this, clique] { (this->*clique)(); };
            // Cancel goes through ExecutaFechamento; every other button goes through ExecutaAcao.
            if (clique == &TFTirarEncerrantes::BtCancelarClick)
                ExecutaFechamento(acao);
            else
                ExecutaAcao(acao);
        });
        return b;
    };
    BtMarcar = botao("BtMarcar", MarcarTodos, QRect(4, 370, 135, 25), QStyle::SP_DialogApplyButton,
                     &TFTirarEncerrantes::BtMarcarClick);
    BtEncerrantes =
        botao("BtEncerrantes", QStringLiteral("Tirar Encerrantes das Bombas Selecionadas"),
              QRect(144, 370, 263, 25), QStyle::SP_BrowserReload,
              &TFTirarEncerrantes::BtEncerrantesClick);
    // A navy caption on the read button.
    QPalette navy = BtEncerrantes->palette();
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    BtEncerrantes->setPalette(navy);
    BtOk = botao("BtOk", QStringLiteral("&OK"), QRect(411, 370, 75, 25), QStyle::SP_DialogOkButton,
                 &TFTirarEncerrantes::BtOkClick);
    BtCancelar = botao("BtCancelar", QStringLiteral("&Cancelar"), QRect(487, 370, 75, 25),
                       QStyle::SP_DialogCancelButton, &TFTirarEncerrantes::BtCancelarClick);

    StRodape = new QStatusBar(this);
    StRodape->setObjectName(QStringLiteral("StRodape"));
    StRodape->setGeometry(0, 412 - 16, 565, 16);
    StRodape->setSizeGripEnabled(false);
    PainelRodape = new QLabel(StRodape);
    StRodape->addWidget(PainelRodape, 1);

    // Tab order: grid, OK, Cancel, read, Marcar.
    setTabOrder(GridBombas, BtOk);
    setTabOrder(BtOk, BtCancelar);
    setTabOrder(BtCancelar, BtEncerrantes);
    setTabOrder(BtEncerrantes, BtMarcar);

    // Owned by the screen, so the base form binds them to the connection.
    Bombas = new TQuery(this);
    Bombas->setObjectName(QStringLiteral("Bombas"));
    // Ordering by CodBico fixes the row order of the grid and of m_linhas.
    Bombas->SetSQL(QStringLiteral(
        "Select CodBico, Descricao, CodConcentrador, EncerranteIni From Bombas Order By CodBico"));
    MvTurno = new TDataSet(this);
    MvTurno->setObjectName(QStringLiteral("MvTurno"));
}

void TFTirarEncerrantes::FormCreate() {
    TFrmBasico::FormCreate();
    // The grid is filled after the base FormCreate has run, so Bombas is read only after the base
    // form's setup.
    PreencheGrid();
}

// --- The grid --------------------------------------------------------------

int TFTirarEncerrantes::LinhasDados() const {
    return GridBombas->rowCount();
}

QString TFTirarEncerrantes::Celula(int coluna, int linha) const {
    // Columns come first and rows are counted from 1, while the grid itself counts rows from 0.
    return TextoCelula(GridBombas, linha - 1, coluna);
}

void TFTirarEncerrantes::DefineCelula(int coluna, int linha, const QString& texto) {
    QTableWidgetItem* item = GridBombas->item(linha - 1, coluna);
    if (item == nullptr) {
        // A missing cell is created with the same enabled-and-selectable flags the grid fill uses,
        // so it never becomes editable.
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        GridBombas->setItem(linha - 1, coluna, item);
    }
    item->setText(texto);
}

bool TFTirarEncerrantes::Marcada(int linha) const {
    return Linha(linha).Marcada;
}

void TFTirarEncerrantes::Marca(int linha, bool marcada) {
    Linha(linha).Marcada = marcada;
    DefineCelula(ColMarca, linha, marcada ? kMarca : QString());
}

void TFTirarEncerrantes::PreencheGrid() {
    m_linhas.clear();
    std::vector<QStringList> celulas;
    for (const TBicoTela& b : LeBicosTela(*Bombas, QStringLiteral("EncerranteIni"))) {
        TLinhaEncerrante l{.CodBico = b.CodBico,
                           .Descricao = b.Descricao,
                           .CodConcentrador = b.CodConcentrador,
                           .Inicial = ComoMostrado(b.Valor)};
        // Until read, the final totalizer is the initial one.
        l.DefineFinal(l.Inicial);
        // One cell per column in grid order: code, description, initial, final, output,
        // concentrator, and an empty mark.
        celulas.push_back({l.CodBico, l.Descricao, Formata(l.Inicial), Formata(l.Final),
                           Formata(l.Saida), l.CodConcentrador, QString()});
        m_linhas.push_back(std::move(l));
    }
    // m_linhas is never left empty. The default line added when Bombas has no rows carries an
    // empty CodBico, which reading and storing skip.
    if (m_linhas.empty())
        m_linhas.emplace_back();
    PreencheGrade(GridBombas,
                  {QStringLiteral("Bico"), QStringLiteral("Descrição"), QStringLiteral("Inicial"),
                   QStringLiteral("Final"), QStringLiteral("Saida"), QString(), QString()},
                  celulas, Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

bool TFTirarEncerrantes::GridBombasDrawCell(QPainter& canvas, int coluna, int linha,
                                            const QRect& rect) {
    // An unmarked row returns false and the delegate draws it with the grid's own colours.
    if (!Marcada(linha))
        return false;
    canvas.save();
    // Marked rows get a light green fill and blue text.
    canvas.fillRect(rect, QColor(164, 255, 209));
    canvas.setPen(QColor(0, 0, 255));
    canvas.setFont(GridBombas->font());
    canvas.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Celula(coluna, linha));
    canvas.restore();
    return true;
}

void TFTirarEncerrantes::AlternaMarca() {
    // With no current row, currentRow gives -1, so linha is 0 and nothing toggles.
    const int linha = GridBombas->currentRow() + 1;
    if (linha < 1)
        return;
    Marca(linha, !Marcada(linha));
    // The repaint happens at once so the new colour shows without waiting for the event loop.
    GridBombas->viewport()->repaint();
}

void TFTirarEncerrantes::GridBombasKeyDown(int tecla, Qt::KeyboardModifiers /*shift*/) {
    if (tecla == Qt::Key_Space)
        AlternaMarca();
}

void TFTirarEncerrantes::GridBombasDblClick() {
    AlternaMarca();
}

void TFTirarEncerrantes::BtMarcarClick() {
    // The caption decides the direction and flips afterwards. A caption matching neither text
    // changes no mark.
    if (BtMarcar->text() == MarcarTodos) {
        for (int linha = 1; linha <= LinhasDados(); ++linha)
            Marca(linha, true);
        BtMarcar->setText(DesmarcarTodos);
    } else if (BtMarcar->text() == DesmarcarTodos) {
        for (int linha = 1; linha <= LinhasDados(); ++linha)
            Marca(linha, false);
        BtMarcar->setText(MarcarTodos);
    }
    GridBombas->viewport()->repaint();
}

// --- Reading ---------------------------------------------------------------

void TFTirarEncerrantes::HabilitaBotoes(bool habilitados) {
    for (QPushButton* b : {BtEncerrantes, BtMarcar, BtOk, BtCancelar})
        b->setEnabled(habilitados);
}

bool TFTirarEncerrantes::MostraRodape(const QString& texto) {
    PainelRodape->setText(texto);
    return DeixaEventosRodarem();
}

void TFTirarEncerrantes::BtEncerrantesClick() {
    // All four buttons stay off while the nozzles are read, so no second read, save or close can
    // start in the middle.
    HabilitaBotoes(false);
    // Also when something other than a reading fails, the screen stays usable.
    const QPointer<TFTirarEncerrantes> tela(this);
    // The guard re-enables the buttons through a QPointer, so it does nothing if the screen was
    // destroyed while events ran.
    const THabilitaAoSair habilita([tela] {
        if (tela)
            tela->HabilitaBotoes(true);
    });
    for (int linha = 1; linha <= LinhasDados(); ++linha) {
        TLinhaEncerrante& l = Linha(linha);
        // Only marked rows with a nozzle code are read.
        if (!l.Marcada || l.CodBico.isEmpty())
            continue;
        std::optional<double> valor;
        try {
            // One failed read ends the whole loop. Rows read before it keep their new values, and
            // the guard re-enables the buttons.
            valor = LeEncerranteBico(Ambiente().Driver(), l.CodConcentrador);
        } catch (const std::exception&) {
            Ambiente().Dialogos->Informacao(
                QStringLiteral("Erro ao consultar o encerrante do Bico: ") + l.CodConcentrador);
            return;
        }
        // A reading of another nozzle, or none, counts as zero; the zero
        // follows the decimal separator like every other number here.
        l.DefineFinal(valor.value_or(0));
        DefineCelula(ColFinal, linha, Formata(l.Final));
        DefineCelula(ColSaida, linha, Formata(l.Saida));
        // MostraRodape is false once the screen is gone, so the loop stops without touching it
        // again.
        if (!MostraRodape(QStringLiteral("Aguarde, Pesquisando Encerrante do Bico: ") + l.CodBico))
            return;
    }
    if (!MostraRodape(QStringLiteral("Ok, encerrantes lidos com sucesso...")))
        return;
    HabilitaBotoes(true);
    BtMarcarClick();
}

// --- Storing ---------------------------------------------------------------

void TFTirarEncerrantes::BtOkClick() {
    TDialogos& dialogos = *Ambiente().Dialogos;
    const QDateTime agora = Ambiente().Relogio->Agora();
    // The open shift is looked up by the clock's current date and time, passed as text.
    const std::optional<QString> ControleTurno =
        BuscaTurnoAberto(*MvTurno, DateToStr(agora.date()), TimeToStr(agora.time()), dialogos);
    if (!ControleTurno) {
        dialogos.Informacao(
            QStringLiteral("Não há turno aberto. Os encerrantes não serão gravados!"));
        return;
    }
    // The screen closes only when GravaEncerrantes returns true.
    if (GravaEncerrantes(*ControleTurno))
        close();
}

bool TFTirarEncerrantes::GravaEncerrantes(const QString& controleTurno) {
    TDialogos& dialogos = *Ambiente().Dialogos;
    // All lines are written in one transaction.
    TTransacao transacao(Ambiente().CnVarmeno(), TDonoTransacao::Tela);
    try {
        TGravacaoEncerrantes grava(Ambiente().CnVarmeno());
        // Every line with a nozzle code is written, marked or not. A line never read stores its
        // Final equal to its Inicial, so its Saida stays as PreencheGrid set it.
        for (int linha = 1; linha <= LinhasDados(); ++linha) {
            const TLinhaEncerrante& l = Linha(linha);
            if (l.CodBico.isEmpty())
                continue;
            // The clock is read again for each line, so lines written later carry a later time.
            grava.Grava(controleTurno, l, Ambiente().Relogio->Agora());
            // A screen gone meanwhile leaves its unit of work to the guard,
            // which undoes it.
            if (!MostraRodape(QStringLiteral("Aguarde, gravando Encerrante do Bico: ") + l.CodBico))
                return false;
        }
    } catch (...) {
        // Undone before the error is shown, so nothing of it waits open.
        transacao.Desfaz();
        // The error is rethrown after the undo, so it reaches the caller.
        throw;
    }
    try {
        // A failed commit is undone and reported, yet true is still returned, so BtOkClick closes
        // the screen in that case too.
        transacao.Confirma();
    } catch (const std::exception& e) {
        transacao.Desfaz();
        dialogos.Informacao(QStringLiteral("Erro ao gravar as informações no banco ") +
                            MensagemDe(e));
        return true;
    }
    dialogos.Informacao(QStringLiteral("Encerrantes gravados com sucesso!"));
    return true;
}

void TFTirarEncerrantes::BtCancelarClick() {
    close();
}
