#include "base/ArquivoInteiro.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>


namespace {

EErroGravacao ErroGravacao(const QString& destino, int erro) {
    return EErroGravacao(destino, QString::fromLocal8Bit(std::strerror(erro)));
}

// A new file of a random name in `pasta`, opened for writing; its name in
// `nome`. O_EXCL with O_CREAT never opens what is already there, a link
// included.
int CriaTemporario(const QString& pasta, const QString& base, QByteArray& nome) {
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        const QString sufixo =
            QString::number(QRandomGenerator::global()->generate64(), 36).rightJustified(13, u'0');
        nome = QFile::encodeName(QDir(pasta).filePath(QLatin1Char('.') + base +
                                                      QLatin1Char('.') + sufixo));
        const int fd = ::open(nome.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool EscreveTudo(int fd, const QByteArray& conteudo) {
    qsizetype escrito = 0;
    while (escrito < conteudo.size()) {
        const ssize_t n = ::write(fd, conteudo.constData() + escrito,
                                  static_cast<size_t>(conteudo.size() - escrito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        escrito += n;
    }
    return true;
}

// Gives `temporario` the name `destino` only when nothing is there.
int RenomeiaSemSubstituir(const char* temporario, const char* destino) {
    if (::renameat2(AT_FDCWD, temporario, AT_FDCWD, destino, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without that flag: a hard link fails where a name exists.
    if (::link(temporario, destino) != 0)
        return -1;
    ::unlink(temporario);
    return 0;
}

}  // namespace

void GravaArquivoInteiro(const QString& destino, const QByteArray& conteudo,
                         TSubstituicao substituicao, bool sincroniza) {
    const QFileInfo info(destino);
    QByteArray temporario;
    const int fd = CriaTemporario(info.absolutePath(), info.fileName(), temporario);
    if (fd < 0)
        throw ErroGravacao(destino, errno);
    const auto falha = [&](int erro) {
        ::close(fd);
        ::unlink(temporario.constData());
        return ErroGravacao(destino, erro);
    };
    if (!EscreveTudo(fd, conteudo) || (sincroniza && ::fdatasync(fd) != 0))
        throw falha(errno);
    if (::close(fd) != 0) {
        const int erro = errno;
        ::unlink(temporario.constData());
        throw ErroGravacao(destino, erro);
    }
    const QByteArray final = QFile::encodeName(info.absoluteFilePath());
    const int r = substituicao == TSubstituicao::Substitui
                      ? ::rename(temporario.constData(), final.constData())
                      : RenomeiaSemSubstituir(temporario.constData(), final.constData());
    if (r != 0) {
        const int erro = errno;
        ::unlink(temporario.constData());
        throw ErroGravacao(destino, erro);
    }
}

QString NomeLivre(const QString& destino) {
    const QFileInfo info(destino);
    // A dangling link is a name taken too.
    if (!info.exists() && !info.isSymLink())
        return destino;
    const QString base = info.completeBaseName();
    const QString extensao = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        QString nome =
            info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extensao));
        const QFileInfo candidato(nome);
        if (!candidato.exists() && !candidato.isSymLink())
            return nome;
    }
}
