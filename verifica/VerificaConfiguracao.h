#pragma once

#include <optional>

#include "app/ConfiguracaoEstacao.h"

struct TAmbienteVerificacao;
class TVerificacao;

// The settings files as the program reads them: Caminho.ini in the working
// folder (or, without it, the alias in BDE.ini), complete; VarmenoECF.INI
// beside the program readable when present. Returns the database to try,
// when the settings name one.
std::optional<TCaminhoBanco> VerificaConfiguracao(const TAmbienteVerificacao& ambiente,
                                                  TVerificacao& v);
