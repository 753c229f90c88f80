#pragma once

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTime>

// The computer's clock, injected so that logic can be tested at any moment.
class TRelogio {
  public:
    virtual ~TRelogio() = default;
    virtual QDateTime Agora() const = 0;
    QDate Hoje() const { return Agora().date(); }
};

class TRelogioSistema final : public TRelogio {
  public:
    QDateTime Agora() const override { return QDateTime::currentDateTime(); }
};

// A steady count of milliseconds from an arbitrary start, for spacing things
// out; injected so that tests move it by hand.
class TCronometro {
  public:
    virtual ~TCronometro() = default;
    virtual qint64 Milissegundos() const = 0;
};

class TCronometroSistema final : public TCronometro {
  public:
    TCronometroSistema() { m_inicio.start(); }
    qint64 Milissegundos() const override { return m_inicio.elapsed(); }

  private:
    QElapsedTimer m_inicio;
};
