/*
 * Holds one session over the simulator's state folder. The constructor creates the folder, takes
 * an exclusive flock on its lock file and loads estado.json. Callers then edit Estado() and
 * persist it with Salva, which writes a temporary file and renames it over the state. The lock
 * lives in m_trava until the session is destroyed, so read-modify-write cycles from separate
 * processes never interleave. The journal is a separate append-only text file, opened anew for
 * each line, and the free functions at the end build the lines it holds.
 */
#include "sim/SessaoSimulador.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "sim/EstadoJson.h"

namespace sim {

namespace {

const char* const NomeEstado = "estado.json";
const char* const NomeDiario = "diario.txt";
const char* const NomeTrava = "trava";

// Reads errno when it throws, so it must run right after the failing call, before anything else
// can change errno.
[[noreturn]] void Falha(const QString& oque, const QString& caminho) {
    throw std::runtime_error(QStringLiteral("%1 %2: %3")
                                 .arg(oque, caminho, QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
}

// write may store fewer bytes than asked. The loop resumes at the offset reached and retries after
// a signal interruption.
void EscreveTudo(int fd, const QByteArray& dados, const QString& caminho) {
    qsizetype feito = 0;
    while (feito < dados.size()) {
        const ssize_t n =
            ::write(fd, dados.constData() + feito, static_cast<std::size_t>(dados.size() - feito));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Falha(QStringLiteral("erro ao gravar"), caminho);
        }
        feito += n;
    }
}

// Only its address matters: dladdr in PastaPadrao uses it to find which module holds this code.
void Marcador() {}

}  // namespace

TDescritor::~TDescritor() {
    reset(-1);
}

void TDescritor::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

QString PastaPadrao() {
    const QByteArray env = qgetenv("COMPANYTEC_SIM_DIR");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    Dl_info info{};
    // dladdr returns 0 when the address maps to no known module, and then the current directory is
    // used instead.
    if (dladdr(reinterpret_cast<void*>(&Marcador), &info) != 0 && info.dli_fname != nullptr) {
        const QFileInfo modulo(QFile::decodeName(info.dli_fname));
        return modulo.absoluteDir().filePath(QStringLiteral("companytec-sim"));
    }
    return QDir::current().filePath(QStringLiteral("companytec-sim"));
}

TSessao::TSessao(const QString& pasta) : m_pasta(pasta) {
    if (!QDir().mkpath(m_pasta)) {
        // mkpath reports no errno, so one is set for the message Falha builds.
        errno = EACCES;
        Falha(QStringLiteral("não foi possível criar a pasta"), m_pasta);
    }
    const QString trava = QDir(m_pasta).filePath(QLatin1String(NomeTrava));
    m_trava.reset(::open(QFile::encodeName(trava).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!m_trava.Valido())
        Falha(QStringLiteral("não foi possível abrir"), trava);
    // flock blocks until any other session releases the lock. EINTR restarts the wait, and any
    // other error aborts the constructor.
    while (::flock(m_trava.fd(), LOCK_EX) != 0) {
        if (errno != EINTR)
            Falha(QStringLiteral("não foi possível travar"), trava);
    }
    QFile arquivo(QDir(m_pasta).filePath(QLatin1String(NomeEstado)));
    // A missing state file leaves m_estado default-constructed, which is how a fresh folder
    // starts. A present but unparsable file throws instead of being overwritten.
    if (arquivo.exists()) {
        if (!arquivo.open(QIODevice::ReadOnly))
            Falha(QStringLiteral("não foi possível ler"), arquivo.fileName());
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(arquivo.readAll(), &erro);
        if (erro.error != QJsonParseError::NoError) {
            throw std::runtime_error(QStringLiteral("estado corrompido em %1: %2")
                                         .arg(arquivo.fileName(), erro.errorString())
                                         .toStdString());
        }
        m_estado = EstadoDeJson(doc.object());
    }
}

void TSessao::Salva() {
    PreparaSalva();
    ConcluiSalva();
}

// Until ConcluiSalva runs, estado.json still holds the old state and the new one sits only in the
// .tmp file.
void TSessao::PreparaSalva() {
    const QString temporario =
        QDir(m_pasta).filePath(QLatin1String(NomeEstado)) + QStringLiteral(".tmp");
    const QByteArray dados =
        QJsonDocument(EstadoParaJson(m_estado)).toJson(QJsonDocument::Indented);
    const TDescritor arquivo(::open(QFile::encodeName(temporario).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!arquivo.Valido())
        Falha(QStringLiteral("não foi possível criar"), temporario);
    // The data is flushed to disk before ConcluiSalva renames the file, so the rename publishes
    // contents that are already stored.
    EscreveTudo(arquivo.fd(), dados, temporario);
    ::fsync(arquivo.fd());
}

void TSessao::ConcluiSalva() {
    const QString final = QDir(m_pasta).filePath(QLatin1String(NomeEstado));
    const QString temporario = final + QStringLiteral(".tmp");
    // Rename is atomic: a reader sees the old state or the new, never half.
    if (::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(final).constData()) !=
        0) {
        Falha(QStringLiteral("não foi possível gravar"), final);
    }
}

void TSessao::Registra(const QByteArray& linha, bool sincroniza) {
    const QString caminho = CaminhoDiario();
    const TDescritor arquivo(::open(QFile::encodeName(caminho).constData(),
                                    O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!arquivo.Valido())
        Falha(QStringLiteral("não foi possível abrir"), caminho);
    // Each line gets the local time in ISO format with milliseconds and a space as a prefix.
    // O_APPEND makes every write land at the current end of the file.
    const QByteArray completa =
        QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1() + ' ' + linha + '\n';
    EscreveTudo(arquivo.fd(), completa, caminho);
    if (sincroniza && ::fsync(arquivo.fd()) != 0)
        Falha(QStringLiteral("não foi possível sincronizar"), caminho);
}

void TSessao::Reinicia() {
    m_estado = TEstado();
    // The journal is removed before the empty state is saved. A journal that does not exist is no
    // error here.
    QFile::remove(CaminhoDiario());
    Salva();
}

QString TSessao::CaminhoDiario() const {
    return QDir(m_pasta).filePath(QLatin1String(NomeDiario));
}

// Renders a C string for the journal as a quoted literal. Quote and backslash get a backslash,
// control bytes and DEL become \xNN (a tab gives \x09), bytes from 0x80 up are copied as they are,
// and a null pointer becomes the bare word NULL.
QByteArray Aspas(const char* texto) {
    if (texto == nullptr)
        return QByteArrayLiteral("NULL");
    QByteArray r = "\"";
    for (const char* p = texto; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            r += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        } else {
            r += char(c);
        }
    }
    return r + '"';
}

QByteArray LinhaChamada(const char* nome, const QByteArray& argumentos) {
    QByteArray linha = QByteArrayLiteral("CHAMADA ") + nome;
    if (!argumentos.isEmpty())
        linha += ' ' + argumentos;
    return linha;
}

// The nozzle is padded to three digits, so 4 gives 004. The record bytes are written as lowercase
// hex, which simconc's entregues command decodes back into a record.
QByteArray LinhaEntregue(const char* nome, const TPendente& a, const unsigned char* bytes,
                         std::size_t tamanho) {
    return QByteArrayLiteral("ENTREGUE ") + nome + " registro=" + QByteArray::number(a.Registro) +
           " bico=" + QByteArray::number(a.Codigo).rightJustified(3, '0') +
           " bytes=" + QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(tamanho)).toHex();
}

}  // namespace sim
