/*
 * The change history is built first because the price check receives a reference to it.
 */
#include "capture/AvisosCaptura.h"

TAvisosCaptura::TAvisosCaptura(TRegistroLog& log, const TRelogio& relogio,
                               const TCronometro& cronometro)
    : m_alteracoes(cronometro),
      m_preco(log, m_alteracoes, cronometro),
      m_relogio(log, relogio, cronometro) {}
