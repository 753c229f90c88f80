#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "capture/Captura.h"
#include "capture/ContinuidadeAbastecimentos.h"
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

// The concentrator's hexadecimal nozzle code ("1F", "ff") as the stored
// three-digit decimal code ("031", "255"). Raises on an empty or
// non-hexadecimal code.
QString CodigoConcentradorDe(const QString& codigoHexadecimal);

// The text of the box shown when capturing a fueling fails.
QString TextoErroLeitura(const QString& mensagem);

// Why a record can never be stored, whatever the database holds: a nozzle
// code that is not hexadecimal, a date or a time that cannot be read. Empty
// when nothing in the record itself stands in the way.
QString DefeitoPermanente(const TAbastecimento& registro);
QString DefeitoPermanente(const TAbastecimentoFid& registro);

// How the last record handed over ended; what the pending-fuelings journal
// needs to know whether it can forget the record.
enum class TDesfechoCaptura {
    SemAbastecimento,  // no fueling, or volume or price rounding to zero
    BicoDesconhecido,  // no nozzle with that code; logged
    Gravado,           // committed, its row with it
    GravadoSemLinha,   // committed, but the INSERT failed (reported)
    Falhou,            // rolled back, error box shown unless silenced
    SemConexao,        // rolled back: the link to the database is gone; no box
    Bloqueado,         // rolled back: a row it needs is held by another program; no box
    // Rolled back: a table or column it uses is gone from the database; box
    // shown unless silenced. Stored once the structure is back.
    SemEstrutura,
};

// What became of one record. Storing shows nothing and brings no window up:
// whoever stored it shows what is due (TCapturaAbastecimento::Mostra) once
// the transaction has ended and its own bookkeeping is on disk.
struct TResultadoCaptura {
    TDesfechoCaptura Desfecho = TDesfechoCaptura::SemAbastecimento;
    // Why it was not stored (see MotivoFalha).
    QString Motivo;
    // The error box of a failed capture is due, with this message.
    QString Erro;
    // This attempt wrote the fueling's activity-log line; it stays in the
    // file whatever became of the transaction.
    bool LinhaEscrita = false;
    // The row committed, when there is one.
    std::optional<TAbastecimentoGravado> Gravado;
};

// Decodes the records the concentrator hands over and stores each fueling in
// one transaction of its own.
class TCapturaAbastecimento final : public TCaptura {
  public:
    // Everything belongs to the main window and outlives this object.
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

    // Armazena, then Mostra.
    void ProcessaAbastecimento(const TAbastecimento& registro) override;
    void ProcessaAbastecimentoFID(const TAbastecimentoFid& registro) override;

    // Decodes and stores one record; raises nothing, shows nothing.
    // `linhaJaEscrita`: an earlier attempt, undone, wrote its activity-log
    // line already.
    TResultadoCaptura Armazena(const TAbastecimento& registro, bool linhaJaEscrita = false);
    TResultadoCaptura Armazena(const TAbastecimentoFid& registro, bool linhaJaEscrita = false);
    // The boxes a result calls for, none of them waiting for anyone: the
    // failed INSERT's, and the error path's with the window brought up.
    void Mostra(const TResultadoCaptura& resultado);

    // Looks up the current concentrator code; Bombas stays open on its first
    // row. True when a nozzle matched.
    bool AbreBicos();

    // Whether MvAbast already holds this fueling's row: the same nozzle,
    // date, register number and closing totalizer. False when the record
    // names no known nozzle or its date cannot be read; a database error
    // raises.
    bool JaGravado(const TAbastecimento& registro);
    bool JaGravado(const TAbastecimentoFid& registro);

    // Off, no continuity check runs (fuelings stored out of their order).
    void DefineConferencia(bool conferencia) { m_conferencia = conferencia; }

    // Kept between records: a skipped record leaves it as it was.
    const QString& CodigoConcentrador() const { return m_codigoConcentrador; }
    TDesfechoCaptura Desfecho() const { return m_desfecho; }
    // Why the record was not stored: the failure's message (Falhou,
    // SemConexao), the error-log line (BicoDesconhecido) or the database's
    // refusal of the INSERT (GravadoSemLinha).
    const QString& MotivoFalha() const { return m_motivo; }

    const TObservadoresCaptura& Observadores() const { return m_ambiente.Observadores; }
    TGravacaoAbastecimento& Gravacao() { return m_gravacao; }
    TContinuidadeAbastecimentos& Continuidade() { return m_continuidade; }

  private:
    template <typename TRegistro>
    TResultadoCaptura Processa(const TRegistro& registro, bool linhaJaEscrita);
    template <typename TRegistro>
    bool Existe(const TRegistro& registro);
    // `desfecho`: Falhou, SemConexao, Bloqueado or SemEstrutura.
    void ErroLeitura(TResultadoCaptura& r, const QString& mensagem, TDesfechoCaptura desfecho);
    // Reads what came before from MvAbast, once, before the first fueling is
    // stored, around that fueling's date ("dd/mm/yyyy"); quiet on failure
    // (the check waits for a later fueling) unless the link is gone.
    void PreparaContinuidade(const QString& data);
    // The nozzle's PrecoVenda; negative when it has none or it cannot be read.
    double PrecoCadastro(const QString& codBico);

    TAmbiente m_ambiente;
    TGravacaoAbastecimento m_gravacao;
    TContinuidadeAbastecimentos m_continuidade;
    TQuery m_precoVenda;
    QString m_codigoConcentrador;
    // From the station parameters as loaded at start-up, read once.
    QString m_impreDescBico;
    bool m_impreDescBicoLido = false;
    TDesfechoCaptura m_desfecho = TDesfechoCaptura::SemAbastecimento;
    QString m_motivo;
    bool m_conferencia = true;
};
