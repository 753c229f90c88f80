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
    m_lidos.clear();
    Calcula();
}

void TConferenciaTurno::DefineLeituras(const QHash<QString, double>& leiturasPorBico) {
    for (auto it = leiturasPorBico.begin(); it != leiturasPorBico.end(); ++it)
        m_lidos[it.key()] = it.value();
    Calcula();
}

void TConferenciaTurno::Calcula() {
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
    for (TLinhaConferencia& l : m_linhas)
        l.Turno = 0;
}

int TConferenciaTurno::Divergentes() const {
    return ContaDivergentes(m_linhas);
}

TLivroPeriodo::TLivroPeriodo(TConexao& conexao, QString diretorioPrograma)
    : m_leitor(conexao, std::move(diretorioPrograma)) {}

void TLivroPeriodo::Abre(const QDate& de, const QDate& ate, const QDateTime& agora) {
    TDadosLivro dados = m_leitor.LePeriodo(de, ate, agora);
    m_de = de;
    m_ate = ate;
    m_nomePosto = dados.NomePosto;
    m_linhas =
        TLivroEncerrantes::Monta(dados.Turnos, dados.Primeiro, dados.Bicos, dados.Capacidade);
    for (TLinhaConferencia& l : m_linhas)
        l.Turno -= dados.Primeiro;
    m_turnos.assign(dados.Turnos.begin() + dados.Primeiro, dados.Turnos.end());
}

int TLivroPeriodo::Divergentes() const {
    return ContaDivergentes(m_linhas);
}
