#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "capture/Captura.h"
#include "capture/ContinuidadeAbastecimentos.h"
#include "capture/DadosAbastecimento.h"
#include "capture/GravaAbastecimento.h"
#include "capture/ObservadorCaptura.h"
#include "data/DataSet.h"

class TDialogos;
class TEstacao;
class TRegistroLog;

// The nozzle lookup by concentrator code, eleven lines.
QString SqlBombas();
// Counts the rows of one fueling: date, nozzle, register number and closing
// totalizer.
QString SqlAbastecimentoGravado();
// The time and sequence number of the first row of one fueling, found as
// above.
QString SqlLinhaGravada();

// The text of the box shown when capturing a fueling fails.
QString TextoErroLeitura(const QString& mensagem);

// How a record handed over ended.
enum class TDesfechoCaptura {
    SemAbastecimento,  // no fueling, or volume or price rounding to zero
    BicoDesconhecido,  // no nozzle with that code; logged
    Gravado,           // committed, its row with it
    GravadoSemLinha,   // committed, but the INSERT failed (reported)
    Falhou,            // rolled back; its box is due
    SemConexao,        // rolled back: the link to the database is gone; no box
    Bloqueado,         // rolled back: a row it needs is held by another program; no box
    // Rolled back: a table or column it uses is gone from the database; its
    // box is due. Stored once the structure is back.
    SemEstrutura,
    // Rolled back: a file of the program's folder it needs (the day's
    // activity log) cannot be used by this account; no box. Stored once a
    // person mends the file.
    ArquivoInutilizavel,
};

// What became of one record. Storing shows nothing and brings no window up:
// whoever stored it shows what is due (TCapturaAbastecimento::Mostra) once
// the transaction has ended and its own bookkeeping is on disk.
struct TResultadoCaptura {
    TDesfechoCaptura Desfecho = TDesfechoCaptura::SemAbastecimento;
    // Why it was not stored: the failure's message (Falhou, SemConexao, ...),
    // the error-log line (BicoDesconhecido) or the database's refusal of the
    // INSERT (GravadoSemLinha).
    QString Motivo;
    // The error box of a failed capture is due, with this message.
    QString Erro;
    // This attempt wrote the fueling's activity-log line; it stays in the
    // file whatever became of the transaction.
    bool LinhaEscrita = false;
    // The row committed, when there is one.
    std::optional<TAbastecimentoGravado> Gravado;
    // ArquivoInutilizavel: the file's name and why.
    QString Arquivo;
    QString CausaArquivo;
};

// A fueling's row as MvAbast holds it: what its activity-log line needs.
struct TAbastecimentoNoBanco {
    QString CodBico;
    QString Hora;
    int Sequencia = 0;
};

// How one attempt at a fueling is made, from what earlier attempts left.
struct TOpcoesArmazena {
    // An earlier attempt, undone, wrote its activity-log line already.
    bool LinhaJaEscrita = false;
    // Valid: an attempt of an earlier run may have written the line; it is
    // looked for in the log from that day on before it is written.
    QDate ProcuraLinhaDesde;
    // Called before a unit is committed whose INSERT was refused but which
    // moves the sequence on (register 9999), with the value it moves from
    // and the refusal: no row will tell a replay that it was committed.
    // Raising undoes the unit.
    std::function<void(int sequenciaAntes, const QString& motivo)> AntesDeConfirmarSemLinha;
};

// Decodes the records the concentrator hands over and stores each fueling in
// one transaction of its own.
class TCapturaAbastecimento final : public TCaptura {
  public:
    // Everything belongs to the program and outlives this object.
    struct TAmbiente {
        TEstacao& Estacao;
        TRegistroLog& Log;
        TDialogos& Dialogos;
        std::function<void()> RestoreMainWindow;
        // Lets pending window events run, so the new log line gets painted.
        std::function<void()> ProcessaEventos;
        // Told what became of each fueling; they outlive the capture.
        TObservadoresCaptura Observadores = {};
    };

    explicit TCapturaAbastecimento(TAmbiente ambiente);
    Q_DISABLE_COPY_MOVE(TCapturaAbastecimento)

    // The record decoded, then Processa.
    void ProcessaAbastecimento(const TAbastecimento& registro) override;
    void ProcessaAbastecimentoFID(const TAbastecimentoFid& registro) override;

    // Armazena, then Mostra.
    TResultadoCaptura Processa(const TAbastecimentoLido& abastecimento);
    // Stores one fueling; raises nothing, shows nothing. `linhaJaEscrita`:
    // an earlier attempt, undone, wrote its activity-log line already.
    TResultadoCaptura Armazena(const TAbastecimentoLido& abastecimento,
                               bool linhaJaEscrita = false);
    TResultadoCaptura Armazena(const TAbastecimentoLido& abastecimento,
                               const TOpcoesArmazena& opcoes);
    // The boxes a result calls for, none of them waiting for anyone: the
    // failed INSERT's, and the error path's with the window brought up.
    void Mostra(const TResultadoCaptura& resultado);

    // The nozzle wired to the concentrator code; Bombas stays open on its
    // first row. None when no nozzle (with its tank and product) matches.
    std::optional<TBicoAbastecimento> AbreBicos(const QString& codigoConcentrador);

    // Whether MvAbast already holds this fueling's row: the same nozzle,
    // date, register number and closing totalizer. False when the record
    // names no known nozzle or its date cannot be read; a database error
    // raises.
    bool JaGravado(const TAbastecimentoLido& abastecimento);
    // The same, with the row found: its nozzle, time and sequence number.
    std::optional<TAbastecimentoNoBanco> ProcuraGravado(const TAbastecimentoLido& abastecimento);

    // Off, no continuity check runs (fuelings stored out of their order).
    void DefineConferencia(bool conferencia) { m_conferencia = conferencia; }

    // The current concentrator code: the last record's that got as far as
    // the nozzle lookup; a skipped record leaves it as it was.
    const QString& CodigoConcentrador() const { return m_codigoConcentrador; }
    // How the last record ended (what Armazena returned).
    TDesfechoCaptura Desfecho() const { return m_desfecho; }

    const TObservadoresCaptura& Observadores() const { return m_ambiente.Observadores; }
    TGravacaoAbastecimento& Gravacao() { return m_gravacao; }
    TContinuidadeAbastecimentos& Continuidade() { return m_continuidade; }

  private:
    TResultadoCaptura Tenta(const TAbastecimentoLido& a, const TOpcoesArmazena& opcoes);
    // `desfecho`: Falhou, SemConexao, Bloqueado, SemEstrutura or
    // ArquivoInutilizavel.
    void ErroLeitura(TResultadoCaptura& r, const QString& mensagem, TDesfechoCaptura desfecho);
    void ErroLeitura(TResultadoCaptura& r, const std::exception& erro);
    // Stores a fueling whose nozzle is known, in the transaction open, and
    // fills the row it becomes once committed.
    TResultadoGravacao Grava(const TAbastecimentoLido& a, const TBicoAbastecimento& bico,
                             TAbastecimentoGravado& gravado);
    // Reads what came before from MvAbast, once, before the first fueling is
    // stored, around that fueling's date; quiet on failure (the check waits
    // for a later fueling) unless the link is gone.
    void PreparaContinuidade(const QDate& dia);
    // The nozzle's PrecoVenda; negative when it has none or it cannot be read.
    double PrecoCadastro(const QString& codBico);

    TAmbiente m_ambiente;
    TGravacaoAbastecimento m_gravacao;
    TContinuidadeAbastecimentos m_continuidade;
    TQuery m_precoVenda;
    QString m_codigoConcentrador;
    // From the station parameters as loaded at start-up, read once.
    std::optional<bool> m_impreDescBico;
    bool m_conferencia = true;
    TDesfechoCaptura m_desfecho = TDesfechoCaptura::SemAbastecimento;
};
