/*
 * Builds a refusal text only for root in a folder writable by group or others, judged from stat's
 * mode bits.
 */
#include "app/ContaRecusada.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

QString MotivoContaRecusada(uid_t uid, const QString& pasta, const QString& quem) {
    if (uid != 0)
        return {};
    struct stat info {};
    // A folder that stat cannot read also yields no refusal.
    if (::stat(QFile::encodeName(pasta).constData(), &info) != 0 ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return {};
    return QStringLiteral(
               "%1 não roda como root na pasta %2, que o grupo compartilha: os "
               "arquivos que ele criasse ali não poderiam ser trocados pelas contas do grupo. "
               "Inicie-o com a conta do operador.")
        .arg(quem, QDir::toNativeSeparators(pasta));
}
