#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "base/Erro.h"

// The program's one way to change a file: every open that may create, every
// append, truncation, reservation, flush, rename and removal of the files
// beside the program goes through here, so what a file may hold after a
// crash is decided in one place, and the power-cut seam (ObservadorArquivos)
// sees every such call.

// A file that could not be written; Motivo is the system's word for why,
// Erro its errno (0 when there is none).
class EErroGravacao final : public EErro {
  public:
    EErroGravacao(const QString& destino, int erro);
    EErroGravacao(const QString& destino, QString motivo, int erro = 0);
    const QString& Motivo() const { return m_motivo; }
    int Erro() const { return m_erro; }

  private:
    QString m_motivo;
    int m_erro = 0;
};

// Whether a failure with this errno means the file itself cannot be used by
// this account (another account's, a link, a folder or anything but a plain
// file at its name), so trying again changes nothing until a person mends it.
bool ErroDeArquivoInutilizavel(int erro);
// What is wrong with the file at `caminho`, told after a failure with
// `erro`: whose it is, a link, a folder, or the system's word.
QString CausaFalhaArquivo(const QString& caminho, int erro);

// "Não é possível usar o arquivo <nome>: <causa>", the one way the program
// tells a file it cannot use.
QString TextoArquivoInutilizavel(const QString& nome, const QString& causa);

// A file of the program's folder it cannot use: not the fueling's fault, and
// not mended by trying again. Caminho names the file, Causa says why.
class EArquivoInutilizavel final : public EErro {
  public:
    EArquivoInutilizavel(QString caminho, QString causa);
    const QString& Caminho() const { return m_caminho; }
    const QString& Causa() const { return m_causa; }

  private:
    QString m_caminho;
    QString m_causa;
};

// How a file is opened. None follows a link at its name, and none opens
// anything but a plain file (a folder or a pipe planted at the name fails).
// A file made here is readable and writable by the folder's group whatever
// the umask: every account of the group shares the program's folder.
enum class TAbertura {
    Acrescenta,        // an existing file, for appending (errno ENOENT when there is none)
    AcrescentaOuCria,  // for appending; created when missing, and Criado() says so
    CriaNova,          // a new file; anything already at the name is an error
    EscreveOuCria,     // for writing at its start; created when missing
    Trava,             // for reading only, created when missing: a lock's file (any
                       // account of the group may take the lock on it)
};

// An open file; closed when it goes.
class TArquivo final {
  public:
    // Raises EErroGravacao.
    static TArquivo Abre(const QString& caminho, TAbertura abertura);
    ~TArquivo();
    TArquivo(TArquivo&& outro) noexcept;
    TArquivo& operator=(TArquivo&& outro) noexcept;
    TArquivo(const TArquivo&) = delete;
    TArquivo& operator=(const TArquivo&) = delete;

    const QString& Caminho() const { return m_caminho; }
    // This open made the file: its name is on disk only once its folder is
    // flushed (SincronizaPasta).
    bool Criado() const { return m_criado; }
    int Descritor() const { return m_fd; }

    // Appends all of `bytes`, or nothing of them: a write cut short is cut
    // back off the file before this raises.
    void Acrescenta(const QByteArray& bytes);
    // The content to disk (fdatasync). A failure is final: the kernel tells
    // a lost write-back once, so the data may be gone although a second call
    // would succeed. Never call it again after it raised.
    void Sincroniza();
    // Blocks really taken for `tamanho` bytes (not a sparse file).
    void Reserva(qint64 tamanho);
    void Trunca(qint64 tamanho);
    // Raises when the system reports the close failed.
    void Fecha();

  private:
    TArquivo(QString caminho, int fd, bool criado)
        : m_caminho(std::move(caminho)), m_fd(fd), m_criado(criado) {}
    [[noreturn]] void Falha(int erro) const;

    QString m_caminho;
    int m_fd = -1;
    bool m_criado = false;
};

// How a file written whole meets what is already at its name.
enum class TSubstituicao {
    Substitui,       // the new content takes the name over in one step
    NuncaSubstitui,  // an existing file (or link) at the name is an error
};

// Gives the file `de` the name `para` (a link at `para` is replaced, never
// followed). Raises EErroGravacao.
void RenomeiaArquivo(const QString& de, const QString& para, TSubstituicao substituicao);
// Removes the file at `caminho`; false when nothing was there. Raises
// EErroGravacao on any other failure.
bool RemoveArquivo(const QString& caminho);
// The names created, renamed or removed in `pasta` to disk. Raises
// EErroGravacao.
void SincronizaPasta(const QString& pasta);
// Bytes the disk of `pasta` still has for this program; empty when it
// cannot be told.
std::optional<qint64> EspacoLivre(const QString& pasta);
