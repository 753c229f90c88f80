#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <vector>

#include "screens/AmbienteTela.h"
#include "ui/Ocupacao.h"

class QPainter;
class QPushButton;
class QStyleOptionViewItem;
class QModelIndex;
class QTableWidget;
class TQuery;

// Lists the nozzles wired to the concentrator with their blocked state, lets
// the operator mark the ones to block and then blocks every marked nozzle and
// releases every other one. A plain screen: no Enter or Escape of its own.
//
// Grid rows are the nozzles, from 0, drawn from the screen's rows; the
// headers are the grid's own. Columns 3 and 4 are hidden; column 4 shows the
// block mark "*".
class TFBloqDesbBico final : public QDialog {
    Q_OBJECT
  public:
    TFBloqDesbBico(TAmbienteTela ambiente, QWidget* pai = nullptr);
    ~TFBloqDesbBico() override;
    Q_DISABLE_COPY_MOVE(TFBloqDesbBico)

    // Binds, fills, marks the blocked nozzles and shows the screen modally;
    // true once it has closed. Errors reach the caller.
    bool AbreTela();

    QTableWidget* GridBombas = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    TQuery* Bombas = nullptr;

    // `tecla` is the Qt key; the space bar toggles the row's mark.
    void GridBombasKeyDown(int tecla, Qt::KeyboardModifiers shift);
    void GridBombasDblClick();
    void GridBombasDrawCell(QPainter* pintor, const QStyleOptionViewItem& opcao,
                            const QModelIndex& celula) const;
    void BitBtn1Click();

    QString Celula(int linha, int coluna) const;
    bool Marcado(int linha) const;

    static constexpr int ColunaMarca = 4;
    // Frame included.
    static constexpr QSize TamanhoExterno{424, 276};

    // While the button's action runs the screen is not closed: the close is
    // done as soon as the action ends.
    void done(int resultado) override;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

  private:
    // One nozzle and whether it is to be blocked.
    struct TLinhaBloqueio {
        QString CodBico;
        QString Descricao;
        QString CodConcentrador;
        bool Bloquear = false;
    };

    void PreencheGrid();
    void MarcaBicosBloqueados();
    void MarcaDesmarcaBico();
    void Marca(int linha, bool bloquear);
    // The current row's nozzle; none on the empty row of an empty list.
    TLinhaBloqueio* LinhaAtual();

    // Row for row with the grid; with no nozzle, the grid's one empty row.
    std::vector<TLinhaBloqueio> m_linhas;

    TAmbienteTela m_ambiente;
    TOcupacao m_ocupacao;
    bool m_dimensionada = false;
    bool m_fechada = false;
};
