#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "conferencia/LeituraConferencia.h"
#include "conferencia/LivroEncerrantes.h"
#include "conferencia/TotaisLivro.h"

class TConexao;
class TDataSet;

// The shift's reconciliation, per nozzle wired to the concentrator: what the
// totalizer moved against what MvAbast holds, each gap judged on its own
// with the cause of what does not agree. It only reads.
class TConferenciaTurno final {
  public:
    TConferenciaTurno(TConexao& conexao, QString diretorioPrograma);

    void DefineProgresso(std::function<void(const QString&)> progresso) {
        m_leitor.DefineProgresso(std::move(progresso));
    }

    static std::optional<TTurnoConferencia> TurnoAberto(TDataSet& mvTurno, const QDateTime& agora) {
        return TLeitorConferencia::TurnoAberto(mvTurno, agora);
    }
    std::vector<TTurnoConferencia> TurnosRecentes(const QDateTime& agora) {
        return m_leitor.TurnosRecentes(agora);
    }

    // Reads the shift's numbers and reconciles them; the readings of an
    // earlier shift are forgotten.
    void Confere(const TTurnoConferencia& turno, const QDateTime& agora);
    // Readings of the totalizers from the concentrator now: everything is
    // read again first (fuelings stored meanwhile, some with older dates),
    // then reconciled.
    void DefineLeituras(const QHash<QString, double>& leiturasPorBico);

    const TTurnoConferencia& Turno() const { return m_turno; }
    const std::vector<TLinhaConferencia>& Linhas() const { return m_linhas; }
    TTotalLivro Total() const { return SomaLinhas(m_linhas); }
    const QString& NomePosto() const { return m_nomePosto; }
    int Divergentes() const;

  private:
    void Calcula();

    TLeitorConferencia m_leitor;
    TTurnoConferencia m_turno;
    QDateTime m_agora;
    QString m_nomePosto;
    QHash<QString, double> m_lidos;
    std::vector<TLinhaConferencia> m_linhas;
};

// The book of readings over a period: every shift whose day is in it, each
// nozzle's opening and closing, litres by totalizer and stored, and every
// break in the chain.
//
// A long period is read and reckoned a few days at a time, each part from
// the day before its first shift (the index on MvAbast's Data serves it),
// so what is held at once is bounded by the nozzles and the days, not by
// the fuelings.
class TLivroPeriodo final {
  public:
    // The days of shifts one part reads.
    static constexpr int DiasPorParte = 7;

    TLivroPeriodo(TConexao& conexao, QString diretorioPrograma);

    void DefineProgresso(std::function<void(const QString&)> progresso) {
        m_leitor.DefineProgresso(std::move(progresso));
    }
    // Told before each part and at the end (done, of how many); false stops.
    void DefineAndamento(std::function<bool(int, int)> andamento) {
        m_andamento = std::move(andamento);
    }
    void DefineDiasPorParte(int dias) { m_diasPorParte = std::max(1, dias); }

    // False where the progress stopped it: the book is then as it was.
    bool Abre(const QDate& de, const QDate& ate, const QDateTime& agora);

    const QDate& De() const { return m_de; }
    const QDate& Ate() const { return m_ate; }
    // The period's shifts; a row's Turno indexes them.
    const std::vector<TTurnoConferencia>& Turnos() const { return m_turnos; }
    // By shift, then nozzle.
    const std::vector<TLinhaConferencia>& Linhas() const { return m_linhas; }
    const QString& NomePosto() const { return m_nomePosto; }
    int Divergentes() const;

    TTotalLivro Total() const { return SomaLinhas(m_linhas); }
    std::vector<TTotalLivro> PorBico() const { return TotaisPorBico(m_linhas); }
    std::vector<TTotalLivro> PorProduto() const { return TotaisPorProduto(m_linhas); }
    std::vector<TTotalLivro> PorDia() const { return TotaisPorDia(m_linhas, m_turnos); }
    std::vector<TTotalLivro> Movimento() const { return MovimentoPorDia(m_linhas, m_turnos); }

  private:
    TLeitorConferencia m_leitor;
    std::function<bool(int, int)> m_andamento;
    int m_diasPorParte = DiasPorParte;
    QDate m_de;
    QDate m_ate;
    std::vector<TTurnoConferencia> m_turnos;
    std::vector<TLinhaConferencia> m_linhas;
    QString m_nomePosto;
};
