#pragma once

// Internal to data/: the Firebird client library as every connection uses
// it. Only data/*.cpp may include this header (the vendor headers are
// private there).

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include "data/ErroBanco.h"

namespace fb {

// The client library's master interface, started once per process
// (ClienteFirebird.cpp).
Firebird::IMaster* Master();
// How many times the library asked to shut down on a signal and was
// refused; the library asks from a thread of its own.
int EncerramentosRecusados();

// Something bound to a connection that holds statements of its attachment:
// they are freed before the attachment goes, and the link is cut when the
// connection itself is destroyed first.
class IUsuarioConexao {
  public:
    virtual void LiberaComandos() = 0;
    virtual void ConexaoDestruida() = 0;

  protected:
    ~IUsuarioConexao() = default;
};

// The text of a status vector: one line per message, as Firebird words it
// (StatusFirebird.cpp).
QString TextoStatus(const Firebird::IStatus* status);
// The message of an error raised because the link is known to be gone.
QString TextoConexaoPerdida();
// What the status says went wrong: the link is gone, a row was held by
// another transaction, a table or column does not exist, or a refusal.
TCausaErroBanco CausaDoStatus(const Firebird::IStatus* status);

// A status that never throws, for the calls whose failure only decides what
// is freed next.
class TStatusMudo final : public Firebird::CheckStatusWrapper {
  public:
    TStatusMudo() : CheckStatusWrapper(Master()->getStatus()) {}
    ~TStatusMudo() override { dispose(); }
    TStatusMudo(const TStatusMudo&) = delete;
    TStatusMudo& operator=(const TStatusMudo&) = delete;
    bool Falhou() const { return (getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
};

// A builder or status the client hands out for one use, disposed with the
// scope (ParametrosTransacao.cpp, Conexao.cpp).
template <typename T>
class TDescartavel final {
  public:
    explicit TDescartavel(T* p = nullptr) : m_p(p) {}
    ~TDescartavel() {
        if (m_p)
            m_p->dispose();
    }
    TDescartavel(const TDescartavel&) = delete;
    TDescartavel& operator=(const TDescartavel&) = delete;
    T* operator->() const { return m_p; }
    void reset(T* p) {
        if (m_p)
            m_p->dispose();
        m_p = p;
    }

  private:
    T* m_p;
};

// The transaction parameter block for the connection's isolation line, its
// WaitOnLocks line and the lock bound (ParametrosTransacao.cpp).
QByteArray MontaTpb(const QString& isolamento, const QString& esperaBloqueios,
                    int segundosBloqueio);

}  // namespace fb
