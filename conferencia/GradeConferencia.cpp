#include "conferencia/GradeConferencia.h"

#include <QHeaderView>
#include <QTableWidget>

#include "screens/GradeBicos.h"

const QColor VermelhoConferencia(176, 0, 0);

namespace {

const QColor FundoVermelho(255, 226, 226);
const QColor FundoAviso(255, 244, 200);

}  // namespace

QTableWidget* CriaGradeConferencia(const QStringList& cabecalhos, const std::vector<int>& larguras,
                                   QWidget* pai) {
    QTableWidget* grade = CriaGridBombas(int(cabecalhos.size()), pai);
    // A long cause wraps in its cell instead of hiding behind an ellipsis.
    grade->setWordWrap(true);
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grade->setFrameShape(QFrame::StyledPanel);
    // Up to three lines of title.
    grade->horizontalHeader()->setFixedHeight(46);
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setHorizontalHeaderLabels(cabecalhos);
    for (std::size_t c = 0; c < larguras.size(); ++c)
        grade->setColumnWidth(int(c), larguras[c]);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setRowCount(0);
    return grade;
}

void PreencheGrade(QTableWidget* grade, const std::vector<TLinhaTabela>& linhas,
                   const std::vector<bool>& numericas) {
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
            if (c == colunas - 1 && !item->text().isEmpty())
                item->setToolTip(item->text().replace(QStringLiteral("; "), QStringLiteral("\n")));
            grade->setItem(int(i), c, item);
        }
        // A total's title runs over the empty cells after it.
        int vazias = 0;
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
    return item != nullptr && item->foreground().color() == VermelhoConferencia;
}

bool LinhaAmarela(const QTableWidget* grade, int linha) {
    const QTableWidgetItem* item = grade->item(linha, 0);
    return item != nullptr && item->background().color() == FundoAviso;
}
