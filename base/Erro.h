#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// An error carrying the system's Portuguese message (or the database's own
// text). Raised where the failure is, caught at the edge of a unit of work.
class EErro : public std::exception {
  public:
    explicit EErro(QString mensagem)
        : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toUtf8()) {}
    const QString& Mensagem() const noexcept { return m_mensagem; }
    const char* what() const noexcept override { return m_utf8.constData(); }

  private:
    QString m_mensagem;
    QByteArray m_utf8;
};

// The message of whatever was caught, for the places that report "any error".
QString MensagemDe(const std::exception& e);
