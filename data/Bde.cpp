/*
 * Reads database settings from a BDE-style alias file and applies them to a connection, and links
 * a window's data sets to that connection. The alias file is the one passed in, or BDE.ini next to
 * the executable, found in any letter case. Each alias is a section of name=value lines.
 * ConfiguraConexao takes the server from the database's own parameters, then from the alias
 * section, then from a path cut out of the alias's first line.
 */
#include "data/Bde.h"

#include <QCoreApplication>
#include <QObject>

#include "base/Erro.h"
#include "base/IniFile.h"
#include "base/Utilitarios.h"
#include "data/Conexao.h"
#include "data/DataSet.h"

namespace {

// The value of the first "name=value" line with that name, any case; empty
// when there is none.
QString ValorDaLinha(const QStringList& linhas, const QString& nome) {
    for (const QString& linha : linhas) {
        // Only the first '=' splits a line, so a value may itself contain '='. Lines with no '='
        // are skipped.
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual >= 0 && linha.left(igual).compare(nome, Qt::CaseInsensitive) == 0) {
            return linha.mid(igual + 1);
        }
    }
    return QString();
}

QString ArquivoDeAliases(const QString& arquivoAliases) {
    if (!arquivoAliases.isEmpty()) {
        return arquivoAliases;
    }
    const QString pasta = QCoreApplication::applicationDirPath();
    const QString achado = ProcuraArquivoSemCaixa(pasta, QStringLiteral("BDE.ini"));
    // When no case variant exists, the exact-case path is still returned, so the Existe check
    // later reports the alias as not found.
    return achado.isEmpty() ? pasta + QStringLiteral("/BDE.ini") : achado;
}

}  // namespace

QStringList LeParametrosAlias(const QString& alias, const QString& arquivoAliases) {
    const TIniFile ini(ArquivoDeAliases(arquivoAliases));
    if (!ini.Existe() || !ini.SectionExists(alias)) {
        throw EErro(QStringLiteral("Alias não encontrado: ") + alias);
    }
    return ini.SectionLines(alias);
}

QString ExtraiCaminhoAlias(const QString& alias, int posicaoInicial,
                           const QString& arquivoAliases) {
    const QStringList linhas = LeParametrosAlias(alias, arquivoAliases);
    QString texto;
    for (const QString& linha : linhas) {
        texto += linha + QStringLiteral("\r\n");
    }
    // p is the 1-based position of the alias name in the joined text, in any case, or 0 when it is
    // absent. For example, with the name at position 20 and posicaoInicial 13, 7 characters are
    // taken from position 13 of the first line.
    const qsizetype p = texto.toUpper().indexOf(alias.toUpper()) + 1;
    const qsizetype quantos = p - posicaoInicial;
    // A missing alias name makes quantos zero or negative, which gives an empty path.
    if (linhas.isEmpty() || quantos <= 0 || posicaoInicial < 1) {
        return QString();
    }
    // mid counts from 0, hence the -1 applied to the 1-based start.
    return Trim(linhas.first().mid(posicaoInicial - 1, quantos));
}

void ConfiguraConexao(TConexao& conexao, const TDatabaseBde& banco) {
    QString servidor = ValorDaLinha(banco.Params, QStringLiteral("SERVER NAME"));
    const QString usuario = ValorDaLinha(banco.Params, QStringLiteral("USER NAME"));
    const QString senha = ValorDaLinha(banco.Params, QStringLiteral("PASSWORD"));
    // Trim makes a value of only spaces count as missing, so the next source is tried.
    if (Trim(servidor).isEmpty()) {
        servidor = ValorDaLinha(LeParametrosAlias(banco.AliasName, banco.ArquivoAliases),
                                QStringLiteral("SERVER NAME"));
    }
    if (Trim(servidor).isEmpty()) {
        // If ExtraiCaminhoAlias returns an empty path, the database is the bare file name.
        servidor = ExtraiCaminhoAlias(banco.AliasName, 13, banco.ArquivoAliases) +
                   QStringLiteral("Varmeno.gdb");
    }
    // User and password are set even when they are empty.
    conexao.DefineParametro(QStringLiteral("DataBase"), servidor);
    conexao.DefineParametro(QStringLiteral("User_Name"), usuario);
    conexao.DefineParametro(QStringLiteral("Password"), senha);
}

void LigaDataSets(QObject* janela, TConexao& conexao) {
    if (!janela) {
        return;
    }
    // children() is not recursive, so only direct children of the window are linked, and data sets
    // nested deeper are not.
    for (QObject* filho : janela->children()) {
        if (auto* dataSet = qobject_cast<TDataSet*>(filho)) {
            dataSet->SetConnection(&conexao);
        }
    }
}
