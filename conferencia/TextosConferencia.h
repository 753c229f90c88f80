#pragma once

#include <QString>
#include <QStringList>

#include "conferencia/LivroEncerrantes.h"
#include "conferencia/TotaisLivro.h"

// What the screen, the CSV and the PDF write for the book's rows: the same
// texts everywhere, in the system's number format.

// Three decimals, two for money; never "-0,000".
QString FormataLitros(double valor);
QString FormataReais(double valor);
// The book's own numbers, exact: thousandths of a litre, cents.
QString TextoLitros(TMililitros ml);
QString TextoReais(TCentavos centavos);

// What a row or a total found, in the columns every table and the CSV give
// it in that order: litres stored, fuelings, their value at unit prices,
// what the pumps charged and the two's difference, the litres' difference,
// rounding and the difference in money.
template <typename TApurado>
QStringList Apuracao(const TApurado& a) {
    return {TextoLitros(a.LitrosGravados),
            QString::number(a.Abastecimentos),
            TextoReais(a.ValorGravado),
            TextoReais(a.ValorCobrado),
            TextoReais(a.ValorCobrado - a.ValorGravado),
            TextoLitros(a.Diferenca),
            TextoLitros(a.Arredondamento),
            TextoReais(a.DiferencaValor)};
}

// Where an opening or a closing comes from, in full and in a word or two.
QString TextoOrigem(TOrigem origem);
QString TextoOrigemCurto(TOrigem origem);
// A reading's date and time; empty for none.
QString MomentoLeitura(const QDateTime& momento);
// "leitura (Tirar Encerrantes) de 24/12/2024 13:58:00"
QString OrigemCompleta(TOrigem origem, const QDateTime& momento);
QString TextoCausa(const TCausa& causa);
QString TextoAviso(const TAviso& aviso, const TLinhaConferencia& linha);
QStringList TextosCausas(const TLinhaConferencia& linha);
QStringList TextosAvisos(const TLinhaConferencia& linha);
// Causes first, then the notes.
QString CausasEObservacoes(const TLinhaConferencia& linha);
// "todos conferem", "1 com diferença", "1 com diferença, 2 não conferidos":
// the rows summed in `total`, for the status bar.
// `linhas`: the book's rows, feminine in Portuguese.
QString ResumoSituacoes(const TTotalLivro& total, const QString& todos, bool linhas = false);
// "confere", "não conferido", "diferença".
QString TextoSituacao(TSituacao situacao);
QString Situacao(const TLinhaConferencia& linha);
// Of rows summed: the worst of them.
TSituacao Situacao(const TTotalLivro& total);
// The shift column of the period's table: "após 000010" for the litres
// between it and the next.
QString TurnoDaLinha(const TLinhaConferencia& linha, const TTurnoConferencia& turno);

// A row of a table as the screen and the PDF show it.
enum class TEstiloLinha { Normal, Vermelha, Total, Aviso };
struct TLinhaTabela {
    QStringList Campos;
    TEstiloLinha Estilo = TEstiloLinha::Normal;
};

// The shift's table on the screen and in the PDF.
struct TColunaTurno {
    enum : int {
        Bico,
        Descricao,
        Inicial,
        Final,
        Origem,
        LitrosEncerrante,
        LitrosGravados,
        Abastecimentos,
        ValorGravado,
        ValorCobrado,
        CobradoMenosGravado,
        Diferenca,
        Arredondamento,
        DiferencaValor,
        Causa,
        Quantas
    };
};
// `quebra` puts a line break where a long title may wrap.
QStringList CabecalhosTurno(bool quebra);
QStringList CamposTurno(const TLinhaConferencia& linha);
QStringList CamposTotalTurno(const TTotalLivro& total);

// The period's table on the screen and in the PDF.
struct TColunaLivro {
    enum : int {
        Dia,
        Turno,
        Bico,
        Produto,
        Abertura,
        Fechamento,
        Origem,
        LitrosEncerrante,
        LitrosGravados,
        ValorGravado,
        ValorCobrado,
        CobradoMenosGravado,
        Diferenca,
        DiferencaValor,
        Observacoes,
        Quantas
    };
};
QStringList CabecalhosLivro(bool quebra);
QStringList CamposLivro(const TLinhaConferencia& linha, const TTurnoConferencia& turno);
// A total row: its title in the first columns.
QStringList CamposTotalLivro(const QString& titulo, const TTotalLivro& total);

// The tables whole: the rows, red where they differ, yellow where they are
// not checked, then the totals (for the period: per day, nozzle and product,
// and the period's).
std::vector<TLinhaTabela> TabelaTurno(const std::vector<TLinhaConferencia>& linhas);
std::vector<TLinhaTabela> TabelaLivro(const std::vector<TLinhaConferencia>& linhas,
                                      const std::vector<TTurnoConferencia>& turnos);
// Its parts: one row as shown, and the totals after the rows.
TLinhaTabela LinhaLivro(const TLinhaConferencia& linha, const TTurnoConferencia& turno);
std::vector<TLinhaTabela> TotaisDoLivro(const std::vector<TLinhaConferencia>& linhas,
                                        const std::vector<TTurnoConferencia>& turnos);
// The width each column takes in the PDF, as shares.
std::vector<double> LargurasTurno();
std::vector<double> LargurasLivro();
// The columns that hold numbers.
std::vector<bool> NumericasTurno();
std::vector<bool> NumericasLivro();
