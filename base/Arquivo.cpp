/*
 * Wraps the POSIX calls behind the program's file writes so that each mutation passes a
 * process-wide observer. Antes may veto a call with an errno before it runs, Depois sees its
 * outcome, and EspacoLivre may supply a free-space figure. TArquivo owns one descriptor, opened
 * close-on-exec, non-blocking and without following links, and raises EErroGravacao on failure.
 * The free functions rename, remove and sync folders through the same observer, and
 * CausaFalhaArquivo turns an errno into a reason a person can act on.
 */
#include "base/Arquivo.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/ObservadorArquivos.h"

namespace {

// Null means no observer. DefineObservadorArquivos swaps it in and returns the previous one so it
// can be put back.
TObservadorArquivos* g_observador = nullptr;

QString TextoErro(int erro) {
    return QString::fromLocal8Bit(std::strerror(erro));
}

// The seam's say before a call: 0 to go on, an errno to fail with.
int Antes(const TChamadaArquivo& chamada) {
    return g_observador ? g_observador->Antes(chamada) : 0;
}

void Depois(TChamadaArquivo chamada, int resultado) {
    if (g_observador) {
        // Resultado is 0 on success or the errno the call failed with.
        chamada.Resultado = resultado;
        g_observador->Depois(chamada);
    }
}

TChamadaArquivo Chamada(TOperacaoArquivo operacao, const QString& caminho, int fd = -1) {
    TChamadaArquivo c;
    c.Operacao = operacao;
    c.Caminho = caminho;
    c.Descritor = fd;
    return c;
}

// Never waits on a pipe planted at the name (it has no effect on a plain
// file); anything but a plain file is refused with EISDIR or ENXIO.
int AbreDescritor(const QByteArray& nome, int flags) {
    int fd = -1;
    do {
        // Retried on EINTR; the 0664 mode only matters when O_CREAT is among the flags.
        fd = ::open(nome.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0664);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fd;
    struct stat info {};
    // Checked on the opened descriptor rather than the name, so what is tested is what was opened.
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    // Made here: the group's to write too, whatever the umask, so that
    // another account of the group can go on with it.
    if ((flags & O_CREAT) != 0)
        ::fchmod(fd, 0664);
    return fd;
}

QString NomeConta(uid_t uid) {
    struct passwd conta {};
    struct passwd* achada = nullptr;
    // An unknown uid or a lookup error falls back to the number, so the message always names an
    // account.
    char buffer[1024];
    if (::getpwuid_r(uid, &conta, buffer, sizeof buffer, &achada) == 0 && achada)
        return QString::fromLocal8Bit(achada->pw_name);
    return QString::number(uid);
}

}  // namespace

// True for errors that come from the file's kind, place or rights; ENOSPC or EIO, for example,
// give false.
bool ErroDeArquivoInutilizavel(int erro) {
    switch (erro) {
        case EACCES:
        case EPERM:
        case ELOOP:
        case EISDIR:
        case ENXIO:
        case ENOTDIR:
        case EROFS:
            return true;
        default:
            return false;
    }
}

QString CausaFalhaArquivo(const QString& caminho, int erro) {
    struct stat info {};
    // lstat reports a link as the link itself, matching the O_NOFOLLOW opens that refuse it.
    if (::lstat(QFile::encodeName(caminho).constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("é um link, que o programa não segue");
        if (S_ISDIR(info.st_mode))
            return QStringLiteral("é uma pasta");
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("não é um arquivo comum");
        // Ownership is blamed only for a permission error on a file another account owns. With the
        // group write bit set, only replacing or deleting it is the owner's; without it, the group
        // cannot write.
        if ((erro == EACCES || erro == EPERM) && info.st_uid != ::geteuid()) {
            return (info.st_mode & S_IWGRP) != 0
                       ? QStringLiteral("pertence à conta %1, e só ela pode trocá-lo ou apagá-lo")
                             .arg(NomeConta(info.st_uid))
                       : QStringLiteral("pertence à conta %1, e o grupo não pode gravá-lo")
                             .arg(NomeConta(info.st_uid));
        }
    }
    // A name that no longer exists, or a plain file with no clearer cause, falls back to
    // strerror's text.
    return TextoErro(erro);
}

QString TextoArquivoInutilizavel(const QString& nome, const QString& causa) {
    return QStringLiteral("Não é possível usar o arquivo %1: %2").arg(nome, causa);
}

// The message shows native separators, while m_caminho keeps the path as given.
EArquivoInutilizavel::EArquivoInutilizavel(QString caminho, QString causa)
    : EErro(TextoArquivoInutilizavel(QDir::toNativeSeparators(caminho), causa)),
      m_caminho(std::move(caminho)),
      m_causa(std::move(causa)) {}

TObservadorArquivos* DefineObservadorArquivos(TObservadorArquivos* observador) {
    return std::exchange(g_observador, observador);
}

EErroGravacao::EErroGravacao(const QString& destino, int erro)
    : EErroGravacao(destino, TextoErro(erro), erro) {}

EErroGravacao::EErroGravacao(const QString& destino, QString motivo, int erro)
    : EErro(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(destino, motivo)),
      m_motivo(std::move(motivo)),
      m_erro(erro) {}

TArquivo TArquivo::Abre(const QString& caminho, TAbertura abertura) {
    const QString absoluto = QFileInfo(caminho).absoluteFilePath();
    const QByteArray nome = QFile::encodeName(absoluto);
    // The flags for opening an existing file in each mode; -1 means the file must not exist yet.
    int semCriar = O_WRONLY | O_APPEND | O_NOFOLLOW;
    switch (abertura) {
        case TAbertura::Acrescenta:
        case TAbertura::AcrescentaOuCria:
            break;
        case TAbertura::EscreveOuCria:
            semCriar = O_WRONLY | O_NOFOLLOW;
            break;
        case TAbertura::Trava:
            // flock needs no more, and a file another account made stays
            // readable to every one of the group.
            semCriar = O_RDONLY | O_NOFOLLOW;
            break;
        case TAbertura::CriaNova:
            semCriar = -1;
            break;
    }
    // Acrescenta never creates, so a missing file raises ENOENT; the other modes go on to create
    // only on ENOENT.
    if (semCriar >= 0) {
        const int fd = AbreDescritor(nome, semCriar);
        if (fd >= 0)
            return TArquivo(absoluto, fd, false);
        const int erro = errno;
        if (erro != ENOENT || abertura == TAbertura::Acrescenta)
            throw EErroGravacao(absoluto, erro);
    }
    // Created here, and only here: the seam sees the new name.
    const TChamadaArquivo chamada = Chamada(TOperacaoArquivo::Cria, absoluto);
    int erro = Antes(chamada);
    int fd = -1;
    if (erro == 0) {
        // O_EXCL never follows a link, nor opens what is there.
        const int flags = (semCriar >= 0 ? semCriar : O_WRONLY | O_NOFOLLOW) | O_CREAT | O_EXCL;
        fd = AbreDescritor(nome, flags);
        erro = fd < 0 ? errno : 0;
        // Another process made it in between: opened as it is.
        if (fd < 0 && erro == EEXIST && semCriar >= 0) {
            // The create is reported as failed with EEXIST; like the first open, the reopen that
            // follows is not reported to the observer.
            Depois(chamada, erro);
            fd = AbreDescritor(nome, semCriar);
            erro = fd < 0 ? errno : 0;
            if (fd < 0)
                throw EErroGravacao(absoluto, erro);
            return TArquivo(absoluto, fd, false);
        }
    }
    Depois(chamada, erro);
    if (fd < 0)
        throw EErroGravacao(absoluto, erro);
    // m_criado is true only when this call made the file.
    return TArquivo(absoluto, fd, true);
}

TArquivo::~TArquivo() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// The moved-from object keeps -1, so its destructor closes nothing.
TArquivo::TArquivo(TArquivo&& outro) noexcept
    : m_caminho(std::move(outro.m_caminho)),
      m_fd(std::exchange(outro.m_fd, -1)),
      m_criado(outro.m_criado) {}

TArquivo& TArquivo::operator=(TArquivo&& outro) noexcept {
    if (this != &outro) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_caminho = std::move(outro.m_caminho);
        m_fd = std::exchange(outro.m_fd, -1);
        m_criado = outro.m_criado;
    }
    return *this;
}

void TArquivo::Falha(int erro) const {
    throw EErroGravacao(m_caminho, erro);
}

void TArquivo::Acrescenta(const QByteArray& bytes) {
    TChamadaArquivo chamada = Chamada(TOperacaoArquivo::Escreve, m_caminho, m_fd);
    chamada.Bytes = bytes;
    // A veto still reaches Depois with its errno before the raise, so the observer sees the
    // outcome of every call.
    if (const int erro = Antes(chamada)) {
        Depois(chamada, erro);
        Falha(erro);
    }
    // End offset before writing, kept for rolling back a partial append; -1 from lseek skips that
    // rollback.
    const off_t antes = ::lseek(m_fd, 0, SEEK_END);
    qsizetype escrito = 0;
    int erro = 0;
    // With 100 bytes, a write of 60 and then ENOSPC leaves escrito at 60. The file is cut back to
    // antes and ENOSPC is raised, unless Trunca raises its own error first.
    while (escrito < bytes.size()) {
        const ssize_t n =
            ::write(m_fd, bytes.constData() + escrito, static_cast<size_t>(bytes.size() - escrito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write returning 0 counts as a full disk, so the loop cannot spin.
            erro = n == 0 ? ENOSPC : errno;
            break;
        }
        escrito += n;
    }
    Depois(chamada, erro);
    if (erro == 0)
        return;
    // No part of the bytes is left behind to run into what comes next.
    if (escrito > 0 && antes >= 0)
        Trunca(antes);
    Falha(erro);
}

void TArquivo::Sincroniza() {
    const TChamadaArquivo chamada = Chamada(TOperacaoArquivo::Sincroniza, m_caminho, m_fd);
    int erro = Antes(chamada);
    if (erro == 0 && ::fdatasync(m_fd) != 0)
        erro = errno;
    Depois(chamada, erro);
    if (erro != 0)
        Falha(erro);
}

void TArquivo::Reserva(qint64 tamanho) {
    TChamadaArquivo chamada = Chamada(TOperacaoArquivo::Reserva, m_caminho, m_fd);
    chamada.Tamanho = tamanho;
    int erro = Antes(chamada);
    if (erro == 0)
        erro = ::posix_fallocate(m_fd, 0, tamanho);
    Depois(chamada, erro);
    if (erro != 0)
        Falha(erro);
}

void TArquivo::Trunca(qint64 tamanho) {
    TChamadaArquivo chamada = Chamada(TOperacaoArquivo::Trunca, m_caminho, m_fd);
    chamada.Tamanho = tamanho;
    int erro = Antes(chamada);
    if (erro == 0 && ::ftruncate(m_fd, tamanho) != 0)
        erro = errno;
    Depois(chamada, erro);
    if (erro != 0)
        Falha(erro);
}

void TArquivo::Fecha() {
    // The descriptor is given up before close, so a failing close raises once and the destructor
    // does not close it again.
    const int fd = std::exchange(m_fd, -1);
    if (fd >= 0 && ::close(fd) != 0)
        Falha(errno);
}

namespace {

// Gives `de` the name `para` only when nothing is there.
int RenomeiaSemSubstituir(const char* de, const char* para) {
    // RENAME_NOREPLACE fails with EEXIST where the name is taken.
    if (::renameat2(AT_FDCWD, de, AT_FDCWD, para, RENAME_NOREPLACE) == 0)
        return 0;
    // Only an unsupported flag or call goes to the fallback; EEXIST and other errors return as
    // they are.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without that flag: a hard link fails where a name exists.
    if (::link(de, para) != 0)
        return -1;
    ::unlink(de);
    return 0;
}

}  // namespace

void RenomeiaArquivo(const QString& de, const QString& para, TSubstituicao substituicao) {
    // The observer sees absolute paths for both names, while the raised error names para as given.
    TChamadaArquivo chamada = Chamada(TOperacaoArquivo::Renomeia, QFileInfo(de).absoluteFilePath());
    chamada.Destino = QFileInfo(para).absoluteFilePath();
    int erro = Antes(chamada);
    if (erro == 0) {
        const QByteArray origem = QFile::encodeName(chamada.Caminho);
        const QByteArray destino = QFile::encodeName(chamada.Destino);
        const int r = substituicao == TSubstituicao::Substitui
                          ? ::rename(origem.constData(), destino.constData())
                          : RenomeiaSemSubstituir(origem.constData(), destino.constData());
        erro = r == 0 ? 0 : errno;
    }
    Depois(chamada, erro);
    if (erro != 0)
        throw EErroGravacao(para, erro);
}

bool RemoveArquivo(const QString& caminho) {
    const TChamadaArquivo chamada =
        Chamada(TOperacaoArquivo::Remove, QFileInfo(caminho).absoluteFilePath());
    int erro = Antes(chamada);
    if (erro == 0 && ::unlink(QFile::encodeName(chamada.Caminho).constData()) != 0)
        erro = errno;
    Depois(chamada, erro);
    // A name already gone returns false instead of raising, so removing the same name twice gives
    // true, then false.
    if (erro == ENOENT)
        return false;
    if (erro != 0)
        throw EErroGravacao(caminho, erro);
    return true;
}

void SincronizaPasta(const QString& pasta) {
    // cleanPath drops dot segments and a trailing separator, so the observer sees one form of the
    // folder's name.
    const QString absoluta = QDir::cleanPath(QFileInfo(pasta).absoluteFilePath());
    const TChamadaArquivo chamada = Chamada(TOperacaoArquivo::SincronizaPasta, absoluta);
    int erro = Antes(chamada);
    if (erro == 0) {
        // Syncing the folder itself makes a create, rename or remove inside it durable.
        const int fd =
            ::open(QFile::encodeName(absoluta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            erro = errno;
        } else {
            if (::fsync(fd) != 0)
                erro = errno;
            ::close(fd);
        }
    }
    Depois(chamada, erro);
    if (erro != 0)
        throw EErroGravacao(absoluta, erro);
}

std::optional<qint64> EspacoLivre(const QString& pasta) {
    if (g_observador) {
        // A figure from the observer wins; nullopt from it falls through to the real disk.
        if (const auto simulado = g_observador->EspacoLivre(QFileInfo(pasta).absoluteFilePath()))
            return simulado;
    }
    struct statvfs disco {};
    if (::statvfs(QFile::encodeName(pasta).constData(), &disco) != 0)
        return std::nullopt;
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return qint64(disco.f_bavail) * qint64(disco.f_frsize);
}
