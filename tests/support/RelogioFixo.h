#pragma once

#include <utility>

#include "base/Relogio.h"

// A clock that stands still until told otherwise.
class TRelogioFixo final : public TRelogio {
  public:
    explicit TRelogioFixo(QDateTime agora = QDateTime(QDate(2024, 12, 25), QTime(14, 35, 0)))
        : m_agora(std::move(agora)) {}
    QDateTime Agora() const override { return m_agora; }
    void Define(const QDateTime& agora) { m_agora = agora; }
    void Avanca(int segundos) { m_agora = m_agora.addSecs(segundos); }

  private:
    QDateTime m_agora;
};

// Milliseconds that pass only when a test says so.
class TCronometroFixo final : public TCronometro {
  public:
    qint64 Milissegundos() const override { return m_ms; }
    void Avanca(qint64 ms) { m_ms += ms; }

  private:
    qint64 m_ms = 0;
};
