#pragma once

#include <QString>

class TRelogio;

// Where the station check looks. The program's folder holds the program,
// the concentrator library, VarmenoECF.INI and every file the program
// writes; the working folder holds Caminho.ini. `Raiz` prefixes the
// system's own paths (the autostart entry, the units, /etc/passwd), so a
// test can lay out a system of its own.
struct TAmbienteVerificacao {
    QString DiretorioPrograma;
    QString DiretorioTrabalho;
    QString Grupo = QStringLiteral("comunicador-posto");
    QString Raiz = QStringLiteral("/");
    const TRelogio* Relogio = nullptr;
};
