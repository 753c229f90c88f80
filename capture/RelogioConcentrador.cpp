/*
 * Judges the concentrator's clock from the dates of stored fuelings. Lido records each read's
 * answer time in a TLigacaoConcentrador and whether the previous read came back empty. Gravado
 * uses that state to decide whether the fueling is fresh enough for a lag to count. A drift is
 * written to the error log at most once per IntervaloLogMs.
 */
#include "capture/RelogioConcentrador.h"

#include <cstdlib>

#include "base/RegistroLog.h"
#include "base/Relogio.h"

namespace {
constexpr qint64 kMinuto = 60;
constexpr qint64 kHora = 60 * kMinuto;
constexpr qint64 kDia = 24 * kHora;
// 300 seconds ahead is tolerated; anything past that counts.
constexpr qint64 kAdiantamentoMaximo = 5 * kMinuto;
// 86400 seconds behind is tolerated for a fresh fueling.
constexpr qint64 kAtrasoMaximo = kDia;

}  // namespace

void TLigacaoConcentrador::Respondeu(qint64 agoraMs) {
    // The first answer, or one more than 30000 ms after the previous, restarts the span. Answers
    // at 0 and 40000 ms restart it at 40000.
    if (!m_inicioMs || agoraMs - m_ultimaMs > IntervaloMaximoMs)
        m_inicioMs = agoraMs;
    m_ultimaMs = agoraMs;
}

bool TLigacaoConcentrador::Continua(qint64 agoraMs) const {
    // Continuous only when the last answer is at most 30000 ms old and the answers span at least
    // 600000 ms.
    return m_inicioMs && agoraMs - m_ultimaMs <= IntervaloMaximoMs &&
           m_ultimaMs - *m_inicioMs >= MinimoMs;
}

std::optional<qint64> DiferencaRelogioConcentrador(const QDateTime& abastecimento,
                                                   const QDateTime& agora, bool recente) {
    if (!abastecimento.isValid() || !agora.isValid())
        return std::nullopt;
    // Positive when the fueling is dated after now. A fueling 400 s ahead returns 400. One 172800
    // s behind returns -172800 only when recente is true.
    const qint64 diferenca = agora.secsTo(abastecimento);
    if (diferenca > kAdiantamentoMaximo)
        return diferenca;
    if (recente && -diferenca > kAtrasoMaximo)
        return diferenca;
    return std::nullopt;
}

QString TextoDiferencaRelogio(qint64 segundos) {
    const QString sentido =
        segundos >= 0 ? QStringLiteral("adiantado") : QStringLiteral("atrasado");
    const qint64 s = segundos >= 0 ? segundos : -segundos;
    QString quanto;
    // Units are truncated. 7199 s gives "119 min", 7200 s gives "2 h", and 172800 s gives "2
    // dias".
    if (s < 2 * kHora)
        quanto = QStringLiteral("%1 min").arg(s / kMinuto);
    else if (s < 2 * kDia)
        quanto = QStringLiteral("%1 h").arg(s / kHora);
    else
        quanto = QStringLiteral("%1 dias").arg(s / kDia);
    return sentido + u' ' + quanto;
}

QString TextoRelogioConcentrador(qint64 segundos) {
    return QStringLiteral("Relógio do concentrador ") + TextoDiferencaRelogio(segundos) +
           QStringLiteral(" em relação ao computador: use Alterar Data/Hora");
}

TConferenciaRelogioConcentrador::TConferenciaRelogioConcentrador(TRegistroLog& log,
                                                                 const TRelogio& relogio,
                                                                 const TCronometro& cronometro)
    : m_log(log), m_relogio(relogio), m_cronometro(cronometro) {}

void TConferenciaRelogioConcentrador::Lido(bool abastecimento) {
    m_ligacao.Respondeu(m_cronometro.Milissegundos());
    // Shifting the flag makes m_vazioAntes describe the read before the one that produced the
    // fueling stored next.
    m_vazioAntes = m_ultimoVazio;
    m_ultimoVazio = !abastecimento;
}

void TConferenciaRelogioConcentrador::Gravado(const TAbastecimentoGravado& abastecimento) {
    const QDateTime data = abastecimento.Momento();
    if (!data.isValid())
        return;
    const qint64 agoraMs = m_cronometro.Milissegundos();
    // Judged behind only when the queue had drained before it was read.
    const bool recente = m_ligacao.Continua(agoraMs) && m_vazioAntes;
    const QDateTime agora = m_relogio.Agora();
    const std::optional<qint64> diferenca = DiferencaRelogioConcentrador(data, agora, recente);
    if (!diferenca) {
        // A fueling dated close to now shows the clock right again; an old
        // one shows nothing.
        if (std::abs(agora.secsTo(data)) <= kAdiantamentoMaximo)
            m_emAlerta = false;
        return;
    }
    m_emAlerta = true;
    // The alert is set even when the log line is held back by the one-hour limit.
    if (m_ultimoLogMs && agoraMs - *m_ultimoLogMs < IntervaloLogMs)
        return;
    m_ultimoLogMs = agoraMs;
    m_log.GravaLogErro(TextoRelogioConcentrador(*diferenca));
}
