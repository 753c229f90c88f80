/*
 * Probes the database connection and, while it fails, reopens it at most once per interval on the
 * stopwatch. m_inacessivel changes only on a transition, and each transition writes one error-log
 * line, so a long outage logs twice in all.
 */
#include "app/SaudeBanco.h"

#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "data/Conexao.h"

TSaudeBanco::TSaudeBanco(TConexao& conexao, TRegistroLog& log, const TCronometro& cronometro,
                         int intervaloReconexaoMs)
    : m_conexao(conexao),
      m_log(log),
      m_cronometro(cronometro),
      m_intervaloMs(intervaloReconexaoMs) {}

bool TSaudeBanco::PodeTentar() const {
    // With a 5000 ms interval and a try at 1000, a call at 5999 waits and one at 6000 tries.
    return !m_inacessivel || !m_ultimaTentativa ||
           m_cronometro.Milissegundos() - *m_ultimaTentativa >= m_intervaloMs;
}

bool TSaudeBanco::BancoAcessivel() {
    bool responde = m_conexao.Connected() && m_conexao.Responde();
    QString motivo;
    if (!responde && PodeTentar()) {
        // Lost or silent: once more with the same parameters.
        m_ultimaTentativa = m_cronometro.Milissegundos();
        try {
            m_conexao.Close();
            m_conexao.Open();
            responde = m_conexao.Connected();
        } catch (const std::exception& e) {
            motivo = MensagemDe(e);
        }
    }
    if (responde) {
        if (m_inacessivel) {
            m_inacessivel = false;
            m_log.GravaLogErro(QStringLiteral("Conexão com o banco de dados restabelecida"));
        }
        return true;
    }
    if (!m_inacessivel) {
        m_inacessivel = true;
        // The reason is empty when no reconnect ran or the reopen raised nothing.
        motivo.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_log.GravaLogErro(QStringLiteral("Conexão com o banco de dados perdida: ") + motivo);
    }
    return false;
}
