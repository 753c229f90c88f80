#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "base/RegistroLog.h"
#include "base/Relogio.h"

// The two log files beside the program: the day's activity file
// "LogFluvio"+ddmmyyyy and "LogErroConcentrador". Windows-1252, CR LF, each
// file opened and closed for every line so other programs can read it
// between writes. The date is taken at every write, so the first line after
// midnight starts the next day's file.
//
// The error log has bounds, for a station that runs for months with the
// same fault coming back every second: a line that repeats the one before
// is counted, not written, and written once with its count ("... (n vezes
// desde hh:mm)") when another line comes, every ten minutes while it goes
// on, and at the end; and a file past its size continues in a new one, the
// older ones kept as LogErroConcentrador.1 (the most recent) to .N.
struct TLimitesLogErro {
    qint64 TamanhoMaximo = qint64{1024} * 1024;
    int ArquivosAntigos = 4;
    // A kill loses at most this much of a repetition's count.
    qint64 ResumoRepeticaoMs = qint64{60} * 1000;
    // A file of the folder that stays unusable is told again after this.
    qint64 RepeteFalhaArquivoMs = qint64{60} * 60 * 1000;
};

class TLogArquivos final {
  public:
    // `processaEvento` lets one pending event run while a writer waits for
    // its busy flag.
    TLogArquivos(const TRelogio& relogio, QString diretorioPrograma,
                 std::function<void()> processaEvento = {}, TLimitesLogErro limites = {});
    ~TLogArquivos();
    Q_DISABLE_COPY_MOVE(TLogArquivos)

    // The fueling line: eighteen pieces joined with nothing between them.
    // The total (5) comes after the unit price (6) in the line.
    static QString MontaLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                                 double litros, double total, double precoUnit,
                                 const QString& sequencia, const QString& id, const QString& canal);

    // The four lines of the on-screen header, dated today.
    QStringList LinhasCabecalho() const;

    QString ArquivoDoDia() const;
    QString ArquivoDoDia(const QDate& dia) const;
    QString ArquivoErros() const;

    // The lines of today's activity file; empty when the file does not exist,
    // or when a link or a folder sits at its name (told by FalhaArquivo).
    // Raises when it exists and cannot be read.
    std::optional<QStringList> LeArquivoDoDia();

    // Appends `linha` to today's file and then hands it to `mostra`, both
    // under the activity busy flag. A file error raises and `mostra` is not
    // called.
    void EscreveLinhaLog(const QString& linha, const std::function<void(const QString&)>& mostra);

    // The fueling lines written so far on disk, with the day files' names
    // (a file made since the last call needs its folder flushed too). A
    // failure is reported again at every later call of the run: after a
    // failed flush the kernel may have dropped the lines, and a second flush
    // would say nothing about them.
    void SincronizaLinhas();
    // Whether a file of the days from `desde` (at most 62 days back) to
    // today holds the line of a fueling with this date, time, nozzle, litres
    // and register number (the ID column: its last three digits). Raises
    // when a file exists and cannot be read.
    bool TemLinha(const QString& data, const QString& hora, const QString& codBico, double litros,
                  const QString& id, const QDate& desde);

    // "dd/mm/yy hh:mm:ss texto", the text unchanged (it may hold CRs). A
    // text equal to the last one written is only counted (see above). An
    // error log this account cannot use (another account's, a link, a
    // folder) does not raise: the line goes to stderr and the tray alerts.
    void GravaLogErro(const QString& texto);
    // Writes the count of repetitions still unwritten; quiet on failure.
    void FechaRepeticao() noexcept;
    // The older error-log files: LogErroConcentrador.1 ... .N.
    QString ArquivoErrosAntigo(int n) const;

    // A file of the program's folder that cannot be used (`nome` as the
    // station sees it, `causa` why): one error line "Não é possível usar o
    // arquivo <nome>: <causa>", again at most once an hour for the same
    // file while it lasts; on stderr when that line cannot be written
    // either. Never raises.
    void FalhaArquivo(const QString& nome, const QString& causa) noexcept;
    // The file is used again.
    void ArquivoVoltou(const QString& nome);
    // Some file of the folder, the error log included, cannot be used now.
    bool HaArquivoInutilizavel() const { return !m_inutilizaveis.isEmpty(); }

  private:
    // True when the line made the file. A file this account cannot use
    // raises EArquivoInutilizavel.
    static bool AcrescentaLinha(const QString& nome, const QString& linha);
    void Espera(const bool& ocupado) const;
    QString Carimbo(const QDateTime& momento) const;
    void EscreveErro(const QString& linha);
    void Roda();
    void Desloca(const QString& de, const QString& para);

    const TRelogio& m_relogio;
    QString m_diretorioPrograma;
    std::function<void()> m_processaEvento;
    bool m_ocupadoAtividade = false;
    bool m_ocupadoErro = false;
    TLimitesLogErro m_limites;
    // The last text written and the repetitions of it not written yet.
    QString m_ultimoErro;
    int m_repeticoes = 0;
    QDateTime m_desde;      // when the text was last written
    QDateTime m_ultimaVez;  // the last repetition
    // Day files written since their last flush, and whether one was made.
    QSet<QString> m_naoSincronizados;
    bool m_criadoNaoSincronizado = false;
    QString m_falhaSincronia;
    // The keys of the lines of each day file looked at, while it stays as
    // it was.
    struct TChavesArquivo {
        qint64 Tamanho = -1;
        QDateTime Modificado;
        QSet<QString> Chaves;
    };
    QHash<QString, TChavesArquivo> m_chaves;
    // Files that cannot be used now, and when each was last told.
    QSet<QString> m_inutilizaveis;
    QHash<QString, QDateTime> m_falhaContada;
};

// Splits a text file's content into lines the way the view shows them: CR LF,
// LF or CR end a line; the empty piece after the last line end is no line.
QStringList DivideLinhas(const QString& texto);

// The two log files as the register of a program with no window (the
// kept-records tool, the benchmarks): fueling lines go to the day's file
// only, both timed by the computer's clock.
class TRegistroLogArquivos final : public TRegistroLog {
  public:
    explicit TRegistroLogArquivos(const QString& diretorioPrograma)
        : m_arquivos(m_relogio, diretorioPrograma) {}
    Q_DISABLE_COPY_MOVE(TRegistroLogArquivos)

    void GravaLogErro(const QString& texto) override { m_arquivos.GravaLogErro(texto); }
    void EscreveLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                         double litros, double total, double precoUnit, const QString& sequencia,
                         const QString& id, const QString& canal) override {
        m_arquivos.EscreveLinhaLog(TLogArquivos::MontaLinhaLog(data, hora, codBico, litros, total,
                                                               precoUnit, sequencia, id, canal),
                                   [](const QString&) {});
    }
    bool TemLinhaLog(const QString& data, const QString& hora, const QString& codBico,
                     double litros, const QString& id, const QDate& desde) override {
        return m_arquivos.TemLinha(data, hora, codBico, litros, id, desde);
    }
    void SincronizaLinhasLog() override { m_arquivos.SincronizaLinhas(); }

  private:
    TRelogioSistema m_relogio;
    TLogArquivos m_arquivos;
};
