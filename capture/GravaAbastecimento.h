#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <cstdint>
#include <optional>

class TConexao;
class TDataSet;
class TEstacao;
class TRegistroLog;
struct TAbastecimentoLido;
struct TBicoAbastecimento;

// The INSERT of one MvAbast row with its fifteen parameters.
QString SqlInsereAbastecimento();
// The free-slot test: a row with the same date, time and nozzle.
QString SqlHorarioOcupado();
// The one UPDATE that moves the sequence counter: the one row of ParaPosto,
// and only while it still holds the value read.
QString SqlIncrementaSequencia();

// The register number after which the sequence goes up.
inline constexpr std::int32_t UltimoRegistroDoCiclo = 9999;

// What storing one fueling did, when it did not raise.
struct TResultadoGravacao {
    // The second it is stored under: the one read, or the first free after.
    QTime Hora;
    // The INSERT was refused: written to the error log, and storing went on
    // (its box comes from the caller once the transaction has ended).
    bool InsercaoFalhou = false;
    QString MotivoInsercao;
};

// Stores fuelings in MvAbast and keeps the station's fueling sequence. Runs
// inside the transaction its caller opens and commits.
class TGravacaoAbastecimento final {
  public:
    // The station outlives this object; its FID switch is read at every
    // fueling, since start-up sets it after the window exists.
    TGravacaoAbastecimento(TEstacao& estacao, TRegistroLog& log);
    Q_DISABLE_COPY_MOVE(TGravacaoAbastecimento)

    // The fueling as read, filed under `bico` with `combustivel` as its
    // fuel's description. Any failure but a refused INSERT raises "Erro ao
    // Gravar o Abastecimento".
    TResultadoGravacao GravaAbastecimento(const TAbastecimentoLido& abastecimento,
                                          const TBicoAbastecimento& bico,
                                          const QString& combustivel);

    int LeSequencia();
    // Raises "Erro ao Atualizar a Sequência de Abastecimentos." also when the
    // row changed since it was read: the increment is stored or it fails.
    void IncrementaSequencia();

    bool RecarregaSequencia() const { return m_recarrega; }
    // A fueling stored long after it was read (a kept record stored again)
    // is out of the register cycle: register number 9999 moves nothing then.
    void DefineSemIncremento(bool semIncremento) { m_semIncremento = semIncremento; }

    // One unit of work (the fueling's transaction): `linhaJaEscrita`, an
    // earlier attempt, undone, wrote its activity-log line already;
    // `procuraLinhaDesde` valid, an attempt of an earlier run may have, so
    // the line is looked for in the log (from that day on) before it is
    // written. What the unit did stays known also when it raised: the line
    // written (it stays in the file whatever becomes of the transaction),
    // and the increment (after a rollback the cached value is ahead of the
    // database: DescartaIncremento reads it again, or, when that fails, has
    // the next increment read it first).
    void InicioDaUnidade(bool linhaJaEscrita, const QDate& procuraLinhaDesde = QDate());
    // The line is in the log: this unit wrote it, or found it there.
    bool LinhaEscritaNaUnidade() const { return m_linhaEscrita; }
    bool IncrementoNaUnidade() const { return m_incrementoNaUnidade; }
    // The counter's value this unit's increment moved on from.
    int SequenciaAntesDoIncremento() const { return m_sequenciaAntes; }
    // The counter as the database holds it now.
    int SequenciaNoBanco();
    void DescartaIncremento();

    // The first free second at or after `inicio` on that date and nozzle;
    // past 23:59:59 it goes on at 00:00:00 of the same date. Raises when
    // every second of the day is taken.
    QTime HorarioLivre(const QString& data, const QTime& inicio, const QString& codBico);

  private:
    int Sequencia();

    const TEstacao& m_estacao;
    TConexao& m_conexao;
    TDataSet& m_mvAbast;
    TDataSet& m_paraPosto;
    TDataSet& m_sequenciaAbast;
    TRegistroLog& m_log;
    bool m_recarrega = false;
    bool m_semIncremento = false;
    bool m_incrementoNaUnidade = false;
    bool m_linhaJaEscrita = false;
    QDate m_procuraLinhaDesde;
    bool m_linhaEscrita = false;
    int m_sequenciaAntes = 0;
    // The counter as this run last knew it; empty until read, and again
    // once it may be ahead of the database.
    std::optional<int> m_sequencia;
    bool m_releSequencia = false;
    QString m_sqlParaPosto;
};
