/*
 * Drives the reconciliation for one shift and for a period: each reads through TLeitorConferencia,
 * hands the shifts, nozzles and capacity to TLivroEncerrantes::Monta, then trims and renumbers the
 * rows. TConferenciaTurno keeps the shift, the time and the live readings so that Calcula can run
 * again after each change. TLivroPeriodo cuts the period's shifts into parts by days, reads each
 * part with the shift before and the one after, keeps only the rows that belong to the part, and
 * renumbers Turno so it indexes the list kept from `primeiro`.
 */
#include "conferencia/ConferenciaTurno.h"

#include <algorithm>

namespace {

int ContaDivergentes(const std::vector<TLinhaConferencia>& linhas) {
    return int(std::count_if(linhas.begin(), linhas.end(),
                             [](const TLinhaConferencia& l) { return l.Divergente; }));
}

}  // namespace

TConferenciaTurno::TConferenciaTurno(TConexao& conexao, QString diretorioPrograma)
    : m_leitor(conexao, std::move(diretorioPrograma)) {}

void TConferenciaTurno::Confere(const TTurnoConferencia& turno, const QDateTime& agora) {
    m_turno = turno;
    m_agora = agora;
    // Live readings taken on a previous shift must not close this one.
    m_lidos.clear();
    Calcula();
}

void TConferenciaTurno::DefineLeituras(const QHash<QString, double>& leiturasPorBico) {
    // Merged: a nozzle missing from the new hash keeps its earlier reading.
    for (auto it = leiturasPorBico.begin(); it != leiturasPorBico.end(); ++it)
        m_lidos[it.key()] = it.value();
    Calcula();
}

void TConferenciaTurno::Calcula() {
    // Read again on every call, so fuelings stored meanwhile are counted.
    TDadosLivro dados = m_leitor.LeTurno(m_turno, m_agora);
    m_nomePosto = dados.NomePosto;
    for (TBicoLivro& b : dados.Bicos) {
        const auto lido = m_lidos.constFind(b.CodBico);
        if (lido != m_lidos.cend())
            b.LidoAgora = *lido;
    }
    m_linhas =
        TLivroEncerrantes::Monta(dados.Turnos, dados.Primeiro, dados.Bicos, dados.Capacidade);
    // One row a nozzle: the shift's own.
    std::erase_if(m_linhas, [](const TLinhaConferencia& l) { return l.EntreTurnos; });
    // Only one shift is held, so every row points at it.
    for (TLinhaConferencia& l : m_linhas)
        l.Turno = 0;
}

int TConferenciaTurno::Divergentes() const {
    return ContaDivergentes(m_linhas);
}

TLivroPeriodo::TLivroPeriodo(TConexao& conexao, QString diretorioPrograma)
    : m_leitor(conexao, std::move(diretorioPrograma)) {}

bool TLivroPeriodo::Abre(const QDate& de, const QDate& ate, const QDateTime& agora) {
    int primeiro = 0;
    const std::vector<TTurnoConferencia> turnos =
        m_leitor.TurnosDoPeriodo(de, ate, agora, primeiro);
    // Parts: the shifts whose day falls in each run of days.
    std::vector<std::size_t> inicios;
    // Shifts before `primeiro` only lend context. With 7 days a part, shifts on days 1 to 10 give
    // parts starting on day 1 and on day 8, since daysTo then reaches 7.
    for (std::size_t k = std::size_t(primeiro); k < turnos.size(); ++k) {
        if (inicios.empty() ||
            turnos[inicios.back()].Inicio.date().daysTo(turnos[k].Inicio.date()) >= m_diasPorParte)
            inicios.push_back(k);
    }
    const int partes = int(inicios.size());
    const auto segue = [this, partes](int feitas) {
        // With no callback set, the work always goes on.
        return !m_andamento || m_andamento(feitas, partes);
    };
    std::vector<TLinhaConferencia> linhas;
    QString nomePosto;
    if (turnos.empty()) {
        // Without shifts, only the station's name is read.
        nomePosto = m_leitor.LePeriodo(de, ate, agora).NomePosto;
    } else {
        TContinuacao continuacao = m_leitor.Continuacao(turnos);
        for (int p = 0; p < partes; ++p) {
            if (!segue(p))
                return false;
            const std::size_t i = inicios[std::size_t(p)];
            const std::size_t j = p + 1 < partes ? inicios[std::size_t(p) + 1] : turnos.size();
            // The shift before lends its readings; the one after the part is
            // there so the litres between the two have their row.
            const std::size_t antes = i > 0 ? 1 : 0;
            std::vector<TTurnoConferencia> parte(turnos.begin() + std::ptrdiff_t(i - antes),
                                                 turnos.begin() + std::ptrdiff_t(j));
            const bool depois = j < turnos.size();
            if (depois)
                parte.push_back(turnos[j]);
            // Index, in the full list, of the part's first shift, the lent one included.
            continuacao.Deslocamento = int(i - antes);
            TDadosLivro dados =
                m_leitor.LeParte(std::move(parte), int(antes), continuacao,
                                 depois ? turnos[j].Inicio : turnos.back().Fim.addDays(1));
            nomePosto = dados.NomePosto;
            std::vector<TLinhaConferencia> daParte = TLivroEncerrantes::Monta(
                dados.Turnos, dados.Primeiro, dados.Bicos, dados.Capacidade);
            const int seguinte = int(dados.Turnos.size()) - 1;
            for (TLinhaConferencia& l : daParte) {
                // The appended next shift's own row belongs to the next part; its row between
                // shifts stays here.
                if (depois && l.Turno == seguinte && !l.EntreTurnos)
                    continue;
                // Local index plus the part's offset, less `primeiro`: with i=10, antes=1 and
                // primeiro=2, local shift 1 becomes 8, which is shift 10 of the full list.
                l.Turno += int(i - antes) - primeiro;
                linhas.push_back(std::move(l));
            }
        }
    }
    // The members are only assigned below, so a stop at any point leaves the previous book intact.
    if (!segue(partes))
        return false;
    m_de = de;
    m_ate = ate;
    m_nomePosto = nomePosto;
    m_linhas = std::move(linhas);
    m_turnos.assign(turnos.begin() + primeiro, turnos.end());
    return true;
}

int TLivroPeriodo::Divergentes() const {
    return ContaDivergentes(m_linhas);
}
