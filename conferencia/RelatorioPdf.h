#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <vector>

#include "conferencia/TextosConferencia.h"

class QChart;

// A table on as many A4 landscape pages as it takes, its header repeated on
// each, then a chart: below the table where it fits, else on a page of its
// own.
struct TRelatorioPdf {
    QString Titulo;         // on every page
    QStringList Cabecalho;  // below the title on the first page
    QStringList Colunas;
    std::vector<double> Larguras;  // shares of the page's width
    std::vector<bool> Direita;     // numbers
    std::vector<TLinhaTabela> Linhas;
    // Makes the chart when it is drawn; may be empty.
    std::function<QChart*()> Grafico;
    QString Rodape;  // beside the page number
    // Told as the rows are laid out and drawn (done, of how many); false
    // stops the document with ECancelado.
    std::function<bool(int, int)> Andamento;
};

// A long job stopped by the person who asked for it: nothing was written.
class ECancelado final : public std::exception {
  public:
    const char* what() const noexcept override { return "cancelado"; }
};

// The document's bytes; nothing is written anywhere.
QByteArray GeraPdf(const TRelatorioPdf& relatorio);
