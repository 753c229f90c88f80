#include "conferencia/ContaTrecho.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Tol = TLivroEncerrantes::Tolerancia + 1e-6;

void Acumula(std::vector<TCausa>& causas, const TCausa& causa) {
    for (TCausa& c : causas) {
        if (c.Tipo == causa.Tipo) {
            c.Litros += causa.Litros;
            c.Quantos += causa.Quantos;
            return;
        }
    }
    causas.push_back(causa);
}

void Avisa(std::vector<TAviso>& avisos, const TAviso& aviso) {
    for (TAviso& a : avisos) {
        if (a.Tipo == aviso.Tipo) {
            a.Litros += aviso.Litros;
            a.Quantos += aviso.Quantos;
            return;
        }
    }
    avisos.push_back(aviso);
}

bool EhAbastecimento(const TElo& e) {
    return e.Tipo != TElo::TTipo::Leitura;
}

class TConta {
  public:
    TConta(const TBicoLivro& bico, const TCadeiaBico& cadeia, const TTrecho& trecho)
        : m_bico(bico), m_elos(cadeia.Elos()), m_cadeia(cadeia), m_trecho(trecho) {}

    TLinhaConferencia Linha();

  private:
    double Preco(const TElo& e) const { return m_bico.Abastecimentos[std::size_t(e.Indice)].Preco; }
    const TAbastecimentoLivro& Abastecimento(const TElo& e) const {
        return m_bico.Abastecimentos[std::size_t(e.Indice)];
    }
    const TLeituraLivro& Leitura(const TElo& e) const {
        return m_bico.Leituras[std::size_t(e.Indice)];
    }
    bool NoTrecho(const QDateTime& momento) const {
        const qint64 s = TLivroEncerrantes::Segundos(momento);
        return s > TLivroEncerrantes::Segundos(m_trecho.De.Momento) &&
               s <= TLivroEncerrantes::Segundos(m_trecho.Ate.Momento);
    }
    void Abertura();
    void Fechamento();
    void Passo(const TElo& e, bool ultimo);
    void Julga(double g, TMililitros gml, double precoDepois, bool agora, double voltaAntes);
    // Stored litres at their price, and what the pump charged for them.
    void Grava(TMililitros litros, double preco, TCentavos cobrado);
    void ForaDaCorrente();
    void Situacao();

    const TBicoLivro& m_bico;
    const std::vector<TElo>& m_elos;
    const TCadeiaBico& m_cadeia;
    const TTrecho& m_trecho;
    TLinhaConferencia m_l;
    std::vector<TAviso> m_pontas;  // notes on the ends, shown first
    int m_de = 0;                  // the row's stretch of the chain: [m_de, m_ate)
    int m_ate = 0;
    // Where the chain stands: value along its run, the run, the wraps in it.
    bool m_temPonto = false;
    double m_ponto = 0;
    int m_corrida = 0;
    double m_volta = 0;
    bool m_primeiroPasso = true;
    TMililitros m_movimento = 0;
    // In millionths of a real, rounded to the cent once the row is done.
    qint64 m_valorGravado = 0;
    qint64 m_diferencaValor = 0;
    double m_precoAntes = 0;
    double m_precoDepois = 0;
};

TLinhaConferencia TConta::Linha() {
    m_l.Turno = m_trecho.Turno;
    m_l.EntreTurnos = m_trecho.EntreTurnos;
    m_l.CodBico = m_bico.CodBico;
    m_l.Descricao = m_bico.Descricao;
    m_l.CodConcentrador = m_bico.CodConcentrador;
    m_l.Tanque = m_bico.CodTanque;
    m_l.Produto = m_bico.Produto;
    m_de = m_trecho.De.Depois;
    m_ate = std::max(m_trecho.Ate.Antes, m_de);
    // Missing litres at the price of the fueling before the gap, else the
    // one after it; the nozzle's price only where the chain has neither.
    for (int i = m_de - 1; i >= 0 && m_precoAntes <= 0; --i) {
        if (EhAbastecimento(m_elos[std::size_t(i)]))
            m_precoAntes = Preco(m_elos[std::size_t(i)]);
    }
    for (int i = m_ate; i < int(m_elos.size()) && m_precoDepois <= 0; ++i) {
        if (EhAbastecimento(m_elos[std::size_t(i)]))
            m_precoDepois = Preco(m_elos[std::size_t(i)]);
    }
    Abertura();
    // The row's last point closes it unless a reading does.
    const bool fechaNoUltimo = m_trecho.Ate.Leitura < 0 && !(m_trecho.Aberto && m_bico.LidoAgora);
    for (int i = m_de; i < m_ate; ++i)
        Passo(m_elos[std::size_t(i)], i + 1 == m_ate && fechaNoUltimo);
    Fechamento();
    ForaDaCorrente();
    m_l.LitrosEncerrante = m_movimento;
    m_l.Diferenca = m_l.LitrosEncerrante - m_l.LitrosGravados;
    m_l.ValorGravado = CentavosDe(m_valorGravado);
    m_l.DiferencaValor = CentavosDe(m_diferencaValor);
    Situacao();
    return m_l;
}

// The reading at the changeover; else the last point before; else, in this
// order, the start the shift's own row proposed where the first fueling
// does not begin below it, and the first point's own start.
void TConta::Abertura() {
    const auto daqui = [this](const TElo& e, double valor, double mostrado) {
        m_temPonto = true;
        m_ponto = valor;
        m_corrida = e.Corrida;
        m_volta = e.Volta;
        m_l.Abertura = Mililitros(mostrado);
    };
    if (m_trecho.De.Leitura >= 0 || m_de > 0) {
        const int i = m_trecho.De.Leitura >= 0 ? m_trecho.De.Leitura : m_de - 1;
        const TElo& e = m_elos[std::size_t(i)];
        daqui(e, e.Fim, e.FimMostrado());
        if (e.Tipo == TElo::TTipo::Leitura) {
            m_l.OrigemAbertura = TOrigem::Leitura;
            m_l.MomentoAbertura = e.Momento;
        } else {
            m_l.OrigemAbertura = TOrigem::UltimoAntes;
        }
        // Read while a fueling ran: the rest of it is this row's.
        if (m_trecho.De.Leitura >= 0 && e.Durante && m_de < m_ate)
            Avisa(m_pontas,
                  {TTipoAviso::LeituraDuranteAbastecimento, m_elos[std::size_t(m_de)].Litros});
        return;
    }
    if (m_de >= m_ate)
        return;
    const TElo& primeiro = m_elos[std::size_t(m_de)];
    for (const TLeituraLivro& l : m_bico.Leituras) {
        if (!m_trecho.EntreTurnos && l.Turno == m_trecho.Turno && l.Inicial > 0 &&
            l.Inicial <= primeiro.InicioMostrado() + Tol) {
            daqui(primeiro, l.Inicial + primeiro.Volta, l.Inicial);
            m_l.OrigemAbertura = TOrigem::Proposto;
            return;
        }
    }
    daqui(primeiro, primeiro.Inicio, primeiro.InicioMostrado());
    if (primeiro.Tipo == TElo::TTipo::Leitura) {
        m_l.OrigemAbertura = TOrigem::Leitura;
        m_l.MomentoAbertura = primeiro.Momento;
    } else {
        m_l.OrigemAbertura = TOrigem::PrimeiroAbastecimento;
        Avisa(m_pontas, {TTipoAviso::AberturaFraca});
    }
}

void TConta::Passo(const TElo& e, bool ultimo) {
    if (m_corrida != e.Corrida) {
        // A reset: the litres before and after it are runs of their own.
        Acumula(m_l.Causas, {TTipoCausa::Recuo, m_ponto - m_volta - e.InicioMostrado()});
        m_ponto = e.Inicio;
        m_corrida = e.Corrida;
        m_volta = e.Volta;
    }
    const double voltaAntes = m_volta;
    if (e.Volta > m_volta) {
        m_l.Voltas += Mililitros(e.Volta - m_volta);
        Avisa(m_l.Avisos, {TTipoAviso::Volta});
        m_volta = e.Volta;
    }
    const double g = e.Inicio - m_ponto;
    const TMililitros gml = Mililitros(e.Inicio) - Mililitros(m_ponto);
    const double preco = EhAbastecimento(e) ? Preco(e) : 0;
    Julga(g, gml, preco, false, voltaAntes);
    if (m_primeiroPasso && EhAbastecimento(e) && m_l.OrigemAbertura == TOrigem::Leitura &&
        std::abs(g) > Tol)
        Avisa(m_l.Avisos, {TTipoAviso::InicioForaDaLeitura, g});
    m_primeiroPasso = false;
    m_movimento += gml + Mililitros(e.Fim) - Mililitros(e.Inicio);
    m_ponto = e.Fim;
    if (EhAbastecimento(e)) {
        // A fueling cut by a reading is charged where it ends.
        Grava(Mililitros(e.Litros), preco, e.Conta ? Abastecimento(e).Cobrado : 0);
        m_l.Abastecimentos += e.Conta ? 1 : 0;
        m_precoAntes = preco;
        if (e.Tipo == TElo::TTipo::SemEncerrante)
            Avisa(m_l.Avisos, {TTipoAviso::SemEncerrante, e.Litros, 1});
    } else if (!ultimo) {
        Avisa(m_l.Avisos, {TTipoAviso::LeituraNoMeio, 0, 1, e.Momento});
    }
}

// The reading at the changeover, judged as the last point; else the reading
// from the concentrator now on the open shift; else the last point.
void TConta::Fechamento() {
    if (m_trecho.Ate.Leitura >= 0) {
        const TElo& e = m_elos[std::size_t(m_trecho.Ate.Leitura)];
        if (!m_temPonto) {
            m_temPonto = true;
            m_ponto = e.Fim;
            m_corrida = e.Corrida;
            m_volta = e.Volta;
            m_l.Abertura = Mililitros(e.FimMostrado());
        }
        Passo(e, true);
        m_l.Fechamento = Mililitros(e.FimMostrado());
        m_l.OrigemFechamento = TOrigem::Leitura;
        m_l.MomentoFechamento = e.Momento;
        if (e.Durante && m_ate > m_de && EhAbastecimento(m_elos[std::size_t(m_ate - 1)]))
            Avisa(m_pontas,
                  {TTipoAviso::LeituraDuranteAbastecimento, m_elos[std::size_t(m_ate - 1)].Litros});
        const TLeituraLivro& l = Leitura(e);
        if (!m_trecho.EntreTurnos && l.Turno != m_trecho.Turno)
            m_l.Avisos.push_back({TTipoAviso::LeituraDeOutroTurno, 0, 1, e.Momento, l.Controle});
        return;
    }
    if (m_trecho.Aberto && m_bico.LidoAgora) {
        if (!m_temPonto) {
            m_temPonto = true;
            m_ponto = *m_bico.LidoAgora;
            m_l.Abertura = Mililitros(*m_bico.LidoAgora);
        }
        const double agora = *m_bico.LidoAgora + m_volta;
        const double g = agora - m_ponto;
        const TMililitros gml = Mililitros(agora) - Mililitros(m_ponto);
        if (g < -Tol) {
            Acumula(m_l.Causas, {TTipoCausa::Recuo, -g});
        } else {
            Julga(g, gml, 0, true, m_volta);
            m_movimento += gml;
        }
        m_l.Fechamento = Mililitros(*m_bico.LidoAgora);
        m_l.OrigemFechamento = TOrigem::LeituraAgora;
        return;
    }
    if (m_ate > m_de) {
        const TElo& e = m_elos[std::size_t(m_ate - 1)];
        m_l.Fechamento = Mililitros(e.FimMostrado());
        if (e.Tipo == TElo::TTipo::Leitura) {
            m_l.OrigemFechamento = TOrigem::Leitura;
            m_l.MomentoFechamento = e.Momento;
        } else {
            m_l.OrigemFechamento = TOrigem::UltimoGravado;
        }
        return;
    }
    m_l.Fechamento = m_l.Abertura;
}

// A gap of `g` litres of the totalizer from the point where the chain
// stands (before the wraps of `voltaAntes`) that no fueling covers.
void TConta::Grava(TMililitros litros, double preco, TCentavos cobrado) {
    m_l.LitrosGravados += litros;
    m_valorGravado += litros * Milesimos(preco);
    m_l.ValorCobrado += cobrado;
}

void TConta::Julga(double g, TMililitros gml, double precoDepois, bool agora, double voltaAntes) {
    double preco = m_bico.PrecoAtual;
    for (double p : {m_precoAntes, precoDepois, m_precoDepois}) {
        if (p > 0) {
            preco = p;
            break;
        }
    }
    m_diferencaValor += gml * Milesimos(preco);
    if (std::abs(g) <= Tol) {
        m_l.Arredondamento += gml;
        m_l.Lacunas += 1;
        return;
    }
    if (g < 0) {
        Acumula(m_l.Causas, {TTipoCausa::NaoIdentificada, g});
        return;
    }
    // Records not in MvAbast whose totalizer falls in the gap, on either
    // side of a wrap in it.
    double explicado = 0;
    TMililitros explicadoMl = 0;
    for (const TRegistroForaDoBanco& r : m_bico.ForaDoBanco) {
        for (double e : {r.Encerrante + voltaAntes, r.Encerrante + m_volta}) {
            if (e > m_ponto + Tol && e <= m_ponto + g + Tol) {
                Acumula(m_l.Causas,
                        {r.Retido ? TTipoCausa::Retido : TTipoCausa::Diario, r.Litros, 1});
                explicado += r.Litros;
                explicadoMl += Mililitros(r.Litros);
                break;
            }
        }
    }
    const double resto = g - explicado;
    if (std::abs(resto) <= Tol)
        m_l.Arredondamento += gml - explicadoMl;
    else if (resto < 0)
        Acumula(m_l.Causas, {TTipoCausa::NaoIdentificada, resto});
    else
        Acumula(m_l.Causas,
                {agora ? TTipoCausa::Concentrador : TTipoCausa::SemAbastecimento, resto});
}

// Stored, never sold: the copies of fuelings stored twice, and the litres
// of fuelings without totalizer that no gap took; by their time.
void TConta::ForaDaCorrente() {
    for (const TCadeiaBico::TRepeticao& r : m_cadeia.Repetidos()) {
        const TAbastecimentoLivro& copia = m_bico.Abastecimentos[std::size_t(r.Copia)];
        if (!NoTrecho(copia.Momento))
            continue;
        const TAbastecimentoLivro& original = m_bico.Abastecimentos[std::size_t(r.Original)];
        Grava(Mililitros(copia.Litros), copia.Preco, copia.Cobrado);
        m_l.Abastecimentos += 1;
        m_diferencaValor -= Mililitros(copia.Litros) * Milesimos(copia.Preco);
        Acumula(m_l.Causas, {TTipoCausa::Repetido, copia.Litros, 1, original.Registro,
                             original.Momento, copia.Momento});
    }
    for (const TCadeiaBico::TSemLugar& s : m_cadeia.SemLugar()) {
        const TAbastecimentoLivro& a = m_bico.Abastecimentos[std::size_t(s.Indice)];
        if (!NoTrecho(a.Momento))
            continue;
        Grava(Mililitros(s.Litros), a.Preco, s.Inteiro ? a.Cobrado : 0);
        m_l.Abastecimentos += s.Inteiro ? 1 : 0;
        m_diferencaValor -= Mililitros(s.Litros) * Milesimos(a.Preco);
        Acumula(m_l.Causas, {TTipoCausa::NaoIdentificada, -s.Litros});
    }
}

void TConta::Situacao() {
    if (!m_l.EntreTurnos) {
        for (int i : m_cadeia.SemHora()) {
            const TLeituraLivro& l = m_bico.Leituras[std::size_t(i)];
            if (l.Turno == m_l.Turno)
                m_pontas.push_back({TTipoAviso::HoraIlegivel, 0, 1, {}, l.HoraIlegivel});
        }
        for (int i : m_cadeia.Desconsideradas()) {
            if (m_bico.Leituras[std::size_t(i)].Turno == m_l.Turno)
                Avisa(m_pontas, {TTipoAviso::LeituraDesconsiderada});
        }
    }
    if (m_l.OrigemFechamento == TOrigem::Nenhuma)
        m_pontas.insert(m_pontas.begin(), {TTipoAviso::SemPontos});
    // Where nothing is in the shift, or a row of its own explains why no
    // reading closes it, that is enough.
    if (!m_l.EntreTurnos && m_l.OrigemFechamento != TOrigem::Leitura &&
        m_l.OrigemFechamento != TOrigem::Nenhuma &&
        std::none_of(m_pontas.begin(), m_pontas.end(), [](const TAviso& a) {
            return a.Tipo == TTipoAviso::HoraIlegivel ||
                   a.Tipo == TTipoAviso::LeituraDesconsiderada;
        }))
        m_pontas.insert(m_pontas.begin(), {TTipoAviso::SemLeitura});
    m_l.Avisos.insert(m_l.Avisos.begin(), m_pontas.begin(), m_pontas.end());
    // Honest roundings cancel out; n of them summing beyond 0.02 l x sqrt(n)
    // do not.
    const double arredondamento = double(m_l.Arredondamento) / 1000;
    if (m_l.Lacunas > 0 &&
        std::abs(arredondamento) >
            TLivroEncerrantes::Tolerancia * std::sqrt(double(m_l.Lacunas)) + 1e-6)
        m_l.Avisos.push_back({TTipoAviso::ArredondamentoAcumulado, arredondamento, m_l.Lacunas});
    if (m_l.EntreTurnos)
        m_l.Avisos.push_back({TTipoAviso::EntreTurnos});
    m_l.Divergente = !m_l.Causas.empty();
    const bool fraca = m_l.OrigemAbertura == TOrigem::Proposto ||
                       m_l.OrigemAbertura == TOrigem::PrimeiroAbastecimento ||
                       m_l.OrigemAbertura == TOrigem::Nenhuma;
    const bool naoConferido =
        fraca || m_l.Tem(TTipoAviso::SemPontos) || m_l.Tem(TTipoAviso::HoraIlegivel) ||
        m_l.Tem(TTipoAviso::LeituraDesconsiderada) || m_l.Tem(TTipoAviso::ArredondamentoAcumulado);
    m_l.Situacao = m_l.Divergente ? TSituacao::Diferenca
                   : naoConferido ? TSituacao::NaoConferido
                                  : TSituacao::Confere;
}

}  // namespace

TLinhaConferencia ContaTrecho(const TBicoLivro& bico, const TCadeiaBico& cadeia,
                              const TTrecho& trecho) {
    return TConta(bico, cadeia, trecho).Linha();
}
