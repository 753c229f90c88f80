#pragma once

#include <QtGlobal>
#include <optional>

class TConexao;
class TCronometro;
class TRegistroLog;

// The health of the database link: whether the database answers and, once
// it stopped, reconnecting with the attempts spaced out (each may take the
// whole connect bound, and the window must answer between them). The error
// log gets one line when an outage starts and one when it ends.
class TSaudeBanco final {
  public:
    TSaudeBanco(TConexao& conexao, TRegistroLog& log, const TCronometro& cronometro,
                int intervaloReconexaoMs);
    Q_DISABLE_COPY_MOVE(TSaudeBanco)

    // Whether the database answers; while it does not, every call past the
    // interval tries once to reconnect.
    bool BancoAcessivel();
    bool BancoInacessivel() const { return m_inacessivel; }

  private:
    bool PodeTentar() const;

    TConexao& m_conexao;
    TRegistroLog& m_log;
    const TCronometro& m_cronometro;
    int m_intervaloMs;
    bool m_inacessivel = false;
    std::optional<qint64> m_ultimaTentativa;
};
