#pragma once

#include <QString>
#include <QStringList>

// The connection's parameter lines "name=value", in order. Names match
// without regard to case; setting an empty value removes the line.
class TParametrosConexao final {
  public:
    // The design-time lines of CnVarmeno (DriverName=Interbase, SQLDialect=1, ...).
    static TParametrosConexao Padrao();

    void Define(const QString& nome, const QString& valor);
    // Empty when there is no such line.
    QString Valor(const QString& nome) const;
    const QStringList& Linhas() const { return m_linhas; }

  private:
    qsizetype Indice(const QString& nome) const;

    QStringList m_linhas;
};

// How long the connection waits for the database. Each bound ends a wait that
// would otherwise freeze the program's only thread.
struct TLimitesConexao {
    int ConexaoSegundos = 5;   // a new attachment to a server
    int ChamadaMs = 10000;     // any call to the server; past it the link is dropped
    int BloqueioSegundos = 5;  // a row another transaction holds (WaitOnLocks=True)
};

// Who a unit of work on the connection's explicit transaction belongs to.
// Only an operator screen's unit holds the polling cycle; the cycle's own
// units (storing a fueling, a status pass) never do.
enum class TDonoTransacao { Ciclo, Tela };
