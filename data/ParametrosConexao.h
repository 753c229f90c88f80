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
