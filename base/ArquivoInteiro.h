#pragma once

#include <QByteArray>
#include <QString>

#include "base/Erro.h"

// How a file written whole meets what is already at its name.
enum class TSubstituicao {
    Substitui,       // the new content takes the name over in one step
    NuncaSubstitui,  // an existing file (or link) at the name is an error
};

// A file that could not be written; Motivo is the system's word for why.
class EErroGravacao final : public EErro {
  public:
    EErroGravacao(const QString& destino, QString motivo)
        : EErro(QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(destino, motivo)),
          m_motivo(std::move(motivo)) {}
    const QString& Motivo() const { return m_motivo; }

  private:
    QString m_motivo;
};

// Writes `conteudo` as the whole of the file `destino`: first into a file of
// a random name beside it, created exclusively and never through a link,
// then renamed to `destino`. A crash leaves the old file or the new one,
// never half of one, and a link planted in the folder (the program's folder
// is group-writable) is never followed. `sincroniza` flushes the data to disk
// before the rename. Raises EErroGravacao.
void GravaArquivoInteiro(const QString& destino, const QByteArray& conteudo,
                         TSubstituicao substituicao, bool sincroniza);

// `destino` when nothing is there yet, else the first free name with " (2)",
// " (3)", ... before its extension. Only a hint: GravaArquivoInteiro with
// NuncaSubstitui is what really keeps an existing file.
QString NomeLivre(const QString& destino);
