#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <vector>

#include "conferencia/TextosConferencia.h"

class QTableView;
class QTableWidget;
class QWidget;

// The reconciliation's grids: read-only rows, red where a nozzle differs,
// yellow where it is not checked, totals in bold; long texts wrap.
extern const QColor VermelhoConferencia;

QTableWidget* CriaGradeConferencia(const QStringList& cabecalhos, const std::vector<int>& larguras,
                                   QWidget* pai);
void PreencheGrade(QTableWidget* grade, const std::vector<TLinhaTabela>& linhas,
                   const std::vector<bool>& numericas);
bool LinhaVermelha(const QTableWidget* grade, int linha);
bool LinhaAmarela(const QTableWidget* grade, int linha);

// The period's grid over the book's rows as they are: a cell's text is made
// when the view asks for it, so a year of rows holds no item per cell.
class TModeloLivro final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TModeloLivro(QObject* pai = nullptr) : QAbstractTableModel(pai) {}

    // The rows and shifts stay the caller's until the next Define.
    void Define(const std::vector<TLinhaConferencia>* linhas,
                const std::vector<TTurnoConferencia>* turnos);
    // The row as shown: its fields and style.
    const TLinhaTabela& Linha(int linha) const;
    // The book's rows come first, then the totals.
    int LinhasDoLivro() const { return m_linhas ? int(m_linhas->size()) : 0; }

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

  private:
    const std::vector<TLinhaConferencia>* m_linhas = nullptr;
    const std::vector<TTurnoConferencia>* m_turnos = nullptr;
    std::vector<TLinhaTabela> m_totais;
    QStringList m_cabecalhos = CabecalhosLivro(true);
    std::vector<bool> m_numericas = NumericasLivro();
    // The view asks for a row's cells one after another.
    mutable int m_guardada = -1;
    mutable TLinhaTabela m_linha;
};

// A view over the model with the grids' look; `larguras` as above.
QTableView* CriaGradeLivro(TModeloLivro* modelo, const std::vector<int>& larguras, QWidget* pai);
// After Define: the totals' titles over their empty cells, and the rows'
// heights (to their text, where there are few enough to measure).
void AjustaGradeLivro(QTableView* grade);
