#pragma once

#include <QString>
#include <vector>

#include "screens/FormBasico.h"
#include "screens/LeituraEncerrante.h"

class QFrame;
class QLabel;
class QPainter;
class QPushButton;
class QStatusBar;
class QRect;
class QTableWidget;
class TDataSet;
class TQuery;

// "Tirar Encerrantes": every nozzle with its initial totalizer; the marked
// ones are read from the concentrator, and OK files one MvEncerrantes row per
// nozzle under the open shift. The screen keeps its rows (TLinhaEncerrante)
// and the grid shows them.
class TFTirarEncerrantes final : public TFrmBasico {
    Q_OBJECT
  public:
    // Creating the screen fills the grid from Bombas (FormCreate).
    explicit TFTirarEncerrantes(TAmbienteTela ambiente, QWidget* pai = nullptr);
    ~TFTirarEncerrantes() override;
    Q_DISABLE_COPY_MOVE(TFTirarEncerrantes)

    // Grid columns; 5 and 6 are hidden.
    enum Coluna {
        ColBico,
        ColDescricao,
        ColInicial,
        ColFinal,
        ColSaida,
        ColConcentrador,
        ColMarca
    };
    static constexpr int ColunasGrid = 7;

    // Grid rows count from 1 below the header row, as the operator sees them.
    // The text the grid shows.
    QString Celula(int coluna, int linha) const;
    int LinhasDados() const;
    bool Marcada(int linha) const;

    // Paints a cell of a marked row; false leaves the cell to the grid.
    bool GridBombasDrawCell(QPainter& canvas, int coluna, int linha, const QRect& rect);
    void GridBombasDblClick();
    // `tecla` is the Qt key; the space bar toggles the row's mark.
    void GridBombasKeyDown(int tecla, Qt::KeyboardModifiers shift);
    void BtMarcarClick();
    void BtEncerrantesClick();
    void BtOkClick();
    void BtCancelarClick();

    QFrame* Panel1 = nullptr;
    QTableWidget* GridBombas = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancelar = nullptr;
    QPushButton* BtEncerrantes = nullptr;
    QPushButton* BtMarcar = nullptr;
    QStatusBar* StRodape = nullptr;
    QLabel* PainelRodape = nullptr;

    TQuery* Bombas = nullptr;
    TDataSet* MvTurno = nullptr;

  private:
    void FormCreate();
    void MontaTela();
    void PreencheGrid();
    void DefineCelula(int coluna, int linha, const QString& texto);
    TLinhaEncerrante& Linha(int linha) { return m_linhas[size_t(linha - 1)]; }
    const TLinhaEncerrante& Linha(int linha) const { return m_linhas[size_t(linha - 1)]; }
    void Marca(int linha, bool marcada);
    void AlternaMarca();
    void HabilitaBotoes(bool habilitados);
    // Shows the progress text and lets events run; false once the screen
    // is gone.
    bool MostraRodape(const QString& texto);
    // Under the open shift `controleTurno`; false when the screen went away
    // while the rows were stored.
    bool GravaEncerrantes(const QString& controleTurno);

    // Row for row with the grid; with no nozzle, the grid's one empty row.
    std::vector<TLinhaEncerrante> m_linhas;
};
