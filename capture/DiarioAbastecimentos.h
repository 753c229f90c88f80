#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/registros/BytesRegistro.h"

class TRegistroLog;
class TRelogio;

// The journal of pending fuelings, beside the program. The concentrator
// hands a fueling over once; its raw record is written here, and flushed to
// disk, before anything else is done with it, and the journal forgets it
// only once everything it did is on disk: its row committed, or the record
// kept with its reason, and its activity-log line flushed. Replaying an
// entry (after a crash or a power cut at any instant) does nothing twice:
// a row found is not stored again, and a line, a kept record or a sequence
// increment already there is not written again (see CapturaComDiario). So
// a fueling survives a database outage, a failed storing, a crash and a
// power cut.
//
// File "AbastecimentosPendentes", one entry a line, Windows line ends:
//   P <n> <dd/mm/yyyy hh:mm:ss> <S|F> <record bytes in hexadecimal>
//   T <n> <attempts> <R|-><L|->
//   I <n> <sequence> <reason>
//   G <n>
//   C <n>
// "P" is a fueling read from the concentrator (S the standard record, F the
// one with the tag), "T" what became of its failed attempts so far (how many
// counted against it, R: its error box came already, L: its activity-log
// line is on disk), "I" that its INSERT was refused and its unit, about to
// be committed, moves the sequence on from that value (no row will say it
// was committed), "G" that its row is committed (its activity-log line may
// not be on disk yet: the program looks at it again after a restart, until
// the file is emptied), "C" clears entry n, all it did being on disk. The
// file is emptied once the concentrator has nothing more to hand over and
// the activity log has been flushed, at most once a minute. The release
// before this one reports "I" and "G" lines as damaged, one error-log line
// each, and replays those entries as it always did.
//
// File "AbastecimentosRetidos": fuelings that could not be stored and need
// the station's attention, one a line:
//   <dd/mm/yyyy hh:mm:ss> <S|F> <record bytes in hexadecimal> <reason>
class TDiarioAbastecimentos {
  public:
    struct Entrada {
        std::int64_t Numero = 0;
        QDateTime Lido;
        TFormaRegistro Forma = TFormaRegistro::Padrao;
        QByteArray Bytes;
        // Failed attempts that count against it, its box shown already, its
        // activity-log line written: a restart neither starts the count
        // again nor shows the box or writes the line a second time.
        int Tentativas = 0;
        bool Reportado = false;
        bool LinhaEscrita = false;
        // Read from the file at start-up: an earlier run may have done part
        // of its work, so each effect is looked for before it is done.
        bool Reexecucao = false;
        // Its "G" line: its row is committed (kept when the file is rewritten).
        bool Gravado = false;
        // Its "I" line: the value its committing unit moved the sequence on
        // from, and the database's refusal of its INSERT.
        std::optional<int> SequenciaAntes;
        QString MotivoRecusa;
        // This run found it must be kept and the kept-records file refused
        // it: only keeping it is left (with this reason), never storing it
        // again.
        std::optional<QString> RetencaoPendente;
        bool RetencaoComLinha = false;
    };

    TDiarioAbastecimentos(QString diretorio, TRegistroLog& log, const TRelogio& relogio);

    static QString NomeArquivo() { return QStringLiteral("AbastecimentosPendentes"); }
    static QString NomeArquivoRetidos() { return QStringLiteral("AbastecimentosRetidos"); }
    // Space set aside beside the journal: released when the disk fills, so
    // the line of a fueling already taken from the concentrator still fits.
    static QString NomeArquivoReserva() { return QStringLiteral("AbastecimentosReserva"); }
    static constexpr qint64 TamanhoReserva = qint64{64} * 1024;
    // Free space below which no new fueling is taken from the concentrator.
    static constexpr qint64 EspacoMinimo = qint64{32} * 1024;
    // Least time between two emptyings: each costs a flush of the activity
    // log, so it costs at most one a minute however many fuelings come.
    static constexpr int IntervaloEsvaziamentoS = 60;

    // Whether a new fueling can be written down before it is read: the
    // journal's file can be used, the folder can be written, the reserve is
    // in place (or cannot be used, told once an hour) and the disk has room
    // beyond it. Never raises. When the journal's own file is what stops it,
    // DiarioInutilizavel() says why.
    bool CabeRegistro();
    const std::optional<QString>& DiarioInutilizavel() const { return m_diarioInutilizavel; }

    // What is pending in the journal of `diretorio`, read without touching
    // the file (another program's view: the running program may be writing
    // it). A line that cannot be read is left out. Raises when the file
    // exists and cannot be read.
    static std::vector<Entrada> LePendentes(const QString& diretorio);

    // Reads what a previous run left pending. A damaged line (a crash in the
    // middle of a write) is skipped with an error-log line. The file is then
    // written again with what is pending; on a full disk, after giving up
    // the reserve, it is left as it is.
    void Carrega();

    // Writes the record and flushes it to disk (the file's folder too when
    // the file is new); returns its entry number. Raises when the file
    // cannot be written: the fueling must then not be taken as safe. The
    // number is never given again, written or not.
    std::int64_t Registra(const QByteArray& bytes, TFormaRegistro forma);
    // Writes what became of an entry's failed attempts, flushed to disk.
    // Raises when the file cannot be written (the entry keeps the new state
    // for this run).
    // `linhaEscrita` only once the line is on disk.
    void AnotaEstado(std::int64_t numero, int tentativas, bool reportado, bool linhaEscrita);
    // Writes the "I" line, flushed. Raises when the file cannot be written.
    void AnotaIncrementoSemLinha(std::int64_t numero, int sequenciaAntes, const QString& motivo);
    // Its effects are to be looked for before they are done again (an
    // activity-log line whose flush failed).
    void MarcaReexecucao(std::int64_t numero);
    // An entry whose effects are all on disk: cleared with a "C" line.
    void Conclui(std::int64_t numero);
    // A stored fueling, whose activity-log line may not be on disk yet: a
    // "G" line; it leaves the file when the file is emptied (Esvazia).
    void ConcluiGravado(std::int64_t numero);
    // Empties the file when nothing is pending, after flushing the activity
    // log, at most once a minute (never raises; a failed flush is written to
    // the error log and the file stays): called once the concentrator has
    // nothing more to hand over.
    void Esvazia();
    // Keeps the record with its reason in AbastecimentosRetidos (flushed),
    // unless a replay finds it there already, then clears it. `linhaNoLog`:
    // the fueling has its activity-log line, flushed first, so that a kept
    // record found means everything of it is on disk. Raises
    // EArquivoInutilizavel when the kept-records file cannot be used.
    void Retem(std::int64_t numero, const QString& motivo, bool linhaNoLog = false);
    // Entry `numero` only waits to be kept (Retem failed on its file).
    void AguardaRetencao(std::int64_t numero, const QString& motivo, bool linhaNoLog);
    // Whether the kept-records file holds entry `numero`'s record (the same
    // time read and bytes).
    bool JaRetido(std::int64_t numero) const;

    bool TemPendentes() const { return !m_pendentes.empty(); }
    const std::vector<Entrada>& Pendentes() const { return m_pendentes; }
    const Entrada* Procura(std::int64_t numero) const;
    // A file of this folder (NomeArquivo(), NomeArquivoRetidos()).
    QString Caminho(const QString& nome) const;

  private:
    // Whether a line of the kept-records file starts with `inicio`.
    bool RetidoComInicio(const QByteArray& inicio) const;
    void Acrescenta(const QString& arquivo, const QByteArray& linha, bool sincroniza);
    void Reescreve();
    bool RefazReserva();
    void LiberaReserva();

    QString m_diretorio;
    TRegistroLog& m_log;
    const TRelogio& m_relogio;
    std::vector<Entrada> m_pendentes;
    std::int64_t m_proximo = 1;
    static bool TerminaEmFimDeLinha(const QString& caminho);

    std::optional<QString> m_diarioInutilizavel;
    int m_erroSistema = 0;      // errno of the last failed write
    bool m_nadaEscrito = true;  // ... and whether it left nothing in the file
    QDateTime m_ultimoEsvaziamento;
    // The file could not be rewritten at start-up: its last line may lack
    // its line end.
    bool m_fimPorConferir = false;
};
