#pragma once

#include <QByteArray>
#include <QString>

#include "base/Arquivo.h"

// Writes `conteudo` as the whole of the file `destino`: first into a file of
// a random name beside it (".<name>.<13 letters>"), created exclusively and
// never through a link, then renamed to `destino`. A crash leaves the old
// file or the new one, never half of one, and a link planted in the folder
// (the program's folder is group-writable) is never followed. `sincroniza`
// makes the new file durable: its content flushed before the rename and its
// folder after it, so a power cut cannot bring the old one back. Raises
// EErroGravacao.
void GravaArquivoInteiro(const QString& destino, const QByteArray& conteudo,
                         TSubstituicao substituicao, bool sincroniza);

// Writes `conteudo` over the file at `destino` where it stands (created
// when missing): for another account's file, which the folder's sticky bit
// lets no one else replace. Not in one step: a reader, or a power cut, may
// meet it half written. Raises EErroGravacao.
void ReescreveNoLugar(const QString& destino, const QByteArray& conteudo);
// Empties the existing file at `caminho` where it stands. Raises
// EErroGravacao.
void EsvaziaNoLugar(const QString& caminho);

// Removes what a crash left of GravaArquivoInteiro's temporaries for
// `destino`; quiet on failure. For start-up, while no other process of the
// program writes that file.
void RemoveTemporarios(const QString& destino);

// `destino` when nothing is there yet, else the first free name with " (2)",
// " (3)", ... before its extension. Only a hint: GravaArquivoInteiro with
// NuncaSubstitui is what really keeps an existing file.
QString NomeLivre(const QString& destino);
