#pragma once

#include <QString>

class TVerificacao;

// The concentrator library beside the program: there (the program looks
// there first, and a copy elsewhere is not the station's), root's and
// closed to the group (a member must not be able to replace it), loadable,
// with every entry point the driver binds. Without it the program ends at
// start-up (78).
void VerificaBiblioteca(const QString& diretorioPrograma, TVerificacao& v);
