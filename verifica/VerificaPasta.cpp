/*
 * Checks that the program's folder has the owner, group and mode the package sets, and that each
 * file the program writes there can be used by any member of the group. The folder is checked
 * first. The group looked up from a.Grupo then also governs the per-file test, and that test is
 * dropped when the group does not exist. Only names that ArquivoDoPrograma recognises are
 * examined, each with lstat, so links are seen as links.
 */
#include "verifica/VerificaPasta.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "verifica/AmbienteVerificacao.h"
#include "verifica/Verificacao.h"

namespace {

// The files the program itself creates beside it.
bool ArquivoDoPrograma(const QString& nome) {
    // Anchored at both ends, so only these exact names match. The two exceptions are
    // LogErroConcentrador with an optional numeric suffix such as .3, and LogFluvio followed by
    // exactly eight digits.
    static const QRegularExpression nomes(
        QStringLiteral("^(AbastecimentosPendentes|AbastecimentosReserva|AbastecimentosRetidos|"
                       "Comunicador\\.trava|comunicador\\.prom|LogErroConcentrador(\\.[0-9]+)?|"
                       "LogFluvio[0-9]{8})$"));
    return nomes.match(nome).hasMatch();
}

QString NomeConta(uid_t uid) {
    const passwd* p = getpwuid(uid);
    // Falls back to the numeric id when no account has it, so an orphaned owner still shows;
    // NomeGrupo does the same for groups.
    return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(uid);
}

QString NomeGrupo(gid_t gid) {
    const group* g = getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

}  // namespace

void VerificaPasta(const TAmbienteVerificacao& a, TVerificacao& v) {
    const QString pasta = QDir(a.DiretorioPrograma).absolutePath();
    const QByteArray nomeGrupo = a.Grupo.toLocal8Bit();
    const group* grupo = getgrnam(nomeGrupo.constData());
    struct stat info {};
    // stat follows links, so a folder reached through a link is judged by its target. If stat
    // fails, the whole check stops here.
    if (stat(QFile::encodeName(pasta).constData(), &info) != 0) {
        v.Falha(QStringLiteral("pasta do programa"), pasta + QStringLiteral(" não existe"),
                QStringLiteral("reinstale o pacote."));
        return;
    }
    const QString assunto = QStringLiteral("pasta do programa");
    // The first arg fills %1 to %3, and the second renders the permission bits as four octal
    // digits, so 03775 shows as 3775.
    const QString descricao = QStringLiteral("%1 (%2:%3, %4)")
                                  .arg(pasta, NomeConta(info.st_uid), NomeGrupo(info.st_gid))
                                  .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (!grupo) {
        v.Aviso(assunto, descricao + QStringLiteral(": o grupo ") + a.Grupo +
                             QStringLiteral(" não existe (pasta fora do pacote)"));
    } else if (info.st_uid != 0 || info.st_gid != grupo->gr_gid ||
               (info.st_mode & 07777) != 03775) {
        // Any one of these is a fault: the owner is not root, the group is another one, or the
        // mode is not 3775. The setgid bit makes new files take the folder's group, and the sticky
        // bit keeps members from removing one another's files.
        v.Falha(assunto,
                descricao + QStringLiteral(": esperado root:") + a.Grupo + QStringLiteral(", 3775"),
                QStringLiteral("dpkg-statoverride --update --add root ") + a.Grupo +
                    QStringLiteral(" 3775 ") + pasta + u'.');
    } else {
        v.Ok(assunto, descricao);
    }

    QStringList problemas;
    const QDir dir(pasta);
    for (const QString& nome :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!ArquivoDoPrograma(nome))
            continue;
        struct stat f {};
        // A file that vanished between the listing and lstat is skipped.
        if (lstat(QFile::encodeName(dir.filePath(nome)).constData(), &f) != 0)
            continue;
        QString motivo;
        // The first matching reason wins. The group test applies only when the group exists, so
        // without the group only the file type is judged.
        if (S_ISLNK(f.st_mode))
            motivo = QStringLiteral("é um link");
        else if (S_ISDIR(f.st_mode))
            motivo = QStringLiteral("é uma pasta");
        else if (!S_ISREG(f.st_mode))
            motivo = QStringLiteral("não é um arquivo comum");
        else if (grupo && (f.st_gid != grupo->gr_gid || (f.st_mode & S_IWGRP) == 0))
            motivo = QStringLiteral("%1:%2, %3: o grupo não o grava")
                         .arg(NomeConta(f.st_uid), NomeGrupo(f.st_gid))
                         .arg(f.st_mode & 07777, 4, 8, QLatin1Char('0'));
        if (!motivo.isEmpty())
            problemas << nome + QStringLiteral(" ") + motivo;
    }
    if (problemas.isEmpty())
        v.Ok(QStringLiteral("arquivos da pasta"),
             QStringLiteral("todos os arquivos do programa podem ser usados pelo grupo"));
    else
        v.Falha(QStringLiteral("arquivos da pasta"), problemas.join(QStringLiteral("; ")),
                QStringLiteral("com o programa fechado, apague o link ou a pasta, ou dê o "
                               "arquivo ao grupo: chgrp ") +
                    a.Grupo + QStringLiteral(" <arquivo>; chmod g+rw <arquivo>."));
}
