#pragma once

// The built program run as a station runs it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A file's whole content; empty when it cannot be read.
QByteArray LeArquivo(const QString& caminho);

// What the program runs with in a test: offscreen, the simulated
// concentrator's state folder, and a point for the decimal separator
// whatever the machine says.
QProcessEnvironment AmbientePrograma(const QString& pastaSimulador);

// Starts `executavel` from `trabalho` with that environment, its output and
// errors merged; false when it did not start.
bool IniciaPrograma(QProcess& processo, const QString& executavel, const QString& trabalho,
                    const QString& pastaSimulador);

// Waits until the process sits idle: its main thread asleep and no CPU time
// used over half a second (a modal box waiting for the operator, an event
// loop with nothing to do). False when it ended or `prazoMs` passed first.
bool EsperaOcioso(qint64 pid, int prazoMs);

// A station's folders under `raiz`: programa/ with the built program and the
// simulated library beside it, trabalho/ for Caminho.ini.
class TPastasPrograma {
  public:
    TPastasPrograma(const QString& raiz, const QString& executavelConstruido,
                    const QString& bibliotecaSimulada);

    // Whether both files were copied in.
    bool Prontas() const { return m_prontas; }
    const QString& Programa() const { return m_programa; }
    const QString& Trabalho() const { return m_trabalho; }
    const QString& Executavel() const { return m_executavel; }
    // A file of the program's folder (logs, journal, kept records).
    QString ArquivoPrograma(const QString& nome) const;

    // Caminho.ini in the working folder: section DATABASEESTOQUE, user SYSDBA.
    bool EscreveCaminhoIni(const QString& banco, const QString& senha) const;

  private:
    QString m_programa;
    QString m_trabalho;
    QString m_executavel;
    bool m_prontas = false;
};
