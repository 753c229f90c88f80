/*
 * Sums the book's rows into totals: one total for all rows, or groups by nozzle, by product, by
 * day, or by day, product and nozzle. Each grouping function passes Agrupa a key function and an
 * identifying function. Agrupa keeps the groups in the order their key first appears and adds
 * every row to its group through TTotalLivro::Soma. The day groupings then apply a stable sort. A
 * row's day comes from the shift its Turno index points to in the shifts list.
 */
#include "conferencia/TotaisLivro.h"

#include <QHash>
#include <algorithm>
#include <functional>

namespace {

// A row's day is the start date of its shift. A Turno past the end of turnos gives a null QDate,
// whose ISO text is empty, so all such rows fall into one group.
QDate DiaDe(const TLinhaConferencia& l, const std::vector<TTurnoConferencia>& turnos) {
    return std::size_t(l.Turno) < turnos.size() ? turnos[std::size_t(l.Turno)].Inicio.date()
                                                : QDate();
}

std::vector<TTotalLivro> Agrupa(
    const std::vector<TLinhaConferencia>& linhas,
    const std::function<QString(const TLinhaConferencia&)>& chave,
    const std::function<void(TTotalLivro&, const TLinhaConferencia&)>& identifica) {
    // totais holds the groups in order of first appearance, and indices maps each key to its slot
    // there. Lookups are hashed while the output keeps the input order.
    std::vector<TTotalLivro> totais;
    QHash<QString, std::size_t> indices;
    for (const TLinhaConferencia& l : linhas) {
        const QString c = chave(l);
        auto it = indices.constFind(c);
        if (it == indices.cend()) {
            // A new key gets the next slot. The identifying fields are copied from its first row
            // only, so later rows with the same key never change Descricao, Tanque or Produto.
            it = indices.insert(c, totais.size());
            totais.emplace_back();
            identifica(totais.back(), l);
        }
        // it points at the found entry or at the one just inserted, so this line serves both
        // cases.
        totais[*it].Soma(l);
    }
    return totais;
}

}  // namespace

// Abertura is taken only from the first row summed, while Linhas is still 0. Fechamento is
// overwritten by each row. For example, rows with opening/closing 100/150 and then 150/230 give
// 100 and 230.
void TTotalLivro::Soma(const TLinhaConferencia& l) {
    if (Linhas == 0)
        Abertura = l.Abertura;
    Fechamento = l.Fechamento;
    LitrosEncerrante += l.LitrosEncerrante;
    Voltas += l.Voltas;
    LitrosGravados += l.LitrosGravados;
    ValorGravado += l.ValorGravado;
    ValorCobrado += l.ValorCobrado;
    Diferenca += l.Diferenca;
    Arredondamento += l.Arredondamento;
    DiferencaValor += l.DiferencaValor;
    Abastecimentos += l.Abastecimentos;
    Linhas += 1;
    // Divergentes and NaoConferidos count rows by Situacao, so a row adds to at most one of them.
    Divergentes += l.Situacao == TSituacao::Diferenca ? 1 : 0;
    NaoConferidos += l.Situacao == TSituacao::NaoConferido ? 1 : 0;
}

// An empty list gives a default total: all sums zero and the identifiers empty.
TTotalLivro SomaLinhas(const std::vector<TLinhaConferencia>& linhas) {
    TTotalLivro t;
    for (const TLinhaConferencia& l : linhas)
        t.Soma(l);
    return t;
}

std::vector<TTotalLivro> TotaisPorBico(const std::vector<TLinhaConferencia>& linhas) {
    return Agrupa(
        linhas, [](const TLinhaConferencia& l) { return l.CodBico; },
        [](TTotalLivro& t, const TLinhaConferencia& l) {
            t.CodBico = l.CodBico;
            t.Descricao = l.Descricao;
            t.Tanque = l.Tanque;
            t.Produto = l.Produto;
        });
}

std::vector<TTotalLivro> TotaisPorProduto(const std::vector<TLinhaConferencia>& linhas) {
    // Rows of every nozzle of a product merge here, so Abertura and Fechamento come from whichever
    // row of the product is first and last.
    return Agrupa(
        linhas, [](const TLinhaConferencia& l) { return l.Produto; },
        [](TTotalLivro& t, const TLinhaConferencia& l) { t.Produto = l.Produto; });
}

std::vector<TTotalLivro> TotaisPorDia(const std::vector<TLinhaConferencia>& linhas,
                                      const std::vector<TTurnoConferencia>& turnos) {
    // The key is the ISO date text, such as 2024-03-05, so all shifts that start on the same day
    // merge.
    std::vector<TTotalLivro> totais = Agrupa(
        linhas, [&](const TLinhaConferencia& l) { return DiaDe(l, turnos).toString(Qt::ISODate); },
        [&](TTotalLivro& t, const TLinhaConferencia& l) { t.Dia = DiaDe(l, turnos); });
    std::stable_sort(totais.begin(), totais.end(),
                     [](const TTotalLivro& a, const TTotalLivro& b) { return a.Dia < b.Dia; });
    return totais;
}

std::vector<TTotalLivro> MovimentoPorDia(const std::vector<TLinhaConferencia>& linhas,
                                         const std::vector<TTurnoConferencia>& turnos) {
    std::vector<TTotalLivro> totais = Agrupa(
        linhas,
        [&](const TLinhaConferencia& l) {
            // Newlines separate the parts so that, as long as the codes hold no newline, product
            // A1 with nozzle 2 and product A with nozzle 12 stay apart.
            return DiaDe(l, turnos).toString(Qt::ISODate) + QLatin1Char('\n') + l.Produto +
                   QLatin1Char('\n') + l.CodBico;
        },
        [&](TTotalLivro& t, const TLinhaConferencia& l) {
            t.Dia = DiaDe(l, turnos);
            t.CodBico = l.CodBico;
            t.Descricao = l.Descricao;
            t.Tanque = l.Tanque;
            t.Produto = l.Produto;
        });
    // Groups are ordered by day, then product, then nozzle code as strings. QString comparison is
    // by character, so nozzle 10 sorts before nozzle 9.
    std::stable_sort(totais.begin(), totais.end(), [](const TTotalLivro& a, const TTotalLivro& b) {
        if (a.Dia != b.Dia)
            return a.Dia < b.Dia;
        if (a.Produto != b.Produto)
            return a.Produto < b.Produto;
        return a.CodBico < b.CodBico;
    });
    return totais;
}
