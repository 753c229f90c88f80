#include "conferencia/CadeiaBico.h"

#include <algorithm>
#include <cmath>

namespace {

// The tolerance, and a hair for the binary fractions of the litres.
constexpr double Tol = TLivroEncerrantes::Tolerancia + 1e-6;
constexpr qint64 Margem = TLivroEncerrantes::MargemSegundos;
// Within this of each other, the same register with the same end and litres
// is the same fueling stored twice.
constexpr qint64 JanelaRepetido = 3600;

// How the totalizer screen files a nozzle it did not read: the proposed
// start as the reading.
bool NaoLida(const TLeituraLivro& l) {
    return std::abs(l.Final - l.Inicial) < 5e-4 && std::abs(l.Saida) < 5e-4;
}

bool AntesNaCorrida(const TElo& a, const TElo& b) {
    return a.Fim != b.Fim ? a.Fim < b.Fim : a.Inicio < b.Inicio;
}

qint64 Segundos(const QDateTime& m) {
    return TLivroEncerrantes::Segundos(m);
}

// A fueling's stretch is cut at each reading taken while it ran: the part
// before counts where the reading closes, the rest (with the fueling) after.
std::vector<TElo> DivideNasLeituras(const std::vector<TElo>& elos) {
    std::vector<TElo> saida;
    saida.reserve(elos.size());
    for (TElo e : elos) {
        if (e.Tipo == TElo::TTipo::Abastecimento) {
            std::size_t j = saida.size();
            while (j > 0 && saida[j - 1].Tipo == TElo::TTipo::Leitura &&
                   saida[j - 1].Fim > e.Inicio + Tol && saida[j - 1].Fim < e.Fim - Tol)
                --j;
            if (j < saida.size()) {
                std::vector<TElo> leituras(saida.begin() + std::ptrdiff_t(j), saida.end());
                saida.resize(j);
                for (TElo& l : leituras) {
                    TElo parte = e;
                    parte.Fim = l.Fim;
                    parte.Litros = parte.Fim - parte.Inicio;
                    parte.Conta = false;
                    saida.push_back(parte);
                    l.Durante = true;
                    saida.push_back(l);
                    e.Inicio = l.Fim;
                }
                e.Litros = e.Fim - e.Inicio;
            }
        }
        saida.push_back(e);
    }
    return saida;
}

}  // namespace

struct TCadeiaBico::TCorrida {
    std::vector<TElo> Elos;  // along the totalizer
    double Topo = 0;
    qint64 SegundosTopo = 0;
    double Volta = 0;  // added to what the counter shows
};

struct TCadeiaBico::TCandidato {
    TElo::TTipo Tipo;
    int Indice;
    double Inicio;  // as the counter showed it
    double Fim;
    double Litros;
    QDateTime Momento;
    qint64 Segundos;
    qint64 Ordem;
};

TCadeiaBico::TCadeiaBico(const TBicoLivro& bico, double capacidade)
    : m_bico(bico), m_capacidade(capacidade) {
    std::vector<TCandidato> candidatos;
    for (int i = 0; i < int(bico.Abastecimentos.size()); ++i) {
        const TAbastecimentoLivro& a = bico.Abastecimentos[std::size_t(i)];
        if (a.Encerrante)
            candidatos.push_back({TElo::TTipo::Abastecimento, i, a.Inicio(), *a.Encerrante,
                                  a.Litros, a.Momento, Segundos(a.Momento), a.Ordem});
    }
    std::vector<int> naoLidas;
    for (int i = 0; i < int(bico.Leituras.size()); ++i) {
        const TLeituraLivro& l = bico.Leituras[std::size_t(i)];
        if (!(l.Final > 0))
            continue;
        if (!l.Momento.isValid())
            m_semHora.push_back(i);
        else if (NaoLida(l))
            naoLidas.push_back(i);
        else
            candidatos.push_back(
                {TElo::TTipo::Leitura, i, l.Final, l.Final, 0, l.Momento, Segundos(l.Momento), 0});
    }
    Percorre(std::move(candidatos));
    Junta();
    PoeNaoLidas(naoLidas);
    PoeSemEncerrante();
}

TCadeiaBico::~TCadeiaBico() = default;

void TCadeiaBico::Percorre(std::vector<TCandidato> candidatos) {
    // By the clock, a fueling before a reading of the same second.
    std::stable_sort(candidatos.begin(), candidatos.end(),
                     [](const TCandidato& a, const TCandidato& b) {
                         if (a.Segundos != b.Segundos)
                             return a.Segundos < b.Segundos;
                         if (a.Tipo != b.Tipo)
                             return a.Tipo == TElo::TTipo::Abastecimento;
                         return a.Ordem < b.Ordem;
                     });
    for (const TCandidato& c : candidatos) {
        if (m_corridas.empty()) {
            m_corridas.emplace_back();
            Acrescenta(c);
            continue;
        }
        TCorrida& corrida = m_corridas.back();
        const double inicio = c.Inicio + corrida.Volta;
        const double fim = c.Fim + corrida.Volta;
        // Forward; or out of the clock's order, where the totalizer has a
        // place for it. A copy is counted as stored, never as sold.
        const bool repete = inicio < corrida.Topo - Tol && c.Tipo == TElo::TTipo::Abastecimento &&
                            Repete(corrida, c, inicio, fim);
        if (repete)
            continue;
        if (inicio >= corrida.Topo - Tol || Cabe(corrida, c, inicio, fim)) {
            Acrescenta(c);
        } else if (Volta(corrida, c)) {
            corrida.Volta += m_capacidade;
            Acrescenta(c);
        } else {
            // A reset: what follows is a run of its own.
            m_corridas.emplace_back();
            Acrescenta(c);
        }
    }
}

void TCadeiaBico::Acrescenta(const TCandidato& c) {
    TCorrida& corrida = m_corridas.back();
    TElo e;
    e.Tipo = c.Tipo;
    e.Inicio = c.Inicio + corrida.Volta;
    e.Fim = c.Fim + corrida.Volta;
    e.Volta = corrida.Volta;
    e.Momento = c.Momento;
    e.Segundos = c.Segundos;
    e.Corrida = int(m_corridas.size()) - 1;
    e.Indice = c.Indice;
    e.Litros = c.Litros;
    if (corrida.Elos.empty() || e.Fim > corrida.Topo) {
        corrida.Topo = e.Fim;
        corrida.SegundosTopo = e.Segundos;
    }
    auto& elos = corrida.Elos;
    if (elos.empty() || !AntesNaCorrida(e, elos.back()))
        elos.push_back(e);
    else
        elos.insert(std::upper_bound(elos.begin(), elos.end(), e, AntesNaCorrida), e);
}

bool TCadeiaBico::Repete(const TCorrida& corrida, const TCandidato& c, double inicio, double fim) {
    const TAbastecimentoLivro& a = m_bico.Abastecimentos[std::size_t(c.Indice)];
    auto it = std::partition_point(corrida.Elos.begin(), corrida.Elos.end(),
                                   [fim](const TElo& e) { return e.Fim < fim - Tol; });
    for (; it != corrida.Elos.end() && it->Fim <= fim + Tol; ++it) {
        if (it->Tipo != TElo::TTipo::Abastecimento)
            continue;
        if (m_bico.Abastecimentos[std::size_t(it->Indice)].Registro == a.Registro &&
            std::abs(it->Inicio - inicio) <= Tol &&
            std::abs(it->Segundos - c.Segundos) <= JanelaRepetido) {
            m_repetidos.push_back({c.Indice, it->Indice});
            return true;
        }
    }
    return false;
}

bool TCadeiaBico::Cabe(const TCorrida& corrida, const TCandidato& c, double inicio,
                       double fim) const {
    const auto& elos = corrida.Elos;
    const auto pos = std::partition_point(
        elos.begin(), elos.end(), [inicio](const TElo& e) { return e.Fim <= inicio + Tol; });
    if (c.Tipo == TElo::TTipo::Leitura) {
        // Inside a fueling: read while it ran, where the clocks allow it.
        if (pos != elos.end() && pos->Inicio < inicio - Tol)
            return pos->Tipo == TElo::TTipo::Abastecimento &&
                   std::abs(pos->Segundos - c.Segundos) <= Margem;
        // On a gap, or below the run: nothing above it may be older than the
        // clocks allow.
        return std::all_of(pos, elos.end(),
                           [&c](const TElo& e) { return e.Segundos >= c.Segundos - Margem; });
    }
    // A stretch overlaps nothing of the run but readings taken while it ran,
    // and lies below the run only where it ends at the run's start.
    for (auto it = pos; it != elos.end() && it->Inicio < fim - Tol; ++it) {
        if (it->Tipo != TElo::TTipo::Leitura || std::abs(it->Segundos - c.Segundos) > Margem)
            return false;
    }
    return pos != elos.begin() || fim >= elos.front().Inicio - Tol;
}

// A wrap lands near zero (no more than the time since the top allows to
// pour), the litres it implies fit that time, and the chain goes on across
// it: anything else going back is a reset.
bool TCadeiaBico::Volta(const TCorrida& corrida, const TCandidato& c) const {
    if (!(m_capacidade > 0))
        return false;
    const double minutos = std::max(0.0, double(c.Segundos - corrida.SegundosTopo) / 60.0);
    const double cabe = TLivroEncerrantes::VazaoMaxima * minutos + Tol;
    const double inicio = c.Inicio + corrida.Volta + m_capacidade;
    const double fim = c.Fim + corrida.Volta + m_capacidade;
    return c.Fim <= cabe && fim - corrida.Topo <= cabe && std::abs(inicio - corrida.Topo) <= Tol;
}

void TCadeiaBico::Junta() {
    for (TCorrida& corrida : m_corridas) {
        for (TElo& e : DivideNasLeituras(corrida.Elos))
            m_elos.push_back(e);
        corrida.Elos.clear();
    }
}

int TCadeiaBico::PosicaoNoTempo(qint64 segundos) const {
    return int(std::count_if(m_elos.begin(), m_elos.end(),
                             [segundos](const TElo& e) { return e.Segundos <= segundos; }));
}

// A row filed without reading carries the start proposed from Bombas; it is
// a reading only where the chain says the nozzle stood there at its time.
void TCadeiaBico::PoeNaoLidas(const std::vector<int>& naoLidas) {
    for (int i : naoLidas) {
        const TLeituraLivro& l = m_bico.Leituras[std::size_t(i)];
        const int p = PosicaoNoTempo(Segundos(l.Momento));
        const TElo* vizinho = nullptr;
        if (p > 0 && std::abs(m_elos[std::size_t(p - 1)].FimMostrado() - l.Final) <= Tol)
            vizinho = &m_elos[std::size_t(p - 1)];
        else if (p < int(m_elos.size()) &&
                 std::abs(m_elos[std::size_t(p)].InicioMostrado() - l.Final) <= Tol)
            vizinho = &m_elos[std::size_t(p)];
        if (!vizinho) {
            m_desconsideradas.push_back(i);
            continue;
        }
        TElo e;
        e.Tipo = TElo::TTipo::Leitura;
        e.Volta = vizinho->Volta;
        e.Inicio = e.Fim = l.Final + e.Volta;
        e.Momento = l.Momento;
        e.Segundos = Segundos(l.Momento);
        e.Corrida = vizinho->Corrida;
        e.Indice = i;
        m_elos.insert(m_elos.begin() + p, e);
    }
}

// A fueling without totalizer moved the counter all the same: by its time
// and its litres it fills the first part of the next gap of the chain, not
// one far later; where the chain ends before it, it goes on from the end.
void TCadeiaBico::PoeSemEncerrante() {
    std::vector<int> sem;
    for (int i = 0; i < int(m_bico.Abastecimentos.size()); ++i) {
        if (!m_bico.Abastecimentos[std::size_t(i)].Encerrante)
            sem.push_back(i);
    }
    std::stable_sort(sem.begin(), sem.end(), [this](int a, int b) {
        const TAbastecimentoLivro& x = m_bico.Abastecimentos[std::size_t(a)];
        const TAbastecimentoLivro& y = m_bico.Abastecimentos[std::size_t(b)];
        return x.Momento != y.Momento ? x.Momento < y.Momento : x.Ordem < y.Ordem;
    });
    for (int i : sem) {
        const TAbastecimentoLivro& a = m_bico.Abastecimentos[std::size_t(i)];
        const qint64 segundos = Segundos(a.Momento);
        const int p = PosicaoNoTempo(segundos);
        const int n = int(m_elos.size());
        int lugar = -1;
        for (int k = std::max(p - 1, 0); k + 1 < n; ++k) {
            const TElo& antes = m_elos[std::size_t(k)];
            const TElo& depois = m_elos[std::size_t(k) + 1];
            if (antes.Corrida != depois.Corrida || depois.Inicio - antes.Fim <= Tol)
                continue;
            if (antes.Segundos <= segundos + Margem)
                lugar = k;
            break;
        }
        if (lugar < 0 && (p < n || n == 0)) {
            m_semLugar.push_back({i, a.Litros, true});
            continue;
        }
        const int k = lugar < 0 ? n - 1 : lugar;
        const TElo& antes = m_elos[std::size_t(k)];
        const double espaco = lugar < 0 ? a.Litros : m_elos[std::size_t(k) + 1].Inicio - antes.Fim;
        TElo e = antes;
        e.Tipo = TElo::TTipo::SemEncerrante;
        e.Inicio = antes.Fim;
        e.Litros = std::min(a.Litros, espaco);
        e.Fim = e.Inicio + e.Litros;
        e.Momento = a.Momento;
        e.Segundos = segundos;
        e.Indice = i;
        e.Conta = true;
        e.Durante = false;
        m_elos.insert(m_elos.begin() + k + 1, e);
        if (a.Litros - e.Litros > Tol)
            m_semLugar.push_back({i, a.Litros - e.Litros, false});
    }
}
