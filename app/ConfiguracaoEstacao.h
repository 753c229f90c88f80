#pragma once

#include <QString>

#include "data/Bde.h"

class TConexao;

// The database a Caminho.ini names: section DATABASEESTOQUE.
struct TCaminhoBanco {
    QString Caminho;  // CAMINHO
    QString Usuario;  // USUARIO
    QString Senha;    // SENHA

    // Sets the connection's DataBase, User_Name and Password lines, in that
    // order; an empty value removes its line.
    void AplicaEm(TConexao& conexao) const;
};

// The station's configuration files: Caminho.ini in the working directory,
// BDE.ini (the alias "Varmeno", used when Caminho.ini is absent) and
// VarmenoECF.INI beside the program. Each is found without regard to case.
// The program and the kept-records tool read them through this one reader.
class TConfiguracaoEstacao final {
  public:
    // Both directories end in "/" (one is added when missing).
    TConfiguracaoEstacao(QString diretorioPrograma, QString diretorioTrabalho);

    const QString& DiretorioPrograma() const { return m_programa; }
    const QString& DiretorioTrabalho() const { return m_trabalho; }

    // The working directory's Caminho.ini; empty when there is none.
    QString ArquivoCaminho() const;
    // Reads the file whole; raises when it exists and cannot be read.
    static TCaminhoBanco LeCaminho(const QString& arquivo);

    // DbVarmeno as designed ("USER NAME=SYSDBA", "PASSWORD=tankgauge"),
    // reading the alias from the BDE.ini beside the program.
    TDatabaseBde DbVarmeno() const;

    // USA_FID of section POSTO, default "N"; only "S" turns it on. A
    // missing file reads as the default.
    bool LeUsaFid() const;

    // The station's health file (section MONITORAMENTO): ARQUIVO_METRICAS,
    // by default comunicador.prom beside the program (a relative path counts
    // from there); METRICAS=N turns it off and gives an empty path.
    QString LeArquivoMetricas() const;

  private:
    // The file of that name beside the program, or where it would be.
    QString ArquivoPrograma(const QString& nome) const;

    QString m_programa;
    QString m_trabalho;
};
