/*
 * Checks the program's folder files and reports each as Ok, Aviso or Falha to TVerificacao.
 * VerificaArquivos takes the time from the environment's clock when there is one. It first finds
 * whether the program runs, by looking for a process that holds the lock on its lock file, and
 * then lets the metrics check judge a missing or stale file by that answer. A file that cannot be
 * read becomes a Falha of its own item, and the checks after it still run. ProcessoComTrava finds
 * the lock holder by matching the lock file's device and inode against /proc/locks.
 */
#include "verifica/VerificaArquivos.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/ConfiguracaoEstacao.h"
#include "app/TravaExecucao.h"
#include "base/Erro.h"
#include "base/Relogio.h"
#include "base/Win1252.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/RegistrosRetidos.h"
#include "verifica/AmbienteVerificacao.h"
#include "verifica/Verificacao.h"

namespace {

// A fueling waits in the journal while the database is out of reach or a
// row is held; longer than this, someone should look.
constexpr qint64 kPendenteAntigoS = qint64{10} * 60;
// The program writes its metrics file at least once a minute.
constexpr qint64 kMetricasAntigasS = qint64{3} * 60;
// The number of trailing error-log lines shown in the report.
constexpr int kLinhasLogErro = 5;

// Picks the unit so the number is at least 2 and truncates. For example, 90 becomes "90 s", 7199
// becomes "119 min", 7200 becomes "2 h" and 172800 becomes "2 dias".
QString Idade(qint64 segundos) {
    if (segundos < 120)
        return QStringLiteral("%1 s").arg(segundos);
    if (segundos < qint64{2} * 3600)
        return QStringLiteral("%1 min").arg(segundos / 60);
    if (segundos < qint64{2} * 86400)
        return QStringLiteral("%1 h").arg(segundos / 3600);
    return QStringLiteral("%1 dias").arg(segundos / 86400);
}

bool VerificaPrograma(const QString& pasta, TVerificacao& v) {
    // The result is 0 when the lock file is absent, /proc/locks cannot be read, or no flock line
    // matches.
    const long pid = ProcessoComTrava(QDir(pasta).filePath(TTravaExecucao::NomeArquivo()));
    if (pid > 0) {
        v.Ok(QStringLiteral("programa"), QStringLiteral("em execução (processo %1)").arg(pid));
        return true;
    }
    v.Aviso(QStringLiteral("programa"), QStringLiteral("não está em execução nesta pasta"),
            QStringLiteral("o programa inicia quando o operador entra na sessão."));
    return false;
}

void VerificaPendentes(const QString& pasta, const QDateTime& agora, TVerificacao& v) {
    const QString assunto = TDiarioAbastecimentos::NomeArquivo();
    try {
        const auto pendentes = TDiarioAbastecimentos::LePendentes(pasta);
        // The oldest valid read time among the pending entries. Entries without a time are
        // skipped. If none has a time, the Ok branch below is taken whatever the count.
        QDateTime antigo;
        for (const auto& e : pendentes) {
            if (e.Lido.isValid() && (!antigo.isValid() || e.Lido < antigo))
                antigo = e.Lido;
        }
        if (pendentes.empty()) {
            v.Ok(assunto, QStringLiteral("nenhum abastecimento esperando para ser gravado"));
        } else if (antigo.isValid() && antigo.secsTo(agora) > kPendenteAntigoS) {
            v.Falha(assunto,
                    QStringLiteral("%1 abastecimento(s) esperando para ser gravado(s) há %2")
                        .arg(pendentes.size())
                        .arg(Idade(antigo.secsTo(agora))),
                    QStringLiteral("veja o log de erros: o banco fora do ar, uma linha presa por "
                                   "outro programa ou uma tabela alterada; o programa grava "
                                   "sozinho quando a causa some."));
        } else {
            v.Ok(assunto,
                 QStringLiteral("%1 abastecimento(s) sendo gravado(s)").arg(pendentes.size()));
        }
    } catch (const std::exception& e) {
        // A read error of the journal becomes the item's Falha instead of ending the whole check.
        v.Falha(assunto, MensagemDe(e),
                QStringLiteral("o arquivo deve ser um arquivo comum que o grupo "
                               "comunicador-posto lê e grava."));
    }
}

void VerificaRetidos(const QString& pasta, TVerificacao& v) {
    const QString assunto = TDiarioAbastecimentos::NomeArquivoRetidos();
    try {
        const auto retidos =
            LeRegistrosRetidos(QDir(pasta).filePath(TDiarioAbastecimentos::NomeArquivoRetidos()));
        if (retidos.empty())
            v.Ok(assunto, QStringLiteral("nenhum abastecimento retido"));
        else
            v.Falha(assunto,
                    QStringLiteral("%1 abastecimento(s) retido(s) esperando alguém")
                        .arg(retidos.size()),
                    QStringLiteral("liste-os com comunicador-retidos e lance-os (manual, "
                                   "seção 6)."));
    } catch (const std::exception& e) {
        v.Falha(assunto, MensagemDe(e),
                QStringLiteral("o arquivo deve ser um arquivo comum que o grupo "
                               "comunicador-posto lê e grava."));
    }
}

void VerificaMetricas(const TAmbienteVerificacao& a, bool emExecucao, const QDateTime& agora,
                      TVerificacao& v) {
    const QString assunto = QStringLiteral("arquivo de métricas");
    QString arquivo;
    try {
        // A configuration error returns without adding an item to this check.
        arquivo =
            TConfiguracaoEstacao(a.DiretorioPrograma, a.DiretorioTrabalho).LeArquivoMetricas();
    } catch (const std::exception&) {
        return;  // VarmenoECF.INI's own item says why
    }
    // An empty name means metrics are switched off.
    if (arquivo.isEmpty()) {
        v.Ok(assunto, QStringLiteral("desligado (METRICAS=N)"));
        return;
    }
    const QFileInfo info(arquivo);
    if (!info.exists()) {
        // A missing file is a Falha only while the program runs. When the program is stopped it is
        // just an Aviso.
        if (emExecucao)
            v.Falha(assunto, arquivo + QStringLiteral(" não existe com o programa em execução"),
                    QStringLiteral("veja o log de erros; a pasta do arquivo deve ser gravável "
                                   "pelo grupo comunicador-posto."));
        else
            v.Aviso(assunto, arquivo + QStringLiteral(" não existe (o programa não roda)"));
        return;
    }
    // The age can be negative when the file's time is later than agora. A negative age never
    // passes the limit, and qMax shows it as 0 s.
    const qint64 idade = info.lastModified().secsTo(agora);
    // For example, 200 s while the program runs is past the 180 s limit and reports "3 min". When
    // the program is stopped, any age is Ok.
    if (emExecucao && idade > kMetricasAntigasS)
        v.Falha(assunto,
                arquivo + QStringLiteral(" sem atualização há ") + Idade(idade) +
                    QStringLiteral(" com o programa em execução: o ciclo de leitura pode estar "
                                   "parado"),
                QStringLiteral("veja o log de erros e a janela do programa; feche e abra o "
                               "programa se preciso."));
    else
        v.Ok(assunto, arquivo + QStringLiteral(" atualizado há ") + Idade(qMax<qint64>(idade, 0)));
}

void VerificaLogErros(const QString& pasta, TVerificacao& v) {
    const QString assunto = QStringLiteral("log de erros");
    QFile arquivo(QDir(pasta).filePath(QStringLiteral("LogErroConcentrador")));
    // An absent log means nothing has been logged.
    if (!arquivo.exists()) {
        v.Ok(assunto, QStringLiteral("vazio"));
        return;
    }
    if (!arquivo.open(QIODevice::ReadOnly)) {
        v.Falha(assunto, arquivo.fileName() + QStringLiteral(" não pode ser lido"),
                QStringLiteral("o arquivo deve ser um arquivo comum que o grupo "
                               "comunicador-posto lê e grava."));
        return;
    }
    // Only the end of a large file is read.
    constexpr qint64 kFim = qint64{16} * 1024;
    // A file larger than 16 KiB is read from its last 16 KiB. For a 20000-byte file, reading
    // starts at 3616.
    if (arquivo.size() > kFim)
        arquivo.seek(arquivo.size() - kFim);
    // The text is split on LF or CRLF, and empty lines are dropped.
    QStringList linhas =
        De1252(arquivo.readAll())
            .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // The first line is dropped only when reading started past the start of the file. A file of at
    // most 16 KiB keeps its first line.
    if (arquivo.size() > kFim && !linhas.isEmpty())
        linhas.removeFirst();  // cut in the middle
    // Keeps the last five lines. With only three lines, the start clamps to 0 and all three stay.
    linhas = linhas.mid(qMax<qsizetype>(0, linhas.size() - kLinhasLogErro));
    v.Ok(assunto, QStringLiteral("últimas linhas: ") + linhas.join(QStringLiteral(" | ")));
}

}  // namespace

long ProcessoComTrava(const QString& arquivo) {
    struct stat info {};
    // stat follows links, so the device and inode are those of the file the path finally names.
    if (stat(QFile::encodeName(arquivo).constData(), &info) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF": the device in
    // hexadecimal major:minor, then the inode.
    const QString dispositivo = QStringLiteral("%1:%2:%3")
                                    .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                                    .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                                    .arg(info.st_ino);
    while (!locks.atEnd()) {
        const QStringList campos =
            QString::fromLatin1(locks.readLine()).split(u' ', Qt::SkipEmptyParts);
        // In a line, field 1 is the lock type, field 4 the process and field 5 device:inode. A
        // waiter's line has "->" in field 1, so it is not taken. The first match wins.
        if (campos.size() >= 6 && campos.at(1) == QStringLiteral("FLOCK") &&
            campos.at(5) == dispositivo)
            return campos.at(4).toLong();
    }
    return 0;
}

void VerificaArquivos(const TAmbienteVerificacao& a, TVerificacao& v) {
    // A test can set its own clock. Otherwise the system time is used.
    const QDateTime agora = a.Relogio ? a.Relogio->Agora() : QDateTime::currentDateTime();
    // The program check runs first because the metrics check depends on its answer.
    const bool emExecucao = VerificaPrograma(a.DiretorioPrograma, v);
    VerificaPendentes(a.DiretorioPrograma, agora, v);
    VerificaRetidos(a.DiretorioPrograma, v);
    VerificaMetricas(a, emExecucao, agora, v);
    VerificaLogErros(a.DiretorioPrograma, v);
}
