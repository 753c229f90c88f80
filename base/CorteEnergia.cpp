/*
 * Models, for one folder, what a kill or a power cut would leave, fed by the file layer's calls
 * before and after each change. Antes counts each call touching the folder, may stop the process,
 * saves what a removal or rename is about to drop and refuses what exceeds the simulated free
 * space. Depois stores the result and updates the model: generations on creation, flushed content
 * on Sincroniza, flushed names on SincronizaPasta, and the space count. Cortes enumerates the
 * layouts the model allows; Para lays one out through Dispoe and kills the process.
 */
#include "base/CorteEnergia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>

namespace {

QByteArray LeDescritor(int fd) {
    // Opened again for reading: the program's own descriptor may be
    // write-only.
    QFile f(QStringLiteral("/proc/self/fd/%1").arg(fd));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 TamanhoDescritor(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? qint64(info.st_size) : 0;
}

// Enough to enumerate; a cut with more open choices than this is a fault of
// the test that set it up.
constexpr int kEscolhasMaximas = 20;

}  // namespace

TCorteEnergia::TCorteEnergia(const QString& pasta)
    : m_pasta(QDir::cleanPath(QFileInfo(pasta).absoluteFilePath())) {
    // Everything in the folder at construction counts as on disk, names and content alike, with
    // generation 0.
    m_nomesNoDisco = Nomes();
    for (const auto& [nome, id] : m_nomesNoDisco)
        m_conteudoNoDisco[id] = Conteudo(nome);
}

bool TCorteEnergia::NaPasta(const QString& caminho) const {
    // Only files directly in the folder count; a file in a subfolder, or an empty path such as a
    // call with no destination, is left out.
    return !caminho.isEmpty() && QDir::cleanPath(QFileInfo(caminho).absolutePath()) == m_pasta;
}

std::optional<TCorteEnergia::TId> TCorteEnergia::IdDe(const QString& nome) const {
    struct stat info {};
    const QByteArray caminho = QFile::encodeName(QDir(m_pasta).filePath(nome));
    // lstat does not follow a link at the name, and anything but a regular file gets no id.
    if (::lstat(caminho.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto g = m_geracao.find(quint64(info.st_ino));
    return TId{quint64(info.st_ino), g == m_geracao.end() ? 0 : g->second};
}

std::map<QString, TCorteEnergia::TId> TCorteEnergia::Nomes() const {
    std::map<QString, TId> nomes;
    const QStringList lista =
        QDir(m_pasta).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& nome : lista) {
        if (const auto id = IdDe(nome))
            nomes.emplace(nome, *id);
    }
    return nomes;
}

QByteArray TCorteEnergia::Conteudo(const QString& nome) const {
    QFile f(QDir(m_pasta).filePath(nome));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int TCorteEnergia::Antes(const TChamadaArquivo& c) {
    // For SincronizaPasta the path is the folder itself; for other calls either the file or a
    // rename's destination must lie in it.
    const bool pasta = c.Operacao == TOperacaoArquivo::SincronizaPasta
                           ? QDir::cleanPath(c.Caminho) == m_pasta
                           : NaPasta(c.Caminho) || NaPasta(c.Destino);
    if (!pasta)
        return 0;
    TRegistro r;
    r.Numero = int(m_chamadas.size()) + 1;
    r.Operacao = c.Operacao;
    r.Nome = c.Operacao == TOperacaoArquivo::SincronizaPasta ? QStringLiteral(".")
                                                             : QFileInfo(c.Caminho).fileName();
    r.Destino = c.Destino.isEmpty() ? QString() : QFileInfo(c.Destino).fileName();
    r.Inicio = c.Bytes.left(512);
    // Counted before AoChamar and before any stop, so it reflects the folder just before this
    // call.
    if (m_contaCortes)
        r.CortesAntes = int(Cortes().size());
    if (AoChamar)
        AoChamar(r);
    m_chamadas.push_back(r);
    // A stop before the call comes after AoChamar, so whatever a test changed there is part of the
    // laid-out cut.
    if (m_ponto.Parada != TParada::Nenhuma && m_ponto.Chamada == r.Numero && m_ponto.Antes)
        Para(r, true);

    // What the call is about to take away: a file losing its last name keeps
    // its content for a cut that brings the name back.
    m_perdendoNome.reset();
    m_tamanhoAntes = 0;
    const auto perde = [this](const QString& nome) {
        if (const auto id = IdDe(nome)) {
            m_perdendoNome = id;
            m_semNome[*id] = Conteudo(nome);
            m_tamanhoAntes = m_semNome[*id].size();
        }
    };
    switch (c.Operacao) {
        case TOperacaoArquivo::Remove:
            perde(r.Nome);
            break;
        case TOperacaoArquivo::Renomeia:
            // A rename over a different file takes away the file at the destination; when both
            // names hold the same id, or the destination is absent, nothing is lost.
            if (IdDe(r.Destino) != IdDe(r.Nome))
                perde(r.Destino);
            break;
        case TOperacaoArquivo::Trunca:
        case TOperacaoArquivo::Reserva:
            m_tamanhoAntes = TamanhoDescritor(c.Descritor);
            break;
        default:
            break;
    }
    // Example: with 100 bytes free and a file of 40, a Reserva of 150 needs 110 and fails with
    // ENOSPC; a Reserva of 120 needs 80 and passes.
    if (m_espaco) {
        if (c.Operacao == TOperacaoArquivo::Escreve && c.Bytes.size() > *m_espaco)
            return ENOSPC;
        if (c.Operacao == TOperacaoArquivo::Reserva && c.Tamanho - m_tamanhoAntes > *m_espaco)
            return ENOSPC;
    }
    return 0;
}

void TCorteEnergia::Depois(const TChamadaArquivo& c) {
    if (m_chamadas.empty())
        return;
    // The same filter as in Antes, so the last record is the one this call's Antes made.
    const bool pasta = c.Operacao == TOperacaoArquivo::SincronizaPasta
                           ? QDir::cleanPath(c.Caminho) == m_pasta
                           : NaPasta(c.Caminho) || NaPasta(c.Destino);
    if (!pasta)
        return;
    TRegistro& r = m_chamadas.back();
    r.Resultado = c.Resultado;
    // Only a successful call changes the model; a failed one leaves just its errno in the record.
    if (c.Resultado == 0) {
        switch (c.Operacao) {
            case TOperacaoArquivo::Cria: {
                struct stat info {};
                if (::lstat(QFile::encodeName(c.Caminho).constData(), &info) == 0)
                    ++m_geracao[quint64(info.st_ino)];
                break;
            }
            case TOperacaoArquivo::Sincroniza: {
                struct stat info {};
                if (::fstat(c.Descritor, &info) == 0) {
                    const auto g = m_geracao.find(quint64(info.st_ino));
                    const TId id{quint64(info.st_ino), g == m_geracao.end() ? 0 : g->second};
                    m_conteudoNoDisco[id] = LeDescritor(c.Descritor);
                }
                break;
            }
            case TOperacaoArquivo::SincronizaPasta:
                m_nomesNoDisco = Nomes();
                break;
            case TOperacaoArquivo::Escreve:
                if (m_espaco)
                    *m_espaco -= c.Bytes.size();
                break;
            case TOperacaoArquivo::Remove:
            case TOperacaoArquivo::Renomeia:
                if (m_espaco && m_perdendoNome)
                    *m_espaco += m_tamanhoAntes;
                break;
            case TOperacaoArquivo::Trunca:
                // Example: truncating a 100-byte file to 30 gives back 70; growing it gives
                // nothing back.
                if (m_espaco)
                    *m_espaco += std::max<qint64>(0, m_tamanhoAntes - c.Tamanho);
                break;
            case TOperacaoArquivo::Reserva:
                if (m_espaco)
                    *m_espaco -= std::max<qint64>(0, c.Tamanho - m_tamanhoAntes);
                break;
        }
    }
    if (m_contaCortes)
        r.CortesDepois = int(Cortes().size());
    if (m_ponto.Parada != TParada::Nenhuma && m_ponto.Chamada == r.Numero && !m_ponto.Antes)
        Para(r, false);
}

std::optional<qint64> TCorteEnergia::EspacoLivre(const QString& pasta) {
    if (m_espaco && QDir::cleanPath(pasta) == m_pasta)
        return std::max<qint64>(0, *m_espaco);
    return std::nullopt;
}

std::vector<TCorteEnergia::TDisposicao> TCorteEnergia::Cortes() const {
    const std::map<QString, TId> atuais = Nomes();
    // Names that may come back either way, and those that cannot change.
    std::map<QString, TId> fixos;
    std::vector<std::pair<QString, std::pair<std::optional<TId>, std::optional<TId>>>> nomes;
    std::set<QString> todos;
    for (const auto& [nome, id] : m_nomesNoDisco)
        todos.insert(nome);
    for (const auto& [nome, id] : atuais)
        todos.insert(nome);
    for (const QString& nome : todos) {
        const auto d = m_nomesNoDisco.find(nome);
        const auto a = atuais.find(nome);
        const std::optional<TId> noDisco =
            d == m_nomesNoDisco.end() ? std::nullopt : std::optional<TId>(d->second);
        const std::optional<TId> agora =
            a == atuais.end() ? std::nullopt : std::optional<TId>(a->second);
        // Names whose flushed and current ids agree have one outcome; every other name may come
        // back either way.
        if (noDisco == agora)
            fixos.emplace(nome, *agora);
        else
            nomes.push_back({nome, {noDisco, agora}});
    }
    // Each file's content as flushed and as last written.
    std::map<TId, std::pair<QByteArray, QByteArray>> conteudos;
    // Last written content comes from the file's current name, else from what it held when it lost
    // its name, else from its flushed content; a never-flushed file counts as flushed empty.
    // Results are cached per id.
    const auto conteudo = [&](const TId& id) -> const std::pair<QByteArray, QByteArray>& {
        auto it = conteudos.find(id);
        if (it != conteudos.end())
            return it->second;
        const auto d = m_conteudoNoDisco.find(id);
        QByteArray noDisco = d == m_conteudoNoDisco.end() ? QByteArray() : d->second;
        QByteArray ultimo = noDisco;
        bool comNome = false;
        for (const auto& [nome, atual] : atuais) {
            if (atual == id) {
                ultimo = Conteudo(nome);
                comNome = true;
                break;
            }
        }
        if (!comNome) {
            const auto s = m_semNome.find(id);
            if (s != m_semNome.end())
                ultimo = s->second;
        }
        return conteudos.emplace(id, std::make_pair(std::move(noDisco), std::move(ultimo)))
            .first->second;
    };

    if (int(nomes.size()) > kEscolhasMaximas)
        qFatal("corte de energia: %d nomes em aberto", int(nomes.size()));
    std::set<TDisposicao> disposicoes;
    for (quint64 m = 0; m < (quint64{1} << nomes.size()); ++m) {
        std::map<QString, TId> escolha = fixos;
        for (std::size_t i = 0; i < nomes.size(); ++i) {
            const auto& [noDisco, agora] = nomes[i].second;
            // Bit i of m picks the current id (1) or the flushed one (0) for the i-th open name;
            // an absent id leaves the name out. Example: a flushed file renamed from "x" to "y"
            // without a folder flush opens both names, and the four masks give neither, only "x",
            // only "y" or both.
            const std::optional<TId>& id = (m >> i) & 1 ? agora : noDisco;
            if (id)
                escolha.emplace(nomes[i].first, *id);
        }
        // Files vary, not names: a file under two names is listed once, so both names get the same
        // content in each layout.
        std::vector<TId> variam;
        for (const auto& [nome, id] : escolha) {
            const auto& [noDisco, ultimo] = conteudo(id);
            if (noDisco != ultimo && std::find(variam.begin(), variam.end(), id) == variam.end())
                variam.push_back(id);
        }
        if (int(variam.size() + nomes.size()) > kEscolhasMaximas)
            qFatal("corte de energia: %d escolhas em aberto", int(variam.size() + nomes.size()));
        // Bit pos of c picks last written (1) or flushed (0) content for each varying file;
        // combinations giving the same map merge in the set, which also fixes the order.
        for (quint64 c = 0; c < (quint64{1} << variam.size()); ++c) {
            TDisposicao d;
            for (const auto& [nome, id] : escolha) {
                const auto pos = std::find(variam.begin(), variam.end(), id) - variam.begin();
                const auto& [noDisco, ultimo] = conteudo(id);
                const bool escrito = pos < qsizetype(variam.size()) && ((c >> pos) & 1);
                d.emplace(nome, escrito ? ultimo : noDisco);
            }
            disposicoes.insert(std::move(d));
        }
    }
    return {disposicoes.begin(), disposicoes.end()};
}

void TCorteEnergia::Dispoe(const TDisposicao& disposicao) const {
    // Every regular file now in the folder is removed first, so a name absent from the layout
    // stays absent; links and subfolders are left alone.
    for (const auto& [nome, id] : Nomes())
        ::unlink(QFile::encodeName(QDir(m_pasta).filePath(nome)).constData());
    for (const auto& [nome, conteudo] : disposicao) {
        const QByteArray caminho = QFile::encodeName(QDir(m_pasta).filePath(nome));
        // Raw system calls keep the layout's own writes away from the observer; any failure ends
        // the process rather than leave a half-laid folder.
        const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            qFatal("corte de energia: %s não se recria", caminho.constData());
        qsizetype escrito = 0;
        while (escrito < conteudo.size()) {
            const ssize_t n = ::write(fd, conteudo.constData() + escrito,
                                      static_cast<size_t>(conteudo.size() - escrito));
            if (n <= 0)
                qFatal("corte de energia: %s não se grava", caminho.constData());
            escrito += n;
        }
        ::close(fd);
    }
}

void TCorteEnergia::Para(const TRegistro& registro, bool antes) {
    // Nothing after this point is the program's.
    DefineObservadorArquivos(nullptr);
    int cortes = 0;
    // A Morte stop lays out nothing, leaving the folder as last written; an out-of-range
    // Combinacao lays out nothing either, though AoParar still gets the count.
    if (m_ponto.Parada == TParada::Corte) {
        const std::vector<TDisposicao> disposicoes = Cortes();
        cortes = int(disposicoes.size());
        if (m_ponto.Combinacao < cortes)
            Dispoe(disposicoes[std::size_t(m_ponto.Combinacao)]);
    }
    if (AoParar)
        AoParar(registro, antes, cortes);
    ::raise(SIGKILL);
    // Keeps the [[noreturn]] promise should raise ever return.
    std::abort();
}
