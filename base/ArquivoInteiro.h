#pragma once

#include <QByteArray>
#include <QString>

// How a file written whole meets what is already at its name.
enum class TSubstituicao {
    Substitui,  // the new content takes the name over in one step
    NuncaSubstitui,  // an existing file (or link) at the name is an error
};

// Writes `conteudo` as the whole of the file `destino`: first into a file of
// a random name beside it, created exclusively and never through a link,
// then renamed to `destino`. A crash leaves the old file or the new one,
// never half of one, and a link planted in the folder (the program's folder
// is group-writable) is never followed. `sincroniza` flushes the data to disk
// before the rename. Raises EErro "Erro ao gravar o arquivo <destino>: ...".
void GravaArquivoInteiro(const QString& destino, const QByteArray& conteudo,
                         TSubstituicao substituicao, bool sincroniza);

// `destino` when nothing is there yet, else the first free name with " (2)",
// " (3)", ... before its extension. Only a hint: GravaArquivoInteiro with
// NuncaSubstitui is what really keeps an existing file.
QString NomeLivre(const QString& destino);
