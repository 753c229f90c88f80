#pragma once

// The fuzz input written as a file of the given name in a folder that lives
// as long as the target: the parsers under test read files.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

// The file's path; empty when it could not be written.
inline QString ArquivoDaEntrada(const QString& nome, const std::uint8_t* dados,
                                std::size_t tamanho) {
    static QTemporaryDir pasta;
    const QString caminho = QDir(pasta.path()).filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(dados), static_cast<qint64>(tamanho)) !=
            static_cast<qint64>(tamanho))
        return QString();
    return caminho;
}
