#pragma once

// One locked access to the simulated concentrator's state folder, and the
// lines of its journal. Every access holds an exclusive lock on the folder's
// lock file for the whole read-modify-write.

#include <QByteArray>
#include <QString>
#include <cstddef>

#include "sim/EstadoSimulador.h"

namespace sim {

// A file descriptor closed with its scope, on every path.
class TDescritor final {
  public:
    explicit TDescritor(int fd = -1) : m_fd(fd) {}
    ~TDescritor();
    TDescritor(const TDescritor&) = delete;
    TDescritor& operator=(const TDescritor&) = delete;
    int fd() const { return m_fd; }
    void reset(int fd);
    bool Valido() const { return m_fd >= 0; }

  private:
    int m_fd;
};

// The folder named by COMPANYTEC_SIM_DIR, otherwise "companytec-sim" beside
// the module (library or executable) holding this code.
QString PastaPadrao();

// The lock is held until destruction.
class TSessao {
  public:
    explicit TSessao(const QString& pasta);
    ~TSessao() = default;
    TSessao(const TSessao&) = delete;
    TSessao& operator=(const TSessao&) = delete;

    TEstado& Estado() { return m_estado; }
    void Salva();
    // Salva in two steps: the new state written aside, then put in place
    // with one rename.
    void PreparaSalva();
    void ConcluiSalva();
    // Appends one line to the journal; sincroniza forces it to disk first.
    void Registra(const QByteArray& linha, bool sincroniza = false);
    void Reinicia();

    QString CaminhoDiario() const;

  private:
    QString m_pasta;
    TDescritor m_trava;  // closing it releases the lock
    TEstado m_estado;
};

// Journal lines.
QByteArray LinhaChamada(const char* nome, const QByteArray& argumentos = QByteArray());
QByteArray LinhaEntregue(const char* nome, const TPendente& a, const unsigned char* bytes,
                         std::size_t tamanho);
QByteArray Aspas(const char* texto);

}  // namespace sim
