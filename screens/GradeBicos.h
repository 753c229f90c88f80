#pragma once

class QAbstractItemView;
class QKeyEvent;
class QString;
class QTableWidget;
class QWidget;

// The nozzle grid every screen shows ("GridBombas"): a header and rows of a
// fixed 18 pixels, no row header, grid lines, no frame of its own. Typing a
// letter never moves the cursor to a row whose text starts with it: the next
// space would mark another nozzle than the one the operator was on.
QTableWidget* CriaGridBombas(int colunas, QWidget* pai);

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
