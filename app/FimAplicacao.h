#pragma once

#include <QtGlobal>

// The request to end the application. A request made before the event loop
// runs (a start-up step, or a message box's own loop meanwhile) is kept and
// takes effect once the loop runs, after the events already posted.
class TFimAplicacao final {
  public:
    TFimAplicacao() = default;
    Q_DISABLE_COPY_MOVE(TFimAplicacao)

    // `codigo` is the process's exit code; a failure's code is kept when a
    // plain request (a close, code 0) follows it.
    void Pede(int codigo = 0);
    bool Pedido() const { return m_pedido; }
    int Codigo() const { return m_codigo; }
    // Runs the application's event loop and returns its exit code.
    int Executa();

  private:
    void PostaSaida();
    bool m_pedido = false;
    int m_codigo = 0;
    bool m_rodando = false;
};
