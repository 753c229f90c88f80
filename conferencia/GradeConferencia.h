#pragma once

#include <QColor>
#include <QStringList>
#include <vector>

#include "conferencia/TextosConferencia.h"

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
