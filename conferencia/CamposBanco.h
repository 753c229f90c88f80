#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

#include "conferencia/LivroEncerrantes.h"

class TDataSet;

// How the reconciliation reads the station's rows: the shifts of MvTurno,
// the times people wrote, the station's setting for its counters.

// The shift on the dataset's row; none for one that never opened. A shift
// with neither its closing nor its planned end is left without an end.
std::optional<TTurnoConferencia> TurnoDaLinha(const TDataSet& d, bool aberto);
// Each shift left without an end runs until the next opens; the last until
// `depois` (now, or the next shift outside the list). In order of opening.
void FechaTurnosSemFim(std::vector<TTurnoConferencia>& turnos, const QDateTime& depois);

// A time of day as a person may have written it: "14:02:05", "14:02",
// "9:05", "14.02.05", "140205", "1402"; invalid where it is none.
QTime HoraEscrita(const QString& texto);
// MvAbast.Hora: "hh:mm:ss" as the capture stores it, read digit by digit (a
// month holds a few hundred thousand of them); any other way a person wrote
// it; else the day's start.
QTime HoraAbastecimento(const QString& texto);

// How many integer digits the station's totalizers have: VarmenoECF.INI in
// the program's directory, section POSTO, key DIGITOS_ENCERRANTE, 4 to 9;
// six where it says nothing, or nothing sensible.
int DigitosEncerrante(const QString& diretorioPrograma);
