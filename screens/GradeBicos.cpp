/*
 * Builds and fills the nozzle grids the screens share, and reads the nozzle rows they list.
 * CriaGridBombas makes the grid, LeBicosTela turns the rows of a Bombas dataset into TBicoTela
 * values, and PreencheGrade writes rows of text into the grid. TextoCelula and DefineTextoCelula
 * read and write single cells, while GravaEditorAberto and EngoleEnterEscape serve the screens'
 * button and key handling. Nothing is kept between calls: each function works only on what it is
 * given.
 */
#include "screens/GradeBicos.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <algorithm>

#include "data/DataSet.h"

namespace {

class TGridBombas final : public QTableWidget {
  public:
    TGridBombas(int colunas, QWidget* pai) : QTableWidget(1, colunas, pai) {}
    // The empty override turns off the view's type-to-search, so a typed letter leaves the cursor
    // on the row it was on.
    void keyboardSearch(const QString& /*busca*/) override {}
};

}  // namespace

QTableWidget* CriaGridBombas(int colunas, QWidget* pai) {
    auto* grid = new TGridBombas(colunas, pai);
    grid->setObjectName(QStringLiteral("GridBombas"));
    grid->setFrameShape(QFrame::NoFrame);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setFixedHeight(18);
    grid->setShowGrid(true);
    return grid;
}

QString SqlBicosConcentrador() {
    return QStringLiteral(
        "Select CodBico, Descricao, CodConcentrador, PrecoVenda From Bombas where "
        "Coalesce(bombas.codconcentrador, '') <> '' Order By CodBico");
}

std::vector<TBicoTela> LeBicosTela(TDataSet& bombas, const QString& colunaValor) {
    std::vector<TBicoTela> bicos;
    // Closing before opening makes the read start from a fresh open even when the dataset was left
    // open; it is closed again after the loop.
    bombas.Close();
    bombas.Open();
    for (bombas.First(); !bombas.Eof(); bombas.Next()) {
        bicos.push_back(TBicoTela{
            .CodBico = bombas.AsString(QStringLiteral("CodBico")),
            .Descricao = bombas.AsString(QStringLiteral("Descricao")),
            .CodConcentrador = bombas.AsString(QStringLiteral("CodConcentrador")),
            .Valor = colunaValor.isEmpty() ? 0 : bombas.AsFloat(colunaValor),
        });
    }
    bombas.Close();
    return bicos;
}

void PreencheGrade(QTableWidget* grid, const QStringList& cabecalhos,
                   const std::vector<QStringList>& linhas, Qt::ItemFlags flags) {
    grid->setHorizontalHeaderLabels(cabecalhos);
    // clearContents drops the old items but keeps the headers just set.
    grid->clearContents();
    // At least one row stays: no entries give one empty row, three entries give three rows.
    grid->setRowCount(std::max<int>(1, int(linhas.size())));
    for (int linha = 0; linha < int(linhas.size()); ++linha) {
        for (int coluna = 0; coluna < linhas[size_t(linha)].size(); ++coluna) {
            auto* item = new QTableWidgetItem(linhas[size_t(linha)][coluna]);
            // The default empty flags keep each item's own flags; any other set replaces them
            // whole.
            if (flags != Qt::ItemFlags())
                item->setFlags(flags);
            grid->setItem(linha, coluna, item);
        }
    }
}

QString TextoCelula(const QTableWidget* grid, int linha, int coluna) {
    const QTableWidgetItem* item = grid->item(linha, coluna);
    return item ? item->text() : QString();
}

void DefineTextoCelula(QTableWidget* grid, int linha, int coluna, const QString& texto) {
    QTableWidgetItem* item = grid->item(linha, coluna);
    if (item == nullptr) {
        item = new QTableWidgetItem();
        grid->setItem(linha, coluna, item);
    }
    item->setText(texto);
}

bool GravaEditorAberto(QAbstractItemView* grade) {
    const QModelIndex celula = grade->currentIndex();
    // Only a widget open on the current cell counts; with no such widget, or no delegate for the
    // cell, nothing is written and the result is false.
    QWidget* editor = celula.isValid() ? grade->indexWidget(celula) : nullptr;
    QAbstractItemDelegate* delegado = editor ? grade->itemDelegateForIndex(celula) : nullptr;
    if (delegado == nullptr)
        return false;
    // commitData has the view write the editor's text to the model before closeEditor removes the
    // editor; in the other order the typed text would be lost.
    emit delegado->commitData(editor);
    emit delegado->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool EngoleEnterEscape(QKeyEvent* evento) {
    switch (evento->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Accepting the event keeps it from reaching the dialog's own Enter and Escape
            // handling.
            evento->accept();
            return true;
        default:
            return false;
    }
}
