#pragma once

#include "app/ConfiguracaoEstacao.h"

class TVerificacao;

// The station database with the credentials the program uses: reachable
// (one the running program holds in its embedded engine is "in use", not
// "unreachable"), the station set to use the concentrator, the tables and
// columns the program needs, MvAbast's index and forced writes. A refused
// login stops the program's start-up for good (78); an unreachable server
// only makes it wait.
void VerificaBanco(const TCaminhoBanco& caminho, TVerificacao& v);
