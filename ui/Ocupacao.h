#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

#include "base/Adiamento.h"

// A window whose handler lets events run (a reading pass, a storing loop, a
// message box) is busy until the handler ends. Meanwhile a second action of
// the same window is refused, and a close request waits for the end instead
// of freeing the window under its own handler.
class TOcupacao final {
  public:
    TOcupacao();
    ~TOcupacao();
    Q_DISABLE_COPY_MOVE(TOcupacao)

    // Runs `acao` as the window's action; false, without running it, while
    // another action of the window runs.
    bool Executa(const std::function<void()>& acao);
    bool Ocupada() const { return m_acao.EmAndamento(); }
    // Runs `pedido` now when the window is free, otherwise right after its
    // action ends.
    void QuandoLivre(std::function<void()> pedido) { m_acao.QuandoLivre(std::move(pedido)); }

    // Whether an action of any window of the program runs; and the same
    // wait for all of them.
    static bool AlgumaOcupada();
    static void QuandoTodasLivres(std::function<void()> pedido);

  private:
    TAdiamento m_acao;
    // Tells the end of an action whether its window outlived it.
    std::shared_ptr<bool> m_viva;
};
