#include "screens/GradeBicos.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

namespace {

class TGridBombas final : public QTableWidget {
  public:
    TGridBombas(int colunas, QWidget* pai) : QTableWidget(1, colunas, pai) {}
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
    QWidget* editor = celula.isValid() ? grade->indexWidget(celula) : nullptr;
    QAbstractItemDelegate* delegado = editor ? grade->itemDelegateForIndex(celula) : nullptr;
    if (delegado == nullptr)
        return false;
    emit delegado->commitData(editor);
    emit delegado->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool EngoleEnterEscape(QKeyEvent* evento) {
    switch (evento->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            evento->accept();
            return true;
        default:
            return false;
    }
}
