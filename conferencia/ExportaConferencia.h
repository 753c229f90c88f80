#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class TConferenciaTurno;
class TLivroPeriodo;
struct TTurnoConferencia;

// The reconciliation's files: CSV as the station's books take it
// (Windows-1252, ";" between fields, the system's decimal separator, CR LF)
// and PDF; each written whole under a name of its own, never over another.

// The name with what a file name cannot hold ("/", ":", ...) replaced.
QString NomeSeguro(const QString& nome);
// Writes `conteudo` as a new file `nome` in `pasta` (made when missing), or
// beside it with " (2)", " (3)", ... where the name is taken; returns the
// path written. Raises "Não foi possível criar a pasta ..." or the writer's
// error.
QString GravaExportacao(const QString& pasta, const QString& nome, const QByteArray& conteudo);

// "Conferencia_<shift>_<its day>_<moment>.<extension>"
QString NomeExportacaoTurno(const TTurnoConferencia& turno, const QDateTime& agora,
                            const QString& extensao);
// "LivroEncerrantes_<from>_a_<to>_<moment>.<extension>"
QString NomeExportacaoLivro(const QDate& de, const QDate& ate, const QDateTime& agora,
                            const QString& extensao);

QByteArray CsvTurno(const TConferenciaTurno& conferencia, const QDateTime& conferidoEm);
QByteArray CsvLivro(const TLivroPeriodo& livro, const QDateTime& geradoEm);
QByteArray PdfTurno(const TConferenciaTurno& conferencia, const QDateTime& conferidoEm);
// `andamento`: told as the rows are laid out and drawn (done, of how many);
// false stops it with ECancelado.
QByteArray PdfLivro(const TLivroPeriodo& livro, const QDateTime& geradoEm,
                    const std::function<bool(int, int)>& andamento = {});
