#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/ObservadorArquivos.h"

// The power-cut seam of the file layer. A test installs it
// (DefineObservadorArquivos) in a process of its own, running the program's
// pieces; it counts every call of the file layer that changes a file
// directly in one folder, stops the process at the N-th of them, just before
// or just after it, and leaves the folder as a kill or a power cut at that
// instant would. The program never installs it.
//
// The model is ext4's with data=ordered, as this program relies on it:
// - a kill (SIGKILL) loses nothing already written: every other process
//   reads what the killed one wrote last;
// - a file's content is on disk once the file is flushed (Sincroniza). After
//   a cut, each file changed since its last flush comes back either as it
//   was flushed or as it was last written, in every combination across the
//   files; a file never flushed comes back empty or as written;
// - a name (a create, a rename over another, a removal) is on disk once its
//   folder is flushed (SincronizaPasta). After a cut, each name changed since
//   then comes back either as it was at that flush or as it is, in every
//   combination with the others and with the contents above;
// - the database is not in the folder: a commit that returned is on disk
//   (forced writes on), and an uncommitted one is undone, whatever stops.
// A cut is laid out by rewriting the folder's files as the chosen
// combination, then the process is killed.
//
// It can also stand for a disk with a given number of free bytes: a write,
// or a reservation, that does not fit fails with ENOSPC and changes nothing;
// a removal or a truncation gives its bytes back.
class TCorteEnergia final : public TObservadorArquivos {
  public:
    enum class TParada { Nenhuma, Morte, Corte };
    struct TPonto {
        int Chamada = 0;  // counted from 1
        bool Antes = true;
        TParada Parada = TParada::Nenhuma;
        int Combinacao = 0;  // which of the cut's layouts (Cortes() order)
    };
    // One counted call.
    struct TRegistro {
        int Numero = 0;
        TOperacaoArquivo Operacao = TOperacaoArquivo::Escreve;
        QString Nome;          // the file's name in the folder
        QString Destino;       // Renomeia: the name it takes
        QByteArray Inicio;     // Escreve: the first bytes (512 at most)
        int Resultado = 0;     // errno once done
        int CortesAntes = 0;   // distinct layouts of a cut just before it (ContaCortes)
        int CortesDepois = 0;  // ... and just after it
    };
    // The folder's files by name, with their content.
    using TDisposicao = std::map<QString, QByteArray>;

    // Watches the files directly in `pasta`; what is there now is on disk.
    explicit TCorteEnergia(const QString& pasta);
    Q_DISABLE_COPY_MOVE(TCorteEnergia)

    void Arma(const TPonto& ponto) { m_ponto = ponto; }
    // Counts the layouts of a cut before and after every call (slow).
    void ContaCortes(bool conta) { m_contaCortes = conta; }
    // A disk with `bytes` free from now on; empty: the real disk.
    void DefineEspacoLivre(std::optional<qint64> bytes) { m_espaco = bytes; }
    std::optional<qint64> EspacoSimulado() const { return m_espaco; }

    // Told of every counted call before it runs, before any stop: a test
    // acts on the disk there.
    std::function<void(const TRegistro&)> AoChamar;
    // Told right before the process is killed, the folder laid out: the
    // call, whether before it, and how many layouts the cut had.
    std::function<void(const TRegistro&, bool antes, int cortes)> AoParar;

    const std::vector<TRegistro>& Chamadas() const { return m_chamadas; }
    // Every distinct layout a cut now could leave, in a fixed order.
    std::vector<TDisposicao> Cortes() const;

    int Antes(const TChamadaArquivo& chamada) override;
    void Depois(const TChamadaArquivo& chamada) override;
    std::optional<qint64> EspacoLivre(const QString& pasta) override;

  private:
    // An inode as this seam knows it: its number, and how many times that
    // number has been given to a new file (the system reuses numbers).
    using TId = std::pair<quint64, int>;

    bool NaPasta(const QString& caminho) const;
    std::optional<TId> IdDe(const QString& nome) const;
    std::map<QString, TId> Nomes() const;
    QByteArray Conteudo(const QString& nome) const;
    [[noreturn]] void Para(const TRegistro& registro, bool antes);
    void Dispoe(const TDisposicao& disposicao) const;

    QString m_pasta;
    TPonto m_ponto;
    bool m_contaCortes = false;
    std::optional<qint64> m_espaco;
    std::vector<TRegistro> m_chamadas;
    std::map<quint64, int> m_geracao;
    // The names as the folder's last flush left them, and each file's
    // content as its last flush left it (none: never flushed, empty).
    std::map<QString, TId> m_nomesNoDisco;
    std::map<TId, QByteArray> m_conteudoNoDisco;
    // What a file held when it lost its last name.
    std::map<TId, QByteArray> m_semNome;
    // The file a removal or a rename is about to take away, and its size.
    std::optional<TId> m_perdendoNome;
    qint64 m_tamanhoAntes = 0;
};
