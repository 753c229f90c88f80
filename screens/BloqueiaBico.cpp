/*
 * Loads the concentrator's nozzles into a five-column grid, marks those the driver reports as
 * blocked, and lets the operator toggle a mark with the space bar or a double click. On the
 * button, every listed nozzle is either blocked or released through the driver, and then the
 * screen is accepted. A delegate hands all cell painting to GridBombasDrawCell so marked rows get
 * their own colours. m_linhas runs row for row with the grid and holds the marks that painting,
 * toggling and applying read. m_ocupacao holds off a close until the button's action has ended,
 * and m_fechada makes a late click do nothing.
 */
#include "screens/BloqueiaBico.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Utilitarios.h"
#include "concentrator/ClassConcentrador.h"
#include "data/Bde.h"
#include "data/DataSet.h"
#include "screens/GradeBicos.h"

namespace {

// The third visible column, which holds the nozzle's concentrator code; the hidden columns follow
// it.
constexpr int ColConcentrador = 2;

const QString kMarca = QStringLiteral("*");

// Leaves every cell's look to the screen, so colours follow the marks in m_linhas rather than the
// item data.
class TDesenhoBico final : public QStyledItemDelegate {
  public:
    explicit TDesenhoBico(const TFBloqDesbBico* tela)
        : QStyledItemDelegate(const_cast<TFBloqDesbBico*>(tela)), m_tela(tela) {}
    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao,
               const QModelIndex& celula) const override {
        m_tela->GridBombasDrawCell(pintor, opcao, celula);
    }

  private:
    const TFBloqDesbBico* m_tela;
};

}  // namespace

TFBloqDesbBico::TFBloqDesbBico(TAmbienteTela ambiente, QWidget* pai)
    : QDialog(pai), m_ambiente(std::move(ambiente)) {
    setObjectName(QStringLiteral("FBloqDesbBico"));
    setWindowTitle(QStringLiteral("Bloqueia e Desbloqueia"));
    // Resizable, with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    // The outer size is set once the frame is known (showEvent).
    resize(TamanhoExterno);

    Bombas = new TQuery(this);
    Bombas->setObjectName(QStringLiteral("Bombas"));
    Bombas->SetSQL(SqlBicosConcentrador());

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    // Five columns: code, description, concentrator code, a hidden column 3 and the hidden mark
    // column 4.
    GridBombas = CriaGridBombas(5, this);
    GridBombas->setColumnHidden(3, true);
    GridBombas->setColumnHidden(ColunaMarca, true);
    GridBombas->setColumnWidth(ColBico, 65);
    GridBombas->setColumnWidth(ColDescricao, 253);
    GridBombas->setColumnWidth(ColConcentrador, 89);
    // Whole rows are selected, so no cell is ever edited.
    GridBombas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridBombas->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridBombas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBombas->setTabKeyNavigation(false);
    GridBombas->setItemDelegate(new TDesenhoBico(this));
    // Grid key presses pass through eventFilter, which hands them to GridBombasKeyDown.
    GridBombas->installEventFilter(this);
    // Executa catches whatever the toggle raises, so nothing escapes the Qt signal.
    connect(GridBombas, &QAbstractItemView::doubleClicked, this,
            [this] { m_ambiente.Executa([this] { GridBombasDblClick(); }); });
    coluna->addWidget(GridBombas, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                              QStringLiteral("&Bloquear / Desbloquear"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(132, 8, 160, 29);
    // The button's modal result ends the screen also when applying failed;
    // a close asked for while it runs waits for its end.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Pressed by its accelerator's timer inside a polling cycle, it waits
        // for the cycle's end.
        m_ambiente.QuandoForaDoCiclo([tela = QPointer<TFBloqDesbBico>(this)] {
            // A click that comes after the close finds nothing to apply.
            if (tela.isNull() || tela->m_fechada)
                return;
            // Marks the screen busy, so a done() arriving meanwhile is queued until the action
            // ends.
            tela->m_ocupacao.Executa([&tela] {
                // The screen is accepted even when BitBtn1Click raised, because the guard runs on
                // every exit.
                const auto fecha = qScopeGuard([&tela] { tela->accept(); });
                tela->m_ambiente.Executa([&tela] { tela->BitBtn1Click(); });
            });
        });
    });
    coluna->addWidget(Panel1);
}

TFBloqDesbBico::~TFBloqDesbBico() = default;

// A close while the button's action runs is retried through QuandoLivre once the action has ended.
// m_fechada is set before closing, so a click still queued outside the cycle finds the screen
// closed.
void TFBloqDesbBico::done(int resultado) {
    if (m_ocupacao.Ocupada()) {
        m_ocupacao.QuandoLivre([this, resultado] { done(resultado); });
        return;
    }
    m_fechada = true;
    QDialog::done(resultado);
}

void TFBloqDesbBico::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (m_dimensionada)
        return;
    m_dimensionada = true;
    // The frame belongs to the outer size; the window manager tells its
    // size only once the window is on screen.
    const QSize moldura = frameGeometry().size() - size();
    // With no frame reported, the inner size stays at TamanhoExterno. For example, an 8 x 30 frame
    // gives an inner size of 416 x 246.
    if (moldura.width() <= 0 && moldura.height() <= 0)
        return;
    // The centre is taken first, so the shrink keeps the window where it was centred.
    const QPoint centro = frameGeometry().center();
    resize(TamanhoExterno - moldura);
    QRect r = frameGeometry();
    r.moveCenter(centro);
    move(r.topLeft());
}

// The order matters: the data sets are bound before the query runs, and marking comes after
// filling because Marca indexes m_linhas. exec blocks until the dialog closes.
bool TFBloqDesbBico::AbreTela() {
    LigaDataSets(this, m_ambiente.CnVarmeno());
    PreencheGrid();
    MarcaBicosBloqueados();
    exec();
    return true;
}

QString TFBloqDesbBico::Celula(int linha, int coluna) const {
    return TextoCelula(GridBombas, linha, coluna);
}

// Bounds-checked because painting may ask about any row index.
bool TFBloqDesbBico::Marcado(int linha) const {
    return linha >= 0 && size_t(linha) < m_linhas.size() && m_linhas[size_t(linha)].Bloquear;
}

// Unchecked index: callers pass a row that exists in m_linhas. The mark goes both into the model
// and into the hidden column.
void TFBloqDesbBico::Marca(int linha, bool bloquear) {
    m_linhas[size_t(linha)].Bloquear = bloquear;
    DefineTextoCelula(GridBombas, linha, ColunaMarca, bloquear ? kMarca : QString());
}

TFBloqDesbBico::TLinhaBloqueio* TFBloqDesbBico::LinhaAtual() {
    const int linha = GridBombas->currentRow();
    // The placeholder row of an empty list has a blank code and counts as no row.
    if (linha < 0 || size_t(linha) >= m_linhas.size() ||
        Trim(m_linhas[size_t(linha)].CodBico).isEmpty())
        return nullptr;
    return &m_linhas[size_t(linha)];
}

void TFBloqDesbBico::PreencheGrid() {
    // Both lists grow in step, so grid row i is m_linhas[i].
    m_linhas.clear();
    std::vector<QStringList> celulas;
    for (const TBicoTela& b : LeBicosTela(*Bombas)) {
        m_linhas.push_back(TLinhaBloqueio{b.CodBico, b.Descricao, b.CodConcentrador, false});
        celulas.push_back({b.CodBico, b.Descricao, b.CodConcentrador, QString(), QString()});
    }
    // Keeps m_linhas the same length as the grid's single empty row when no nozzle exists.
    if (m_linhas.empty())
        m_linhas.emplace_back();
    PreencheGrade(GridBombas,
                  {QStringLiteral("Bico"), QStringLiteral("Descrição"),
                   QStringLiteral("Concentrador"), QString(), QString()},
                  celulas);
    GridBombas->setCurrentCell(0, ColBico);
}

void TFBloqDesbBico::MarcaBicosBloqueados() {
    // One status letter per position. For example, "LB" has B at position 2, so the nozzle with
    // concentrator code 5 is marked.
    const QString letras = m_ambiente.Driver().GetLeStatus();
    // Status position p (from 1) belongs to the nozzle whose code is p + 3.
    for (int p = 1; p <= letras.size(); ++p) {
        if (letras[p - 1] != QLatin1Char('B'))
            continue;
        // Every row with that code is marked, duplicates included.
        for (int linha = 0; linha < int(m_linhas.size()); ++linha) {
            if (StrToInt(m_linhas[size_t(linha)].CodConcentrador) == p + 3)
                Marca(linha, true);
        }
    }
}

void TFBloqDesbBico::MarcaDesmarcaBico() {
    TLinhaBloqueio* linha = LinhaAtual();
    if (linha == nullptr)
        return;
    // repaint draws at once, so the new colour shows before the next event.
    Marca(GridBombas->currentRow(), !linha->Bloquear);
    GridBombas->viewport()->repaint();
}

void TFBloqDesbBico::GridBombasKeyDown(int tecla, Qt::KeyboardModifiers) {
    // The space bar does nothing on the placeholder row.
    if (tecla == Qt::Key_Space && LinhaAtual() != nullptr)
        MarcaDesmarcaBico();
    // Shown at once, whatever the key did.
    repaint();
}

void TFBloqDesbBico::GridBombasDblClick() {
    MarcaDesmarcaBico();
}

void TFBloqDesbBico::GridBombasDrawCell(QPainter* pintor, const QStyleOptionViewItem& opcao,
                                        const QModelIndex& celula) const {
    const int linha = celula.row();
    // The current row is coloured as selected even when the selection state does not say so.
    const bool selecionada =
        linha == GridBombas->currentRow() || (opcao.state & QStyle::State_Selected);
    const bool marcada = Marcado(linha);
    const QPalette& paleta = opcao.palette;
    QColor fundo = paleta.color(QPalette::Base);
    QColor texto = paleta.color(QPalette::Text);
    // Selected and marked: yellow with red text. Selected only: the palette highlight. Marked
    // only: red with yellow text. The placeholder row never gets the red.
    if (selecionada && marcada) {
        fundo = QColor(255, 255, 0);
        texto = QColor(255, 0, 0);
    } else if (selecionada) {
        fundo = paleta.color(QPalette::Highlight);
        texto = paleta.color(QPalette::HighlightedText);
    } else if (marcada && !Trim(m_linhas[size_t(linha)].CodBico).isEmpty()) {
        fundo = QColor(255, 0, 0);
        texto = QColor(255, 255, 0);
    }
    pintor->save();
    pintor->setClipRect(opcao.rect);
    pintor->fillRect(opcao.rect, fundo);
    pintor->setPen(texto);
    pintor->setFont(opcao.font);
    // A 2-pixel inset from the top and left of the cell.
    pintor->drawText(opcao.rect.adjusted(2, 2, 0, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     celula.data(Qt::DisplayRole).toString());
    pintor->restore();
}

// Sends one call per real row: marked rows are blocked, and every other row is released. If a
// driver call raises, the rows after it are not sent, and the guard still restores the cursor.
void TFBloqDesbBico::BitBtn1Click() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restaura = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TConcentrador& driver = m_ambiente.Driver();
    for (const TLinhaBloqueio& l : m_linhas) {
        // The empty row of an empty list is no nozzle.
        if (Trim(l.CodBico).isEmpty())
            continue;
        if (l.Bloquear)
            driver.FBloqueiaBico(l.CodConcentrador);
        else
            driver.FLiberaBico(l.CodConcentrador);
    }
}

bool TFBloqDesbBico::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == GridBombas && evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // The key is handled before the grid sees it, so the space bar toggles the row that is
        // current when it is pressed.
        m_ambiente.Executa([&] { GridBombasKeyDown(tecla->key(), tecla->modifiers()); });
    }
    // The event is not consumed, so the grid still navigates with the same key.
    return QDialog::eventFilter(objeto, evento);
}

void TFBloqDesbBico::keyPressEvent(QKeyEvent* evento) {
    // No Enter or Escape of its own: neither presses a button nor closes.
    if (!EngoleEnterEscape(evento))
        QDialog::keyPressEvent(evento);
}
