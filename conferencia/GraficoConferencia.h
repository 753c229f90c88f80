#pragma once

#include <QRectF>
#include <vector>

#include "conferencia/LivroEncerrantes.h"
#include "conferencia/TotaisLivro.h"

class QChart;
class QPainter;

// Bar charts of litres by totalizer against litres stored; the caller owns
// the chart.
QChart* GraficoPorBico(const std::vector<TLinhaConferencia>& linhas);
QChart* GraficoPorDia(const std::vector<TTotalLivro>& dias);

// Draws the chart, laid out at `tamanho` (in the screen's units), scaled
// into `destino`; takes the chart over.
void DesenhaGrafico(QChart* grafico, QPainter& pintor, const QRectF& destino,
                    const QSizeF& tamanho);
