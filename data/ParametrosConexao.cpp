/*
 * Keeps the connection's parameters as ordered "name=value" lines, found by scanning in order for
 * the first line whose name matches regardless of case.
 */
#include "data/ParametrosConexao.h"

TParametrosConexao TParametrosConexao::Padrao() {
    TParametrosConexao p;
    p.m_linhas = QStringList{
        QStringLiteral("DriverName=Interbase"),
        QStringLiteral("Database=Varmeno.gdb"),
        QStringLiteral("RoleName=RoleName"),
        QStringLiteral("User_Name=sysdba"),
        QStringLiteral("Password=tankgauge"),
        QStringLiteral("ServerCharSet="),
        QStringLiteral("SQLDialect=1"),
        QStringLiteral("ErrorResourceFile="),
        QStringLiteral("LocaleCode=0000"),
        QStringLiteral("BlobSize=-1"),
        QStringLiteral("CommitRetain=False"),
        QStringLiteral("WaitOnLocks=True"),
        QStringLiteral("Interbase TransIsolation=ReadCommited"),
        QStringLiteral("Trim Char=False"),
    };
    return p;
}

qsizetype TParametrosConexao::Indice(const QString& nome) const {
    for (qsizetype i = 0; i < m_linhas.size(); ++i) {
        const qsizetype igual = m_linhas[i].indexOf(QLatin1Char('='));
        // The name is the text before the first '=', or the whole line when it has none; the first
        // match wins, so a later duplicate is never seen.
        const QString nomeLinha = igual < 0 ? m_linhas[i] : m_linhas[i].left(igual);
        if (nomeLinha.compare(nome, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

void TParametrosConexao::Define(const QString& nome, const QString& valor) {
    const qsizetype i = Indice(nome);
    // An empty value deletes only that first matching line; when there is none the list is left as
    // it was.
    if (valor.isEmpty()) {
        if (i >= 0) {
            m_linhas.removeAt(i);
        }
        return;
    }
    const QString linha = nome + QLatin1Char('=') + valor;
    // Replacing keeps the line's position but rewrites the name in the caller's spelling:
    // "sqldialect" with "3" over "SQLDialect=1" gives "sqldialect=3".
    if (i >= 0) {
        m_linhas[i] = linha;
    } else {
        m_linhas.append(linha);
    }
}

QString TParametrosConexao::Valor(const QString& nome) const {
    const qsizetype i = Indice(nome);
    if (i < 0) {
        return QString();
    }
    const qsizetype igual = m_linhas[i].indexOf(QLatin1Char('='));
    // The value is everything after the first '=', so "A=b=c" gives "b=c".
    return igual < 0 ? QString() : m_linhas[i].mid(igual + 1);
}
