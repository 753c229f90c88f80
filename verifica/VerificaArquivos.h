#pragma once

#include <QString>

struct TAmbienteVerificacao;
class TVerificacao;

// What the program's files beside it say, read without touching them: the
// program running (its lock held), fuelings still waiting in the journal,
// kept records waiting for someone, the metrics file's age and the error
// log's last lines.
void VerificaArquivos(const TAmbienteVerificacao& ambiente, TVerificacao& v);

// The process holding an flock on `arquivo` (from /proc/locks), or 0.
long ProcessoComTrava(const QString& arquivo);
