/*
 * Writes a file whole through a randomly named temporary beside it, and also rewrites or empties a
 * file in place, sweeps leftover temporaries and finds a free name. GravaArquivoInteiro creates
 * the temporary, fills it, optionally flushes it, closes it, renames it over the destination and
 * optionally flushes the folder. RemoveTemporarios recognises those temporaries by the same prefix
 * and suffix length. Errors are raised again under the destination's name, so a caller never sees
 * the temporary's path.
 */
#include "base/ArquivoInteiro.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace {

// A 64-bit number in base 36 needs at most 13 digits, so padding to this length gives every suffix
// the same size, which RemoveTemporarios checks exactly.
constexpr int kLetrasSufixo = 13;

QString PrefixoTemporario(const QString& nome) {
    return QLatin1Char('.') + nome + QLatin1Char('.');
}

// A new file of a random name in `pasta`. Creating it exclusively never
// opens what is already there, a link included.
TArquivo CriaTemporario(const QString& pasta, const QString& nome) {
    for (int tentativa = 0;; ++tentativa) {
        // Example: a draw of 35 reads "z" in base 36 and is padded to twelve zeros followed by
        // "z"; only digits and lower-case letters appear.
        const QString sufixo = QString::number(QRandomGenerator::global()->generate64(), 36)
                                   .rightJustified(kLetrasSufixo, u'0');
        try {
            return TArquivo::Abre(QDir(pasta).filePath(PrefixoTemporario(nome) + sufixo),
                                  TAbertura::CriaNova);
        } catch (const EErroGravacao& e) {
            // Only a name collision is tried again, for 100 tries in all; any other failure, or
            // the hundredth collision, goes to the caller.
            if (e.Erro() != EEXIST || tentativa >= 99)
                throw;
        }
    }
}

}  // namespace

void GravaArquivoInteiro(const QString& destino, const QByteArray& conteudo,
                         TSubstituicao substituicao, bool sincroniza) {
    const QFileInfo info(destino);
    std::optional<TArquivo> temporario;
    try {
        temporario = CriaTemporario(info.absolutePath(), info.fileName());
    } catch (const EErroGravacao& e) {
        throw EErroGravacao(destino, e.Motivo(), e.Erro());
    }
    const QString caminhoTemporario = temporario->Caminho();
    try {
        temporario->Acrescenta(conteudo);
        // With sincroniza the content is flushed before the rename, so the new name cannot reach
        // disk ahead of its data.
        if (sincroniza)
            temporario->Sincroniza();
        temporario->Fecha();
        RenomeiaArquivo(caminhoTemporario, info.absoluteFilePath(), substituicao);
    } catch (const EErroGravacao& e) {
        // The descriptor is closed before the temporary is removed; a failed removal stays quiet
        // because the first error is the one raised.
        temporario.reset();
        try {
            RemoveArquivo(caminhoTemporario);
        } catch (const EErroGravacao&) {
            // Left for the next start-up to remove.
        }
        throw EErroGravacao(destino, e.Motivo(), e.Erro());
    }
    if (sincroniza) {
        try {
            // Runs only after the rename succeeded, so a failure here still leaves the new content
            // at the destination.
            SincronizaPasta(info.absolutePath());
        } catch (const EErroGravacao& e) {
            throw EErroGravacao(destino, e.Motivo(), e.Erro());
        }
    }
}

void ReescreveNoLugar(const QString& destino, const QByteArray& conteudo) {
    TArquivo arquivo = TArquivo::Abre(destino, TAbertura::EscreveOuCria);
    // Truncating first keeps shorter content from leaving a tail of the old one; between the two
    // steps a reader finds the file empty.
    arquivo.Trunca(0);
    arquivo.Acrescenta(conteudo);
    arquivo.Fecha();
}

void EsvaziaNoLugar(const QString& caminho) {
    TArquivo arquivo = TArquivo::Abre(caminho, TAbertura::Acrescenta);
    arquivo.Trunca(0);
    arquivo.Fecha();
}

void RemoveTemporarios(const QString& destino) {
    const QFileInfo info(destino);
    const QString prefixo = PrefixoTemporario(info.fileName());
    const QStringList nomes =
        QDir(info.absolutePath())
            .entryList({prefixo + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nome : nomes) {
        const QString sufixo = nome.mid(prefixo.size());
        // Only the prefix followed by exactly 13 digits or lower-case letters is removed, the
        // shape CriaTemporario makes; other names with the prefix stay.
        bool letras = sufixo.size() == kLetrasSufixo;
        for (const QChar c : sufixo)
            letras = letras && (c.isDigit() || (c >= u'a' && c <= u'z'));
        if (!letras)
            continue;
        try {
            RemoveArquivo(QDir(info.absolutePath()).filePath(nome));
        } catch (const EErroGravacao&) {
            // Tried again at the next start.
        }
    }
}

QString NomeLivre(const QString& destino) {
    const QFileInfo info(destino);
    // A dangling link is a name taken too.
    if (!info.exists() && !info.isSymLink())
        return destino;
    const QString base = info.completeBaseName();
    // Example: "relatorio.tar.gz" gives candidates "relatorio.tar (2).gz", "relatorio.tar (3).gz"
    // and so on; a name without a suffix gets no dot.
    const QString extensao = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        QString nome =
            info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extensao));
        const QFileInfo candidato(nome);
        if (!candidato.exists() && !candidato.isSymLink())
            return nome;
    }
}
