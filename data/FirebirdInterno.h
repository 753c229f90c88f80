#pragma once

// Internal to data/: the Firebird side of TConexao and the datasets. Only
// data/*.cpp may include this header (the vendor headers are private there).

#include <firebird/Interface.h>

#include <QByteArray>
#include <vector>

#include "data/ClienteFirebird.h"
#include "data/ParametrosConexao.h"
#include "data/Vigia.h"

class TConexao;

// The attachment and transactions behind a TConexao.
struct TLigacaoFirebird {
    TLigacaoFirebird();
    ~TLigacaoFirebird();
    TLigacaoFirebird(const TLigacaoFirebird&) = delete;
    TLigacaoFirebird& operator=(const TLigacaoFirebird&) = delete;

    // Set as soon as an error says the link is gone: from then on nothing is
    // sent to the server (a killed attachment may leave a socket that never
    // answers), handles are dropped unreleased.
    bool perdida = false;
    Firebird::IMaster* master = nullptr;
    Firebird::IUtil* util = nullptr;
    Firebird::IProvider* provider = nullptr;
    Firebird::IAttachment* att = nullptr;
    Firebird::ITransaction* tra = nullptr;      // the explicit transaction
    Firebird::ITransaction* traAuto = nullptr;  // the one of a single statement
    // The explicit transaction was cut by a lost link and not yet undone.
    bool traPerdida = false;
    TDonoTransacao dono = TDonoTransacao::Ciclo;
    QByteArray tpb;
    unsigned dialeto = 1;
    TLimitesConexao limites;
    TVigia vigia;
    int chamadasEmCurso = 0;
    std::vector<fb::IUsuarioConexao*> usuarios;

    Firebird::ITransaction* NovaTransacao();
    // Frees everything without asking the server, after the link is gone.
    void Descarta();
    // Raises the error of a failed call, first dropping a lost link.
    [[noreturn]] void Falha(const Firebird::FbException& erro);
    // Raises the lost-link error while a cut explicit transaction is not undone.
    void ExigeTransacaoViva() const;

    void Registra(fb::IUsuarioConexao* usuario);
    void Desregistra(fb::IUsuarioConexao* usuario);
};

// The layer's own way into a connection's state; nothing outside data/
// (and its tests) reaches it.
struct TAcessoConexao final {
    static TLigacaoFirebird& De(TConexao& conexao);
};

namespace fb {

// A status that throws FbException and, before throwing, marks the
// connection's link as lost when the error says so, so the cleanup that runs
// while the error travels sends nothing more to the server.
class TStatus final : public Firebird::BaseStatusWrapper<TStatus> {
  public:
    explicit TStatus(TLigacaoFirebird* con = nullptr)
        : BaseStatusWrapper(Master()->getStatus()), m_con(con) {}
    ~TStatus() override { dispose(); }
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;
    static void checkException(TStatus* st);

  private:
    TLigacaoFirebird* m_con;
};

// Frees a Firebird object, unless the link is lost (freeing would talk to
// the server); then it is dropped.
template <typename T>
void Solta(T*& objeto, const TLigacaoFirebird* con) {
    if (objeto && !(con && con->perdida)) {
        objeto->release();
    }
    objeto = nullptr;
}

// Solta with the scope.
template <typename T>
class TRef final {
  public:
    explicit TRef(const TLigacaoFirebird* con, T* p = nullptr) : m_con(con), m_p(p) {}
    ~TRef() { Solta(m_p, m_con); }
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    void reset(T* p) {
        Solta(m_p, m_con);
        m_p = p;
    }
    T* take() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

  private:
    const TLigacaoFirebird* m_con;
    T* m_p;
};

}  // namespace fb

// One operation's calls to the server, bounded by the watchdog; nested
// operations share the outermost bound.
class TChamadaVigiada final {
  public:
    explicit TChamadaVigiada(TLigacaoFirebird& c) : m_con(c) {
        if (m_con.chamadasEmCurso++ == 0 && m_con.att)
            m_con.vigia.Arma(m_con.att, m_con.limites.ChamadaMs);
    }
    ~TChamadaVigiada() {
        if (--m_con.chamadasEmCurso == 0)
            m_con.vigia.Desarma();
    }
    TChamadaVigiada(const TChamadaVigiada&) = delete;
    TChamadaVigiada& operator=(const TChamadaVigiada&) = delete;

  private:
    TLigacaoFirebird& m_con;
};

// Rolls back and frees a transaction; when the server cannot be asked any
// more the handle is freed anyway, or dropped after a lost link.
void AbandonaTransacao(Firebird::ITransaction*& tra, const TLigacaoFirebird& con);

// The transaction a statement runs in: the explicit one, or one of its own
// that Confirma commits and the destructor rolls back when not confirmed.
class TTransacaoUso final {
  public:
    explicit TTransacaoUso(TConexao& conexao);
    ~TTransacaoUso();
    TTransacaoUso(const TTransacaoUso&) = delete;
    TTransacaoUso& operator=(const TTransacaoUso&) = delete;

    Firebird::ITransaction* Transacao() const;
    void Confirma();

  private:
    TLigacaoFirebird* m_con;
    bool m_propria = false;
};

// The connection open, reconnecting once when it is closed (TransacaoUso.cpp).
TLigacaoFirebird& ExigeConexao(TConexao* conexao);
