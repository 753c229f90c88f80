#pragma once

#include <QString>
#include <vector>

#include "screens/FormBasico.h"

class QPushButton;
class QStatusBar;
class QTableWidget;
class TQuery;

// Lists the nozzles wired to the concentrator with their price, takes new
// prices and, on OK, stores each one and sends it to its pump.
//
// Grid rows are the nozzles, from 0, drawn from the screen's rows; the
// headers are the grid's own. Column 3 is hidden and holds the concentrator
// code. The price column is the operator's: what he types is judged
// (ValidaCampo) and then kept in the row.
class TFAlteraPreco final : public TFrmBasico {
    Q_OBJECT
  public:
    explicit TFAlteraPreco(TAmbienteTela ambiente, QWidget* pai = nullptr);
    ~TFAlteraPreco() override;
    Q_DISABLE_COPY_MOVE(TFAlteraPreco)

    QWidget* Panel1 = nullptr;
    QTableWidget* GridBombas = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancelar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TQuery* Bombas = nullptr;

    // Whether a cell editor may open: code and description are read-only.
    bool GridBombasGetEditText(int coluna, int linha) const;
    // `tecla` is the Qt key; only Enter is the screen's.
    void GridBombasKeyDown(int tecla, Qt::KeyboardModifiers shift);
    bool ValidaCampo(int coluna, int linha);
    void BtOkClick();
    void BtCancelarClick();

    QString Celula(int linha, int coluna) const;

  protected:
    void FormCreate();
    bool AceitaEdicao() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    // One nozzle: its codes and description, the price read when the grid
    // was filled (or stored by the last OK), and the price the cell holds
    // as last judged.
    struct TLinhaPreco {
        QString CodBico;
        QString Descricao;
        QString CodConcentrador;
        double PrecoLido = 0;
        double Preco = 0;
    };

    void PreencheGrid();
    void DefineCelula(int linha, int coluna, const QString& texto);
    // Refuses the cell with a message and leaves the cursor in the price
    // column of the row it is on. Inside OK's unit of work the message waits
    // for the unit's end.
    bool Recusa(const QString& mensagem);
    // OK's unit of work: every row stored and sent, or all undone when a
    // row is refused (false). Shows nothing: the concentrator codes of the
    // pumps that failed go to `falhas`, in grid order.
    bool GravaEEnvia(QStringList& falhas, std::vector<int>& enviadas);
    void GravaPreco(TQuery& grava, int linha);
    void EnviaPreco(int linha);
    // The boxes OK's unit of work held back, in order, once it has ended.
    void MostraAdiadas(const QStringList& falhas);
    // Reads back from its pump the price of each row sent; one box lists the
    // pumps that report another one, and the error log gets a line each.
    void ConferePrecosNasBombas(const std::vector<int>& linhas);
    // Tells the capture's price check which prices were in force until now.
    void RegistraAlteracoes();

    // Row for row with the grid; with no nozzle, the grid's one empty row.
    std::vector<TLinhaPreco> m_linhas;
    // OK's unit of work is open: boxes wait (a box lets the polling cycle
    // run, and it must not find the screen's work open for its length).
    bool m_naUnidade = false;
    QString m_recusaAdiada;
};
