#pragma once

#include <QtGlobal>
#include <functional>

// Puts a screen's buttons back however its action ends, also when the action
// raised or the screen let events run and went away meanwhile.
class THabilitaAoSair final {
  public:
    explicit THabilitaAoSair(std::function<void()> acao) : m_acao(std::move(acao)) {}
    ~THabilitaAoSair() { m_acao(); }
    Q_DISABLE_COPY_MOVE(THabilitaAoSair)

  private:
    std::function<void()> m_acao;
};
