/*
 * Finds the station's configuration files in two directories, each ending in a separator from
 * construction on, and reads single keys through TIniFile. A file beside the program that is not
 * found yields the path where it would be, so readers see each key's default instead of failing.
 */
#include "app/ConfiguracaoEstacao.h"

#include <QDir>

#include "base/IniFile.h"
#include "data/Conexao.h"

void TCaminhoBanco::AplicaEm(TConexao& conexao) const {
    conexao.DefineParametro(QStringLiteral("DataBase"), Caminho);
    conexao.DefineParametro(QStringLiteral("User_Name"), Usuario);
    conexao.DefineParametro(QStringLiteral("Password"), Senha);
}

TConfiguracaoEstacao::TConfiguracaoEstacao(QString diretorioPrograma, QString diretorioTrabalho)
    : m_programa(ComSeparador(std::move(diretorioPrograma))),
      m_trabalho(ComSeparador(std::move(diretorioTrabalho))) {}

QString TConfiguracaoEstacao::ArquivoCaminho() const {
    return ProcuraArquivoSemCaixa(m_trabalho, QStringLiteral("caminho.ini"));
}

// Any key absent from the section reads as an empty string.
TCaminhoBanco TConfiguracaoEstacao::LeCaminho(const QString& arquivo) {
    const TIniFile ini(arquivo);
    const QString secao = QStringLiteral("DATABASEESTOQUE");
    return TCaminhoBanco{
        .Caminho = ini.ReadString(secao, QStringLiteral("CAMINHO"), QString()),
        .Usuario = ini.ReadString(secao, QStringLiteral("USUARIO"), QString()),
        .Senha = ini.ReadString(secao, QStringLiteral("SENHA"), QString()),
    };
}

QString TConfiguracaoEstacao::ArquivoPrograma(const QString& nome) const {
    const QString achado = ProcuraArquivoSemCaixa(m_programa, nome);
    // No match gives the expected path, for example "/opt/posto/" + "BDE.ini" gives
    // "/opt/posto/BDE.ini".
    return achado.isEmpty() ? m_programa + nome : achado;
}

TDatabaseBde TConfiguracaoEstacao::DbVarmeno() const {
    TDatabaseBde banco;
    banco.Params = {QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=tankgauge")};
    banco.ArquivoAliases = ArquivoPrograma(QStringLiteral("BDE.ini"));
    return banco;
}

bool TConfiguracaoEstacao::LeUsaFid() const {
    const TIniFile arquivo(ArquivoPrograma(QStringLiteral("VarmenoECF.INI")));
    return arquivo.ReadString(QStringLiteral("POSTO"), QStringLiteral("USA_FID"),
                              QStringLiteral("N")) == QStringLiteral("S");
}

QString TConfiguracaoEstacao::LeArquivoMetricas() const {
    const TIniFile arquivo(ArquivoPrograma(QStringLiteral("VarmenoECF.INI")));
    const QString secao = QStringLiteral("MONITORAMENTO");
    // Trimmed and uppercased, so " n " also turns metrics off; any other value, or no key, leaves
    // them on.
    if (arquivo.ReadString(secao, QStringLiteral("METRICAS"), QStringLiteral("S"))
            .trimmed()
            .toUpper() == QStringLiteral("N"))
        return QString();
    const QString caminho =
        arquivo.ReadString(secao, QStringLiteral("ARQUIVO_METRICAS"), QString()).trimmed();
    if (caminho.isEmpty())
        return m_programa + QStringLiteral("comunicador.prom");
    // An absolute path is kept; a relative one counts from the program directory, and cleanPath
    // removes "." and ".." segments.
    return QDir::cleanPath(QDir(m_programa).absoluteFilePath(caminho));
}
