/*
 * Sets up and starts the built program for a test and watches it from outside. TPastasPrograma
 * copies the executable, as "comunicador", and the simulated library into a program folder, makes
 * a working folder and writes Caminho.ini there. IniciaPrograma then starts the program from that
 * working folder, with an offscreen, C-locale environment that points at the simulator's folder.
 * EsperaOcioso polls /proc for the main thread's state and CPU ticks until the running program has
 * settled.
 */
#include "ProgramaTeste.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QThread>

QByteArray LeArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QProcessEnvironment AmbientePrograma(const QString& pastaSimulador) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("COMPANYTEC_SIM_DIR"), pastaSimulador);
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return ambiente;
}

bool IniciaPrograma(QProcess& processo, const QString& executavel, const QString& trabalho,
                    const QString& pastaSimulador) {
    processo.setProcessEnvironment(AmbientePrograma(pastaSimulador));
    processo.setWorkingDirectory(trabalho);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(executavel, {});
    // Waits up to 10 s; a program that fails to launch makes this false.
    return processo.waitForStarted(10000);
}

namespace {
// The main thread's state letter and CPU ticks so far; empty state when the
// process is gone.
struct TAmostra {
    char Estado = 0;
    qint64 Ticks = 0;
};

TAmostra Amostra(qint64 pid) {
    // A task whose id equals the pid is the main thread.
    const QByteArray stat = LeArquivo(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    // The name in parentheses may itself hold spaces or ')', so fields are taken after the last
    // ')'; fim + 2 skips ") ".
    const qsizetype fim = stat.lastIndexOf(')');
    if (fim < 0)
        return {};
    const QList<QByteArray> campos = stat.mid(fim + 2).split(' ');
    // An empty read, when the process is gone, lands here and gives Estado 0.
    if (campos.size() < 13)
        return {};
    // After the name: state, ..., utime (12th), stime (13th).
    return {campos[0].at(0), campos[11].toLongLong() + campos[12].toLongLong()};
}
}  // namespace

bool EsperaOcioso(qint64 pid, int prazoMs) {
    QDeadlineTimer prazo(prazoMs);
    TAmostra anterior = Amostra(pid);
    int paradas = 0;
    while (!prazo.hasExpired()) {
        QThread::msleep(100);
        const TAmostra agora = Amostra(pid);
        // State 0 means the stat file was unreadable and 'Z' means a zombie: either way the
        // program has ended.
        if (agora.Estado == 0 || agora.Estado == 'Z')
            return false;
        // Counts samples in a row that are sleeping with unchanged ticks; any other sample resets
        // the count. Five 100 ms samples make about half a second of stillness.
        paradas = agora.Estado == 'S' && agora.Ticks == anterior.Ticks ? paradas + 1 : 0;
        if (paradas >= 5)
            return true;
        anterior = agora;
    }
    return false;
}

TPastasPrograma::TPastasPrograma(const QString& raiz, const QString& executavelConstruido,
                                 const QString& bibliotecaSimulada)
    : m_programa(QDir(raiz).filePath(QStringLiteral("programa"))),
      m_trabalho(QDir(raiz).filePath(QStringLiteral("trabalho"))),
      m_executavel(QDir(m_programa).filePath(QStringLiteral("comunicador"))) {
    // The && chain stops at the first failure. QFile::copy does not overwrite, so an existing file
    // also leaves m_prontas false.
    m_prontas =
        QDir().mkpath(m_programa) && QDir().mkpath(m_trabalho) &&
        QFile::copy(executavelConstruido, m_executavel) &&
        QFile::copy(bibliotecaSimulada, ArquivoPrograma(QStringLiteral("libCompanytec.so")));
}

QString TPastasPrograma::ArquivoPrograma(const QString& nome) const {
    return QDir(m_programa).filePath(nome);
}

bool TPastasPrograma::EscreveCaminhoIni(const QString& banco, const QString& senha) const {
    QFile ini(QDir(m_trabalho).filePath(QStringLiteral("Caminho.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Lines end in CRLF. The path uses the local file-name encoding. An empty or failed write
    // returns false.
    return ini.write("[DATABASEESTOQUE]\r\nCAMINHO=" + QFile::encodeName(banco) +
                     "\r\nUSUARIO=SYSDBA\r\nSENHA=" + senha.toUtf8() + "\r\n") > 0;
}
