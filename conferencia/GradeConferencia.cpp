/*
 * Builds and fills the on-screen tables of the reconciliation. For a shift, CriaGradeConferencia
 * makes a QTableWidget and PreencheGrade copies TLinhaTabela rows into items styled by Estilo;
 * LinhaVermelha and LinhaAmarela read that styling back from the first cell. For a book,
 * TModeloLivro serves rows on demand from pointers to the book's lines and shifts, plus totals
 * computed once in Define, and keeps only the last row it built. CriaGradeLivro shows that model
 * in a QTableView, and AjustaGradeLivro, run after Define, spans the total titles and sets the row
 * heights.
 */
#include "conferencia/GradeConferencia.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>

#include "screens/GradeBicos.h"

// Used both as the red text colour and as the marker that LinhaVermelha compares against.
const QColor VermelhoConferencia(176, 0, 0);

namespace {

const QColor FundoVermelho(255, 226, 226);
// Also the marker that LinhaAmarela compares, so no other style may use this background.
const QColor FundoAviso(255, 244, 200);

// Titles of up to four lines, a little smaller than the cells: fifteen
// columns share the screen's width.
void FormataCabecalho(QHeaderView* cabecalho) {
    QFont fonte = cabecalho->font();
    // The font is shrunk only when its size is given in points, since pointSizeF() is -1 for a
    // font sized in pixels. With a line spacing of 15 px, the header is 15 × 4 + 6 = 66 px tall.
    if (fonte.pointSizeF() > 0)
        fonte.setPointSizeF(fonte.pointSizeF() * 0.85);
    cabecalho->setFont(fonte);
    cabecalho->setFixedHeight(QFontMetrics(fonte).lineSpacing() * 4 + 6);
}

// Each column at least as wide as the longest line of its title: a title
// cut at both ends ("obrado -", "reço unit") tells the reader nothing.
void DefineLarguras(QTableView* grade, const std::vector<int>& larguras) {
    const QHeaderView* cabecalho = grade->horizontalHeader();
    const QFontMetrics medida = cabecalho->fontMetrics();
    // Adds the style's header margin on each side plus 4 px.
    const int margem =
        2 * cabecalho->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cabecalho) + 4;
    const QAbstractItemModel* modelo = grade->model();
    for (int c = 0; c < modelo->columnCount(); ++c) {
        int titulo = 0;
        for (const QString& linha :
             modelo->headerData(c, Qt::Horizontal).toString().split(QLatin1Char('\n')))
            titulo = std::max(titulo, medida.horizontalAdvance(linha));
        // A column with no given width counts as 0, so its title decides. With a given width of
        // 60, a 80 px title and a 12 px margin, the column gets 92.
        const int dada = std::size_t(c) < larguras.size() ? larguras[std::size_t(c)] : 0;
        grade->setColumnWidth(c, std::max(dada, titulo + margem));
    }
}

}  // namespace

QTableWidget* CriaGradeConferencia(const QStringList& cabecalhos, const std::vector<int>& larguras,
                                   QWidget* pai) {
    QTableWidget* grade = CriaGridBombas(int(cabecalhos.size()), pai);
    // A long cause wraps in its cell instead of hiding behind an ellipsis.
    grade->setWordWrap(true);
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grade->setFrameShape(QFrame::StyledPanel);
    FormataCabecalho(grade->horizontalHeader());
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setHorizontalHeaderLabels(cabecalhos);
    // Must come after the labels are set, because the widths are measured from the model's header
    // texts.
    DefineLarguras(grade, larguras);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setRowCount(0);
    return grade;
}

void PreencheGrade(QTableWidget* grade, const std::vector<TLinhaTabela>& linhas,
                   const std::vector<bool>& numericas) {
    // Spans and items of the previous fill are dropped first, so a shorter or differently styled
    // list leaves nothing behind.
    grade->clearSpans();
    grade->clearContents();
    // Sized to their text once filled: per row while filling costs too much
    // on a month of rows.
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->setRowCount(int(linhas.size()));
    const int colunas = grade->columnCount();
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const TLinhaTabela& l = linhas[i];
        for (int c = 0; c < colunas; ++c) {
            // Missing fields show as empty cells. Each new item is owned by the table once setItem
            // places it.
            auto* item = new QTableWidgetItem(c < l.Campos.size() ? l.Campos[c] : QString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (std::size_t(c) < numericas.size() && numericas[std::size_t(c)])
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (l.Estilo == TEstiloLinha::Vermelha) {
                item->setForeground(VermelhoConferencia);
                item->setBackground(FundoVermelho);
            } else if (l.Estilo == TEstiloLinha::Aviso) {
                item->setBackground(FundoAviso);
            } else if (l.Estilo == TEstiloLinha::Total) {
                QFont negrito = item->font();
                negrito.setBold(true);
                item->setFont(negrito);
            }
            // The last column carries causes joined by "; ", and its tooltip shows one per line.
            if (c == colunas - 1 && !item->text().isEmpty())
                item->setToolTip(item->text().replace(QStringLiteral("; "), QStringLiteral("\n")));
            grade->setItem(int(i), c, item);
        }
        // A total's title runs over the empty cells after it.
        int vazias = 0;
        // Counts the empty fields right after the title, stopping before the last column. For
        // ["Total","","","5,0",...] the count is 2, so the title spans columns 0 to 2.
        while (l.Estilo == TEstiloLinha::Total && 1 + vazias < l.Campos.size() &&
               l.Campos[1 + vazias].isEmpty() && 1 + vazias < colunas - 1)
            ++vazias;
        if (vazias > 0)
            grade->setSpan(int(i), 0, 1, 1 + vazias);
    }
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

bool LinhaVermelha(const QTableWidget* grade, int linha) {
    const QTableWidgetItem* item = grade->item(linha, 0);
    // Reads the styling set by PreencheGrade, so a row with no item in column 0 counts as not red.
    return item != nullptr && item->foreground().color() == VermelhoConferencia;
}

bool LinhaAmarela(const QTableWidget* grade, int linha) {
    const QTableWidgetItem* item = grade->item(linha, 0);
    return item != nullptr && item->background().color() == FundoAviso;
}

// Stores pointers only, so both vectors must stay alive while the model shows them. Clearing the
// cached index keeps a row built from the old data from being served again.
void TModeloLivro::Define(const std::vector<TLinhaConferencia>* linhas,
                          const std::vector<TTurnoConferencia>* turnos) {
    beginResetModel();
    m_linhas = linhas;
    m_turnos = turnos;
    m_totais = linhas && turnos ? TotaisDoLivro(*linhas, *turnos) : std::vector<TLinhaTabela>();
    m_guardada = -1;
    endResetModel();
}

// Indices past the book lines go to the totals: with 100 lines, row 102 is m_totais[2]. Each role
// of each cell asks again, so the last book row is kept. The reference stays valid until a
// different book row is requested.
const TLinhaTabela& TModeloLivro::Linha(int linha) const {
    const int livro = m_linhas ? int(m_linhas->size()) : 0;
    if (linha >= livro)
        return m_totais[std::size_t(linha - livro)];
    if (linha != m_guardada) {
        const TLinhaConferencia& l = (*m_linhas)[std::size_t(linha)];
        m_linha = LinhaLivro(l, (*m_turnos)[std::size_t(l.Turno)]);
        m_guardada = linha;
    }
    return m_linha;
}

int TModeloLivro::rowCount(const QModelIndex& pai) const {
    // Flat table: only the root has rows, and the count is the book lines plus the totals.
    return pai.isValid() ? 0 : int((m_linhas ? m_linhas->size() : 0) + m_totais.size());
}

int TModeloLivro::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : int(m_cabecalhos.size());
}

QVariant TModeloLivro::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= rowCount())
        return {};
    const TLinhaTabela& l = Linha(indice.row());
    const int c = indice.column();
    const QString texto = c < l.Campos.size() ? l.Campos[c] : QString();
    switch (papel) {
        case Qt::DisplayRole:
            return texto;
        case Qt::ToolTipRole:
            // Same tooltip rule as PreencheGrade, so both grids show their causes the same way.
            return c == columnCount() - 1 && !texto.isEmpty()
                       ? QVariant(
                             QString(texto).replace(QStringLiteral("; "), QStringLiteral("\n")))
                       : QVariant();
        case Qt::TextAlignmentRole:
            return std::size_t(c) < m_numericas.size() && m_numericas[std::size_t(c)]
                       ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                       : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::ForegroundRole:
            return l.Estilo == TEstiloLinha::Vermelha ? QVariant(VermelhoConferencia) : QVariant();
        case Qt::BackgroundRole:
            if (l.Estilo == TEstiloLinha::Vermelha)
                return FundoVermelho;
            if (l.Estilo == TEstiloLinha::Aviso)
                return FundoAviso;
            return {};
        case Qt::FontRole:
            if (l.Estilo == TEstiloLinha::Total) {
                QFont negrito;
                negrito.setBold(true);
                return negrito;
            }
            return {};
        default:
            return {};
    }
}

QVariant TModeloLivro::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    // Other roles and the vertical header fall back to the base class.
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao < m_cabecalhos.size())
        return m_cabecalhos[secao];
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

QTableView* CriaGradeLivro(TModeloLivro* modelo, const std::vector<int>& larguras, QWidget* pai) {
    auto* grade = new QTableView(pai);
    grade->setModel(modelo);
    grade->setWordWrap(true);
    grade->setShowGrid(true);
    grade->setFrameShape(QFrame::StyledPanel);
    grade->verticalHeader()->setVisible(false);
    grade->horizontalHeader()->setHighlightSections(false);
    FormataCabecalho(grade->horizontalHeader());
    grade->horizontalHeader()->setStretchLastSection(true);
    DefineLarguras(grade, larguras);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    return grade;
}

// Every row after LinhasDoLivro() is treated as a total and spanned the same way PreencheGrade
// does, without checking its Estilo.
void AjustaGradeLivro(QTableView* grade) {
    // Measuring each row asks for every cell: past a few thousand rows they
    // keep a height of three lines, the whole text in the tooltip.
    constexpr int MaximoMedidas = 5000;
    const auto* modelo = static_cast<const TModeloLivro*>(grade->model());
    const int linhas = modelo->rowCount();
    grade->clearSpans();
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Three lines plus 4 px is the fixed height that remains when the rows are not measured.
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().lineSpacing() * 3 + 4);
    const int colunas = modelo->columnCount();
    for (int i = modelo->LinhasDoLivro(); i < linhas; ++i) {
        const TLinhaTabela& l = modelo->Linha(i);
        // A total's title runs over the empty cells after it.
        int vazias = 0;
        while (1 + vazias < l.Campos.size() && l.Campos[1 + vazias].isEmpty() &&
               1 + vazias < colunas - 1)
            ++vazias;
        if (vazias > 0)
            grade->setSpan(i, 0, 1, 1 + vazias);
    }
    // With up to 5000 rows, each row is sized to its text.
    if (linhas <= MaximoMedidas)
        grade->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}
