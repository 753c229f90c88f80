#pragma once

#include <QString>
#include <QStringList>
#include <Qt>
#include <vector>

class QAbstractItemView;
class QKeyEvent;
class QTableWidget;
class QWidget;
class TDataSet;

// Every nozzle grid starts with the nozzle's code and its description.
constexpr int ColBico = 0;
constexpr int ColDescricao = 1;

// A nozzle as the screens list it from their Bombas statement: its codes,
// its description and, when the statement reads it, one number (the sale
// price or the initial totalizer).
struct TBicoTela {
    QString CodBico;
    QString Descricao;
    QString CodConcentrador;
    double Valor = 0;
};

// The nozzles wired to the concentrator, by code, as the price and the
// block screens list them.
QString SqlBicosConcentrador();

// Opens `bombas` afresh and reads its rows in order; `colunaValor`, when
// given, is the column read into Valor.
std::vector<TBicoTela> LeBicosTela(TDataSet& bombas, const QString& colunaValor = QString());

// The nozzle grid every screen shows ("GridBombas"): a header and rows of a
// fixed 18 pixels, no row header, grid lines, no frame of its own. Typing a
// letter never moves the cursor to a row whose text starts with it: the next
// space would mark another nozzle than the one the operator was on.
QTableWidget* CriaGridBombas(int colunas, QWidget* pai);

// Fills the grid: the headers, then one row of cells (hidden columns
// included) per entry of `linhas`; with none, one empty row. Every cell
// gets `flags`, when given, in place of an item's own.
void PreencheGrade(QTableWidget* grid, const QStringList& cabecalhos,
                   const std::vector<QStringList>& linhas, Qt::ItemFlags flags = {});

// Writes the text of the view's open cell editor to its cell and closes the
// editor; false when no editor was open.
bool GravaEditorAberto(QAbstractItemView* grade);

// A cell's text (empty where the cell has no item), and setting it, creating
// the item where there is none.
QString TextoCelula(const QTableWidget* grid, int linha, int coluna);
void DefineTextoCelula(QTableWidget* grid, int linha, int coluna, const QString& texto);

// Whether the key is Enter or Escape, accepted here: the screens handle both
// by their own rules, never as the dialog's default button or rejection.
bool EngoleEnterEscape(QKeyEvent* evento);
