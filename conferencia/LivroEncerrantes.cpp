#include "conferencia/LivroEncerrantes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The tolerance, and a hair for the binary fractions of the litres.
constexpr double Tol = TLivroEncerrantes::Tolerancia + 1e-6;
// A wrap starts in the last hundredth of the counter's range.
constexpr double FaixaVolta = 0.99;
// How far along the totalizer a fueling near a reading may be moved across
// it: what a nozzle dispenses in the time allowed.
constexpr double MargemLitros =
    TLivroEncerrantes::VazaoMaxima * TLivroEncerrantes::MargemSegundos / 60.0;

// Where a shift boundary falls in a nozzle's chain of fuelings.
struct TCorte {
    int Pos = 0;  // fuelings [0, Pos) are before it
    // The fueling at Pos runs across the reading: what it dispensed up to
    // the reading is before, the rest (and the fueling itself) after.
    bool Dividido = false;
    std::optional<double> Valor;  // the reading; none for a boundary by the clock
    TOrigem Origem = TOrigem::Nenhuma;
    QDateTime Momento;

    int Seguinte() const { return Pos + (Dividido ? 1 : 0); }
};

// A fueling, or the part of one, inside a shift.
struct TPedaco {
    double Inicio = 0;
    double Fim = 0;
    double Litros = 0;
    bool ComEncerrante = false;
    double Preco = 0;
    QDateTime Momento;
    bool Conta = true;  // the fueling ends in the shift
};

// How the totalizer screen files a nozzle it did not read: the proposed
// start as the reading.
bool NaoLida(const TLeituraLivro& l) {
    return std::abs(l.Final - l.Inicial) < 5e-4 && std::abs(l.Saida) < 5e-4;
}

void Acumula(std::vector<TCausa>& causas, TTipoCausa tipo, double litros, int quantos = 0) {
    for (TCausa& c : causas) {
        if (c.Tipo == tipo) {
            c.Litros += litros;
            c.Quantos += quantos;
            return;
        }
    }
    causas.push_back({tipo, litros, quantos});
}

void Avisa(std::vector<TAviso>& avisos, TTipoAviso tipo, double litros = 0) {
    for (TAviso& a : avisos) {
        if (a.Tipo == tipo) {
            a.Litros += litros;
            return;
        }
    }
    avisos.push_back({tipo, litros});
}

// One nozzle over the book's shifts.
class TCadeia {
  public:
    TCadeia(const std::vector<TTurnoConferencia>& turnos, const TBicoLivro& bico)
        : m_turnos(turnos), m_bico(bico), m_f(bico.Abastecimentos) {
        std::stable_sort(
            m_f.begin(), m_f.end(), [](const TAbastecimentoLivro& a, const TAbastecimentoLivro& b) {
                return a.Momento != b.Momento ? a.Momento < b.Momento : a.Ordem < b.Ordem;
            });
        m_n = int(m_f.size());
        double maior = bico.LidoAgora.value_or(0);
        for (const TAbastecimentoLivro& a : m_f)
            maior = std::max(maior, a.Encerrante.value_or(0));
        for (const auto& l : bico.Leituras) {
            if (l && !NaoLida(*l))
                maior = std::max(maior, l->Final);
        }
        m_topo = TLivroEncerrantes::Topo(maior);
    }

    std::vector<TLinhaConferencia> Linhas(int primeiro);

  private:
    double Fim(int i) const { return m_f[std::size_t(i)].Encerrante.value_or(0); }
    bool ComEncerrante(int i) const { return m_f[std::size_t(i)].Encerrante.has_value(); }
    const TAbastecimentoLivro& F(int i) const { return m_f[std::size_t(i)]; }
    // Fuelings that ended at `m` or before (`incluso`), or before it.
    int PosRelogio(const QDateTime& m, bool incluso) const;
    std::optional<TLeituraLivro> Leitura(int k) const {
        return std::size_t(k) < m_bico.Leituras.size() ? m_bico.Leituras[std::size_t(k)]
                                                       : std::nullopt;
    }
    bool Concorda(double valor, const QDateTime& momento) const;
    // A fueling close to the reading in time and along the totalizer.
    bool Perto(int i, double ponto, double valor, const QDateTime& momento) const {
        return ComEncerrante(i) &&
               std::abs(F(i).Momento.secsTo(momento)) <= TLivroEncerrantes::MargemSegundos &&
               std::abs(ponto - valor) <= MargemLitros;
    }
    bool Atravessa(int i, double valor) const {
        return ComEncerrante(i) && F(i).Inicio() < valor - Tol && Fim(i) > valor + Tol &&
               valor - F(i).Inicio() <= MargemLitros;
    }
    TCorte Posiciona(double valor, const QDateTime& momento, int minimo) const;
    std::optional<TCorte> CorteLeitura(int k, int minimo, std::vector<TAviso>& avisos) const;
    TLinhaConferencia Conta(int k, const TCorte& abertura, const TCorte& fechamento);
    void Julga(double de, double ate, double semEncerrante, const QDateTime& momentoDe,
               const QDateTime& momentoAte, double preco, bool primeira, bool ultima);
    void Lanca(double g, double de, double extensao, double preco, bool ultima, bool volta);

    const std::vector<TTurnoConferencia>& m_turnos;
    const TBicoLivro& m_bico;
    std::vector<TAbastecimentoLivro> m_f;
    int m_n = 0;
    double m_topo = 0;
    // The row being counted.
    TLinhaConferencia* m_l = nullptr;
    const TCorte* m_abertura = nullptr;
    const TCorte* m_fechamento = nullptr;
    double m_recuos = 0;
};

int TCadeia::PosRelogio(const QDateTime& m, bool incluso) const {
    const auto it =
        incluso
            ? std::upper_bound(
                  m_f.begin(), m_f.end(), m,
                  [](const QDateTime& x, const TAbastecimentoLivro& a) { return x < a.Momento; })
            : std::lower_bound(
                  m_f.begin(), m_f.end(), m,
                  [](const TAbastecimentoLivro& a, const QDateTime& x) { return a.Momento < x; });
    return int(it - m_f.begin());
}

// A row filed without reading carries the start proposed from Bombas; it is
// a reading only where the fuelings around it say the nozzle stood there.
bool TCadeia::Concorda(double valor, const QDateTime& momento) const {
    const int p = PosRelogio(momento, true);
    for (int i = p - 1; i >= 0; --i) {
        if (ComEncerrante(i))
            return std::abs(Fim(i) - valor) <= Tol;
    }
    for (int i = p; i < m_n; ++i) {
        if (ComEncerrante(i))
            return std::abs(F(i).Inicio() - valor) <= Tol;
    }
    return false;
}

TCorte TCadeia::Posiciona(double valor, const QDateTime& momento, int minimo) const {
    // By the clock first; then a fueling near it moves across where its
    // totalizers lie wholly on the other side (the concentrator's clock
    // is not the computer's).
    int p = std::max(PosRelogio(momento, true), minimo);
    while (p > minimo && Perto(p - 1, F(p - 1).Inicio(), valor, momento) &&
           F(p - 1).Inicio() >= valor - Tol)
        --p;
    while (p < m_n && Perto(p, Fim(p), valor, momento) && Fim(p) <= valor + Tol)
        ++p;
    TCorte c{p, false, valor, TOrigem::Leitura, momento};
    // Read while a fueling ran: accepted, the fueling split at the reading.
    if (p > minimo && Atravessa(p - 1, valor))
        c = {p - 1, true, valor, TOrigem::Leitura, momento};
    else if (p < m_n && Atravessa(p, valor))
        c.Dividido = true;
    return c;
}

std::optional<TCorte> TCadeia::CorteLeitura(int k, int minimo, std::vector<TAviso>& avisos) const {
    const std::optional<TLeituraLivro> r = Leitura(k);
    if (!r || r->Final <= 0) {
        Avisa(avisos, TTipoAviso::SemLeitura);
        return std::nullopt;
    }
    const QDateTime momento = r->Momento.isValid() ? r->Momento : m_turnos[std::size_t(k)].Fim;
    if (NaoLida(*r) && !Concorda(r->Final, momento)) {
        Avisa(avisos, TTipoAviso::LeituraDesconsiderada);
        return std::nullopt;
    }
    return Posiciona(r->Final, momento, minimo);
}

std::vector<TLinhaConferencia> TCadeia::Linhas(int primeiro) {
    const int quantos = int(m_turnos.size());
    std::vector<TLinhaConferencia> linhas;
    std::optional<TCorte> anterior;
    std::optional<double> leituraAnterior;
    double fechamentoAnterior = 0;
    bool haAnterior = false;
    for (int k = 0; k < quantos; ++k) {
        const TTurnoConferencia& turno = m_turnos[std::size_t(k)];
        std::vector<TAviso> avisos;
        TCorte abertura;
        if (anterior && anterior->Valor) {
            abertura = *anterior;
        } else {
            abertura.Pos = PosRelogio(turno.Inicio, false);
            abertura.Momento = turno.Inicio;
            if (anterior)
                abertura.Pos = std::max(abertura.Pos, anterior->Seguinte());
        }
        const int minimo = abertura.Seguinte();
        std::optional<TCorte> fechamento = CorteLeitura(k, minimo, avisos);
        if (!fechamento && k == quantos - 1 && turno.Aberto && m_bico.LidoAgora) {
            fechamento = TCorte{m_n, false, m_bico.LidoAgora, TOrigem::LeituraAgora, {}};
        } else if (!fechamento) {
            fechamento = TCorte{std::max(PosRelogio(turno.Fim, true), minimo), false, std::nullopt,
                                TOrigem::Nenhuma, turno.Fim};
        }
        TLinhaConferencia l = Conta(k, abertura, *fechamento);
        for (const TAviso& a : avisos)
            l.Avisos.insert(l.Avisos.begin(), a);
        if (fechamento->Valor && fechamento->Origem == TOrigem::Leitura) {
            const double valor = *fechamento->Valor;
            if (leituraAnterior && valor < *leituraAnterior - Tol &&
                !(m_topo > 0 && *leituraAnterior >= m_topo * FaixaVolta))
                Avisa(l.Avisos, TTipoAviso::LeituraMenor, *leituraAnterior - valor);
            leituraAnterior = valor;
        }
        if (haAnterior && l.OrigemAbertura != TOrigem::Leitura &&
            l.OrigemAbertura != TOrigem::Nenhuma && std::abs(l.Abertura - fechamentoAnterior) > Tol)
            Avisa(l.Avisos, TTipoAviso::QuebraEntreTurnos, l.Abertura - fechamentoAnterior);
        fechamentoAnterior = l.Fechamento;
        haAnterior = l.OrigemFechamento != TOrigem::Nenhuma || l.OrigemAbertura != TOrigem::Nenhuma;
        anterior = fechamento;
        if (k >= primeiro)
            linhas.push_back(std::move(l));
    }
    return linhas;
}

TLinhaConferencia TCadeia::Conta(int k, const TCorte& abertura, const TCorte& fechamento) {
    TLinhaConferencia l;
    l.Turno = k;
    l.CodBico = m_bico.CodBico;
    l.Descricao = m_bico.Descricao;
    l.CodConcentrador = m_bico.CodConcentrador;
    l.Tanque = m_bico.CodTanque;
    l.Produto = m_bico.Produto;

    std::vector<TPedaco> pedacos;
    const int ultimo = fechamento.Dividido ? fechamento.Pos : fechamento.Pos - 1;
    for (int i = abertura.Pos; i <= ultimo && i < m_n; ++i) {
        const TAbastecimentoLivro& a = F(i);
        TPedaco p{a.Inicio(), Fim(i), a.Litros, ComEncerrante(i), a.Preco, a.Momento, true};
        if (i == abertura.Pos && abertura.Dividido) {
            p.Inicio = *abertura.Valor;
            p.Litros = p.Fim - p.Inicio;
            Avisa(l.Avisos, TTipoAviso::LeituraDuranteAbastecimento, p.Litros);
        }
        if (i == fechamento.Pos && fechamento.Dividido) {
            p.Fim = *fechamento.Valor;
            p.Litros = p.Fim - p.Inicio;
            p.Conta = false;
            Avisa(l.Avisos, TTipoAviso::LeituraDuranteAbastecimento, p.Litros);
        }
        pedacos.push_back(p);
    }
    const auto primeiroComEncerrante = std::find_if(
        pedacos.begin(), pedacos.end(), [](const TPedaco& p) { return p.ComEncerrante; });
    const auto ultimoComEncerrante = std::find_if(pedacos.rbegin(), pedacos.rend(),
                                                  [](const TPedaco& p) { return p.ComEncerrante; });

    // The opening: the reading before; else, in this order, the last fueling
    // before the shift, the start the shift's row proposed where the first
    // fueling does not begin below it, the first fueling's own start.
    int antes = abertura.Pos - 1;
    while (antes >= 0 && !ComEncerrante(antes))
        --antes;
    const std::optional<TLeituraLivro> proprio = Leitura(k);
    if (abertura.Valor) {
        l.Abertura = *abertura.Valor;
        l.OrigemAbertura = abertura.Origem;
    } else if (antes >= 0) {
        l.Abertura = Fim(antes);
        l.OrigemAbertura = TOrigem::UltimoAntes;
    } else if (proprio && proprio->Inicial > 0 &&
               (primeiroComEncerrante == pedacos.end() ||
                proprio->Inicial <= primeiroComEncerrante->Inicio + Tol)) {
        l.Abertura = proprio->Inicial;
        l.OrigemAbertura = TOrigem::Proposto;
    } else if (primeiroComEncerrante != pedacos.end()) {
        l.Abertura = primeiroComEncerrante->Inicio;
        l.OrigemAbertura = TOrigem::PrimeiroAbastecimento;
        Avisa(l.Avisos, TTipoAviso::AberturaFraca);
    }
    if (fechamento.Valor) {
        l.Fechamento = *fechamento.Valor;
        l.OrigemFechamento = fechamento.Origem;
    } else if (ultimoComEncerrante != pedacos.rend()) {
        l.Fechamento = ultimoComEncerrante->Fim;
        l.OrigemFechamento = TOrigem::UltimoGravado;
    } else {
        l.Fechamento = l.Abertura;
    }
    if (l.OrigemAbertura == TOrigem::Nenhuma)
        l.Abertura = l.Fechamento;

    // Missing litres at the price of the fueling before the gap, else the
    // one after it; the nozzle's price only where the chain has neither.
    const auto precoDe = [this](int i) { return i >= 0 && i < m_n ? F(i).Preco : 0.0; };
    double precoAnterior = precoDe(abertura.Pos - 1);
    const double precoSeguinte = precoDe(fechamento.Seguinte());
    m_l = &l;
    m_abertura = &abertura;
    m_fechamento = &fechamento;
    m_recuos = 0;
    double ponto = l.Abertura;
    QDateTime momentoPonto = abertura.Momento;
    double semEncerrante = 0;
    bool primeira = true;
    const auto preco = [&](double depois) {
        for (double p : {precoAnterior, depois, precoSeguinte, m_bico.PrecoAtual}) {
            if (p > 0)
                return p;
        }
        return 0.0;
    };
    for (const TPedaco& p : pedacos) {
        l.LitrosGravados += p.Litros;
        l.ValorGravado += p.Litros * p.Preco;
        l.Abastecimentos += p.Conta ? 1 : 0;
        if (!p.ComEncerrante) {
            semEncerrante += p.Litros;
            precoAnterior = p.Preco;
            continue;
        }
        Julga(ponto, p.Inicio, semEncerrante, momentoPonto, p.Momento, preco(p.Preco), primeira,
              false);
        ponto = p.Fim;
        momentoPonto = p.Momento;
        precoAnterior = p.Preco;
        semEncerrante = 0;
        primeira = false;
    }
    Julga(ponto, l.Fechamento, semEncerrante, momentoPonto, fechamento.Momento, preco(0), primeira,
          true);
    l.LitrosEncerrante = l.Fechamento - l.Abertura + l.Voltas + m_recuos;
    l.Diferenca = l.LitrosEncerrante - l.LitrosGravados;
    l.Divergente = !l.Causas.empty();
    m_l = nullptr;
    return l;
}

void TCadeia::Julga(double de, double ate, double semEncerrante, const QDateTime& momentoDe,
                    const QDateTime& momentoAte, double preco, bool primeira, bool ultima) {
    const double passo = ate - de;
    const bool leituraAntes = primeira && !ultima && m_abertura->Valor.has_value();
    if (passo >= -Tol) {
        const double g = passo - semEncerrante;
        Lanca(g, de, passo, preco, ultima, false);
        if (leituraAntes && std::abs(g) > Tol)
            Avisa(m_l->Avisos, TTipoAviso::InicioForaDaLeitura, g);
        return;
    }
    // A backward step: a wrap only from the top of the range and where the
    // litres it implies fit the time between the two points.
    const double minutos = momentoDe.isValid() && momentoAte.isValid()
                               ? double(momentoDe.secsTo(momentoAte)) / 60.0
                               : std::numeric_limits<double>::infinity();
    const double implicito = m_topo - de + ate;
    if (m_topo > 0 && de >= m_topo * FaixaVolta && implicito - semEncerrante >= -Tol &&
        implicito <= TLivroEncerrantes::VazaoMaxima * std::max(minutos, 0.0) + Tol) {
        m_l->Voltas += m_topo;
        Avisa(m_l->Avisos, TTipoAviso::Volta);
        Lanca(implicito - semEncerrante, de, implicito, preco, ultima, true);
        return;
    }
    // A reset: the litres before and after it are two runs of their own.
    m_recuos += de - ate;
    Acumula(m_l->Causas, TTipoCausa::Recuo, de - ate);
    if (leituraAntes)
        Avisa(m_l->Avisos, TTipoAviso::InicioForaDaLeitura, passo);
    Lanca(-semEncerrante, de, 0, preco, ultima, false);
}

// A gap of `g` litres beyond the fuelings in it, over `extensao` litres of
// the totalizer from `de`.
void TCadeia::Lanca(double g, double de, double extensao, double preco, bool ultima, bool volta) {
    TLinhaConferencia& l = *m_l;
    l.DiferencaValor += g * preco;
    if (std::abs(g) <= Tol) {
        l.Arredondamento += g;
        return;
    }
    if (g < 0) {
        Acumula(l.Causas, TTipoCausa::NaoIdentificada, g);
        return;
    }
    double explicado = 0;
    for (const TRegistroForaDoBanco& r : m_bico.ForaDoBanco) {
        double e = r.Encerrante;
        if (volta && e < de - Tol)
            e += m_topo;  // past the top
        if (e > de + Tol && e <= de + extensao + Tol) {
            Acumula(l.Causas, r.Retido ? TTipoCausa::Retido : TTipoCausa::Diario, r.Litros, 1);
            explicado += r.Litros;
        }
    }
    const double resto = g - explicado;
    if (std::abs(resto) <= Tol)
        l.Arredondamento += resto;
    else if (resto < 0)
        Acumula(l.Causas, TTipoCausa::NaoIdentificada, resto);
    else if (ultima && m_fechamento->Origem == TOrigem::LeituraAgora)
        Acumula(l.Causas, TTipoCausa::Concentrador, resto);
    else
        Acumula(l.Causas, TTipoCausa::SemAbastecimento, resto);
}

}  // namespace

bool TLinhaConferencia::Tem(TTipoAviso tipo) const {
    return std::any_of(Avisos.begin(), Avisos.end(),
                       [tipo](const TAviso& a) { return a.Tipo == tipo; });
}

double TLivroEncerrantes::Topo(double maior) {
    if (!(maior > 0) || !std::isfinite(maior))
        return 0;
    return std::pow(10.0, std::floor(std::log10(maior)) + 1);
}

std::vector<TLinhaConferencia> TLivroEncerrantes::Monta(
    const std::vector<TTurnoConferencia>& turnos, int primeiro,
    const std::vector<TBicoLivro>& bicos) {
    std::vector<std::vector<TLinhaConferencia>> porBico;
    porBico.reserve(bicos.size());
    for (const TBicoLivro& b : bicos)
        porBico.push_back(TCadeia(turnos, b).Linhas(primeiro));
    std::vector<TLinhaConferencia> linhas;
    const std::size_t quantos =
        turnos.size() > std::size_t(primeiro) ? turnos.size() - std::size_t(primeiro) : 0;
    linhas.reserve(quantos * bicos.size());
    for (std::size_t k = 0; k < quantos; ++k) {
        for (std::vector<TLinhaConferencia>& doBico : porBico)
            linhas.push_back(std::move(doBico[k]));
    }
    return linhas;
}
