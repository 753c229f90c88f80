#pragma once

#include <QString>
#include <exception>

#include "base/Erro.h"

// Why the database layer failed. Except for Recusa and LoginRecusado, the
// same work may succeed later: ConexaoPerdida, the link to the database is
// gone (server down, network cut); Bloqueio, a row it needed is held by
// another transaction (waited for in vain, or changed under it);
// FaltaEstrutura, a table or column the statement names is not in the
// database (changed under the running program) and it passes once the
// structure is put back; EmUso, the database file is open in another
// process's embedded engine (the running program holds it). LoginRecusado:
// the server refused the user or the password, which only a person can
// mend.
enum class TCausaErroBanco {
    Recusa,
    ConexaoPerdida,
    Bloqueio,
    FaltaEstrutura,
    EmUso,
    LoginRecusado
};

// An error reported by the database layer, with its cause.
class EErroBanco : public EErro {
  public:
    explicit EErroBanco(QString mensagem, TCausaErroBanco causa = TCausaErroBanco::Recusa)
        : EErro(std::move(mensagem)), m_textoBanco(Mensagem()), m_causa(causa) {}
    // The same error under another message.
    EErroBanco(QString mensagem, const EErroBanco& origem)
        : EErro(std::move(mensagem)), m_textoBanco(origem.m_textoBanco), m_causa(origem.m_causa) {}

    TCausaErroBanco Causa() const noexcept { return m_causa; }
    bool ConexaoPerdida() const noexcept { return m_causa == TCausaErroBanco::ConexaoPerdida; }
    bool Bloqueio() const noexcept { return m_causa == TCausaErroBanco::Bloqueio; }
    bool FaltaEstrutura() const noexcept { return m_causa == TCausaErroBanco::FaltaEstrutura; }
    bool LoginRecusado() const noexcept { return m_causa == TCausaErroBanco::LoginRecusado; }
    // The database's own text, kept when the error is raised again under a
    // caller's message.
    const QString& TextoBanco() const noexcept { return m_textoBanco; }

  private:
    QString m_textoBanco;
    TCausaErroBanco m_causa;
};

// Inside a handler: raises the error being handled again under the caller's
// own message, keeping its cause. A file that cannot be used goes on as it
// is.
[[noreturn]] void RelancaComMensagem(const QString& mensagem);

// Whether a row the failed work needed was held by another transaction.
bool RegistroBloqueado(const std::exception& erro);
// Whether the statement named a table or column the database no longer has.
bool FaltaEstrutura(const std::exception& erro);
// Whether the server refused the user or the password.
bool LoginRecusado(const std::exception& erro);
