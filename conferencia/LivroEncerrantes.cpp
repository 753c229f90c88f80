#include "conferencia/LivroEncerrantes.h"

#include <algorithm>
#include <cmath>

#include "conferencia/CadeiaBico.h"
#include "conferencia/ContaTrecho.h"

namespace {

constexpr qint64 Janela = TLivroEncerrantes::JanelaLeituraSegundos;
constexpr qint64 Relogios = TLivroEncerrantes::RelogiosSegundos;

// Where each changeover cuts a nozzle's chain.
class TCortes {
  public:
    explicit TCortes(const std::vector<TElo>& elos) : m_elos(elos) {
        const std::size_t n = elos.size();
        m_maisTardeAte.resize(n);
        m_maisCedoDesde.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            m_maisTardeAte[i] =
                i == 0 ? elos[i].Segundos : std::max(m_maisTardeAte[i - 1], elos[i].Segundos);
            if (elos[i].Tipo == TElo::TTipo::Leitura)
                m_leituras.emplace_back(elos[i].Segundos, int(i));
            m_tempos.push_back(elos[i].Segundos);
        }
        for (std::size_t i = n; i-- > 0;)
            m_maisCedoDesde[i] =
                i + 1 == n ? elos[i].Segundos : std::min(m_maisCedoDesde[i + 1], elos[i].Segundos);
        std::sort(m_tempos.begin(), m_tempos.end());
        std::sort(m_leituras.begin(), m_leituras.end());
    }

    // The cut at the changeover `momento`, at or after `anterior`.
    TCorte Em(const QDateTime& momento, const TCorte& anterior) const;

  private:
    // The reading is the changeover's point when the clocks agree with the
    // totalizer around it: nothing before it on the chain comes later than
    // the changeover, nothing after it earlier, beyond what the two clocks
    // may differ.
    bool Separa(int i, qint64 segundos) const {
        const std::size_t k = std::size_t(i);
        return (k == 0 || m_maisTardeAte[k - 1] <= segundos + Relogios) &&
               (k + 1 == m_elos.size() || m_maisCedoDesde[k + 1] >= segundos - Relogios);
    }

    const std::vector<TElo>& m_elos;
    std::vector<qint64> m_maisTardeAte;
    std::vector<qint64> m_maisCedoDesde;
    std::vector<qint64> m_tempos;
    std::vector<std::pair<qint64, int>> m_leituras;  // by time: when, where in the chain
};

TCorte TCortes::Em(const QDateTime& momento, const TCorte& anterior) const {
    // The reading nearest the changeover, within the window, that separates.
    const qint64 segundos = TLivroEncerrantes::Segundos(momento);
    int escolhida = -1;
    qint64 distancia = 0;
    for (auto it = std::lower_bound(m_leituras.begin(), m_leituras.end(),
                                    std::pair<qint64, int>(segundos - Janela, -1));
         it != m_leituras.end() && it->first <= segundos + Janela; ++it) {
        const int i = it->second;
        if (i < anterior.Depois && i != anterior.Leitura)
            continue;
        const qint64 d = std::abs(it->first - segundos);
        if ((escolhida < 0 || d < distancia) && Separa(i, segundos)) {
            escolhida = i;
            distancia = d;
        }
    }
    if (escolhida >= 0)
        return {escolhida, escolhida + 1, escolhida, momento};
    // By the clock: as many points before as there are times up to it, so a
    // point the clock puts a little out of place stays where the totalizer
    // has it.
    const int p = std::max(
        int(std::upper_bound(m_tempos.begin(), m_tempos.end(), segundos) - m_tempos.begin()),
        anterior.Depois);
    return {p, p, -1, momento};
}

// The changeovers: each shift's start, and its end where the next starts
// later; a shift ends no later than the next starts.
struct TDivisao {
    QDateTime Momento;
    int Turno;         // the part after it; -1 after the last shift
    bool EntreTurnos;  // the part after it lies between two shifts
};

std::vector<TDivisao> Divisoes(const std::vector<TTurnoConferencia>& turnos) {
    std::vector<TDivisao> divisoes;
    for (std::size_t k = 0; k < turnos.size(); ++k) {
        const TTurnoConferencia& t = turnos[k];
        if (divisoes.empty())
            divisoes.push_back({t.Inicio, int(k), false});
        QDateTime fim = t.Fim.isValid() ? std::max(t.Fim, t.Inicio) : t.Inicio;
        if (k + 1 < turnos.size() && fim >= turnos[k + 1].Inicio) {
            divisoes.push_back({turnos[k + 1].Inicio, int(k + 1), false});
            continue;
        }
        divisoes.push_back({fim, k + 1 < turnos.size() ? int(k) : -1, true});
        if (k + 1 < turnos.size())
            divisoes.push_back({turnos[k + 1].Inicio, int(k + 1), false});
    }
    return divisoes;
}

// A row between two shifts is made only where something happened then.
bool Vazio(const TLinhaConferencia& l) {
    return l.Abastecimentos == 0 && l.LitrosEncerrante == 0 && l.LitrosGravados == 0 &&
           l.Causas.empty();
}

}  // namespace

bool TLinhaConferencia::Tem(TTipoAviso tipo) const {
    return std::any_of(Avisos.begin(), Avisos.end(),
                       [tipo](const TAviso& a) { return a.Tipo == tipo; });
}

double TLivroEncerrantes::Capacidade(int digitos) {
    return std::pow(10.0, digitos >= 1 && digitos <= 12 ? digitos : DigitosPadrao);
}

std::vector<TLinhaConferencia> TLivroEncerrantes::Monta(
    const std::vector<TTurnoConferencia>& turnos, int primeiro,
    const std::vector<TBicoLivro>& bicos, double capacidade) {
    const std::vector<TDivisao> divisoes = Divisoes(turnos);
    // Per shift from the first of the book: its rows, then those after it.
    const std::size_t quantos =
        turnos.size() > std::size_t(primeiro) ? turnos.size() - std::size_t(primeiro) : 0;
    std::vector<std::vector<TLinhaConferencia>> doTurno(quantos);
    std::vector<std::vector<TLinhaConferencia>> depois(quantos);
    for (const TBicoLivro& b : bicos) {
        const TCadeiaBico cadeia(b, capacidade);
        const TCortes cortes(cadeia.Elos());
        TCorte anterior;
        for (std::size_t d = 0; d < divisoes.size(); ++d) {
            const TCorte corte = cortes.Em(divisoes[d].Momento, anterior);
            if (d > 0) {
                const TDivisao& parte = divisoes[d - 1];
                if (parte.Turno >= primeiro) {
                    TTrecho trecho;
                    trecho.Turno = parte.Turno;
                    trecho.EntreTurnos = parte.EntreTurnos;
                    trecho.De = anterior;
                    trecho.Ate = corte;
                    trecho.Aberto = !parte.EntreTurnos &&
                                    std::size_t(parte.Turno) + 1 == turnos.size() &&
                                    turnos.back().Aberto;
                    TLinhaConferencia l = ContaTrecho(b, cadeia, trecho);
                    const std::size_t k = std::size_t(parte.Turno - primeiro);
                    if (!parte.EntreTurnos)
                        doTurno[k].push_back(std::move(l));
                    else if (!Vazio(l))
                        depois[k].push_back(std::move(l));
                }
            }
            anterior = corte;
        }
    }
    std::vector<TLinhaConferencia> linhas;
    linhas.reserve(quantos * bicos.size());
    for (std::size_t k = 0; k < quantos; ++k) {
        for (auto* parte : {&doTurno[k], &depois[k]})
            std::move(parte->begin(), parte->end(), std::back_inserter(linhas));
    }
    return linhas;
}
