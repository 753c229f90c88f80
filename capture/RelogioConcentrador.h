#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "capture/ObservadorCaptura.h"

class TCronometro;
class TRegistroLog;
class TRelogio;

// Whether the concentrator has answered every read lately. A read that
// returns (a fueling or an empty record) is an answer; a gap longer than
// IntervaloMaximoMs between two answers (a read that failed, a database
// outage or a full disk during which nothing is read) starts the count
// again. Continuous after MinimoMs of answers.
class TLigacaoConcentrador final {
  public:
    static constexpr qint64 IntervaloMaximoMs = qint64{30} * 1000;
    static constexpr qint64 MinimoMs = qint64{10} * 60 * 1000;

    void Respondeu(qint64 agoraMs);
    bool Continua(qint64 agoraMs) const;

  private:
    std::optional<qint64> m_inicioMs;
    qint64 m_ultimaMs = 0;
};

// Seconds the concentrator's clock runs ahead (positive) or behind
// (negative) the computer's, as the date it gave a fueling shows; empty when
// the date is within what a fueling's age explains. Ahead by more than five
// minutes always counts. Behind by more than a day counts only for a fresh
// fueling, one read after the concentrator had nothing left to hand over,
// while the link has been up: a fueling it kept through an outage, or one of
// a backlog drained after a weekend, is rightly old.
std::optional<qint64> DiferencaRelogioConcentrador(const QDateTime& abastecimento,
                                                   const QDateTime& agora, bool recente);

// "adiantado 12 min", "atrasado 3 h", "atrasado 2 dias": whole units, cut
// down.
QString TextoDiferencaRelogio(qint64 segundos);
// The error-log line.
QString TextoRelogioConcentrador(qint64 segundos);

// Compares the date of each stored fueling with the computer's clock and
// tells the error log, once an hour at most, when the concentrator's clock
// drifts. The fuelings are stored as dated, whatever it finds.
class TConferenciaRelogioConcentrador final : public TObservadorCaptura {
  public:
    static constexpr qint64 IntervaloLogMs = qint64{60} * 60 * 1000;

    TConferenciaRelogioConcentrador(TRegistroLog& log, const TRelogio& relogio,
                                    const TCronometro& cronometro);

    void Lido(bool abastecimento) override;
    void Gravado(const TAbastecimentoGravado& abastecimento) override;

    // The last fueling with a date that tells showed a drift.
    bool EmAlerta() const { return m_emAlerta; }

  private:
    TRegistroLog& m_log;
    const TRelogio& m_relogio;
    const TCronometro& m_cronometro;
    TLigacaoConcentrador m_ligacao;
    std::optional<qint64> m_ultimoLogMs;
    bool m_emAlerta = false;
    // The read before the last one came back empty: the last fueling read
    // was made after the queue had drained. None read yet: not known.
    bool m_vazioAntes = false;
    bool m_ultimoVazio = false;
};
