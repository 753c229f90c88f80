#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "conferencia/LivroEncerrantes.h"

class TConexao;
class TDataSet;

// What the book is made from: shifts, nozzles with their fuelings and
// readings, the fuelings not yet in MvAbast.
struct TDadosLivro {
    std::vector<TTurnoConferencia> Turnos;
    int Primeiro = 0;  // the ones before only lend their closing readings
    std::vector<TBicoLivro> Bicos;
    QString NomePosto;  // ParaPosto.NomePosto, where the database has it
    // Where the station's counters pass their top.
    double Capacidade = TLivroEncerrantes::Capacidade(TLivroEncerrantes::DigitosPadrao);
};

// What one part of a long period hands the next: each nozzle's last fueling
// with a totalizer before the next part's first shift, and the nozzles whose
// past is known (found, or known to hold nothing), so no part looks further
// back than the day before its first shift.
// The period's readings are read once, with their shifts numbered in the
// period's list; each part takes those of its shifts and of its hours.
struct TContinuacao {
    QHash<QString, std::vector<TLeituraLivro>> Leituras;
    int Deslocamento = 0;  // the period's number of the part's first shift
    bool Primeira = true;
    QHash<QString, TAbastecimentoLivro> Ultimos;
    QSet<QString> Conhecidos;
};

// Reads the book's data from the station database and, through the
// capture's own read-only functions, the journal and the kept records. It
// only reads: no statement writes, no unit of work is opened.
class TLeitorConferencia final {
  public:
    static constexpr int QuantidadeTurnos = 30;
    // Days before the first shift read with it: where a nozzle sold then, its
    // last fueling before the shift needs no pass of its own.
    static constexpr int DiasAntes = 7;

    TLeitorConferencia(TConexao& conexao, QString diretorioPrograma);

    // Told before each step that may take long.
    void DefineProgresso(std::function<void(const QString&)> progresso) {
        m_progresso = std::move(progresso);
    }

    // The open shift at `agora`, through the open-shift lookup; none is no
    // error here.
    static std::optional<TTurnoConferencia> TurnoAberto(TDataSet& mvTurno, const QDateTime& agora);
    // The most recent shifts by opening, newest first; those that never
    // opened are left out.
    std::vector<TTurnoConferencia> TurnosRecentes(const QDateTime& agora);

    // The shift, after the one before it.
    TDadosLivro LeTurno(const TTurnoConferencia& turno, const QDateTime& agora);
    // Every shift whose day is in the period, after the one before the first.
    TDadosLivro LePeriodo(const QDate& de, const QDate& ate, const QDateTime& agora);
    // The period's shifts in order of opening, the one before the first in
    // front where there is one (`primeiro` is then 1): it only lends its
    // readings.
    std::vector<TTurnoConferencia> TurnosDoPeriodo(const QDate& de, const QDate& ate,
                                                   const QDateTime& agora, int& primeiro);
    // A part of a long period: `turnos` from `primeiro` on, after the ones
    // before it. Reads from the day before the first shift only, with what
    // the part before left in `continuacao`, which it then updates for the
    // part that starts at `proximo`.
    TDadosLivro LeParte(std::vector<TTurnoConferencia> turnos, int primeiro,
                        TContinuacao& continuacao, const QDateTime& proximo);
    // Every reading of the period's shifts and of its hours, per nozzle, for
    // its parts.
    TContinuacao Continuacao(const std::vector<TTurnoConferencia>& turnos);

  private:
    void Progresso(const QString& texto) const;
    double Capacidade() const;
    std::optional<TTurnoConferencia> TurnoAnterior(const TTurnoConferencia& turno);
    // When the shift that opened after `turno`; none when no shift did.
    std::optional<QDateTime> InicioDoSeguinte(const TTurnoConferencia& turno,
                                              const QDateTime& agora);
    TDadosLivro Le(std::vector<TTurnoConferencia> turnos, int primeiro,
                   TContinuacao* continuacao = nullptr);
    std::vector<TBicoLivro> LeBicos();
    QString LeNomePosto();
    // The rows filed under the book's shifts, and those of other shifts
    // read between `de` and `ate`.
    void LeLeituras(TDadosLivro& dados, const QDateTime& de, const QDateTime& ate);
    // The part's readings, from those of the period.
    void PoeLeituras(TDadosLivro& dados, const TContinuacao& continuacao) const;
    void LeAbastecimentos(TDadosLivro& dados, const QDateTime& de, const QDateTime& ate);
    // For the nozzles the window held nothing before the first shift of:
    // the day of each one's last fueling with a totalizer before the window
    // (one pass, no sort), then that day's fuelings.
    void LeUltimosAntes(TDadosLivro& dados, const QDate& antesDe, const QSet<QString>& conhecidos);

    TConexao& m_conexao;
    QString m_diretorio;
    std::function<void(const QString&)> m_progresso;
};
