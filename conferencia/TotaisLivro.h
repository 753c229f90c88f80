#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "conferencia/LivroEncerrantes.h"

// Sums of the book's rows: per nozzle, product and day, and the movement
// book's lines (per day, product and nozzle).
struct TTotalLivro {
    QDate Dia;
    QString CodBico;
    QString Descricao;
    QString Tanque;
    QString Produto;
    // The first opening and the last closing summed in, in the book's order.
    TMililitros Abertura = 0;
    TMililitros Fechamento = 0;
    // Sums of the rows as they are printed.
    TMililitros LitrosEncerrante = 0;
    TMililitros Voltas = 0;
    TMililitros LitrosGravados = 0;
    TCentavos ValorGravado = 0;
    TCentavos ValorCobrado = 0;
    TMililitros Diferenca = 0;
    TMililitros Arredondamento = 0;
    TCentavos DiferencaValor = 0;
    int Abastecimentos = 0;
    int Linhas = 0;
    int Divergentes = 0;
    int NaoConferidos = 0;

    void Soma(const TLinhaConferencia& l);
};

TTotalLivro SomaLinhas(const std::vector<TLinhaConferencia>& linhas);
// In the order each first appears.
std::vector<TTotalLivro> TotaisPorBico(const std::vector<TLinhaConferencia>& linhas);
std::vector<TTotalLivro> TotaisPorProduto(const std::vector<TLinhaConferencia>& linhas);
// Each shift counts on its day (DtMovimento); by day.
std::vector<TTotalLivro> TotaisPorDia(const std::vector<TLinhaConferencia>& linhas,
                                      const std::vector<TTurnoConferencia>& turnos);
// By day, product and nozzle.
std::vector<TTotalLivro> MovimentoPorDia(const std::vector<TLinhaConferencia>& linhas,
                                         const std::vector<TTurnoConferencia>& turnos);
