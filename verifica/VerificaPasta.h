#pragma once

struct TAmbienteVerificacao;
class TVerificacao;

// The program's folder as the package leaves it (root's, the group's,
// 3775), and every file the program writes there usable by any member of
// the group: a regular file, not a link or a folder, of the group and
// writable by it.
void VerificaPasta(const TAmbienteVerificacao& ambiente, TVerificacao& v);
