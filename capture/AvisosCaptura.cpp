#include "capture/AvisosCaptura.h"

TAvisosCaptura::TAvisosCaptura(TConexao& conexao, TRegistroLog& log, const TRelogio& relogio,
                               const TCronometro& cronometro)
    : m_alteracoes(cronometro),
      m_preco(conexao, log, m_alteracoes),
      m_relogio(log, relogio, cronometro) {}
