#pragma once

#include <QDateTime>
#include <vector>

#include "conferencia/CadeiaBico.h"
#include "conferencia/LivroEncerrantes.h"

// Where a changeover cuts a nozzle's chain: the part before ends before
// `Antes`, the part after starts at `Depois`. A reading there closes the one
// and opens the other.
struct TCorte {
    int Antes = 0;
    int Depois = 0;
    int Leitura = -1;   // its index in the chain
    QDateTime Momento;  // the changeover
};

// The part of the chain that makes one row: a shift, or the time between
// the end of one and the start of the next.
struct TTrecho {
    int Turno = 0;
    bool EntreTurnos = false;
    TCorte De;
    TCorte Ate;
    // The open shift, last of the book: a reading now closes it where no
    // reading does.
    bool Aberto = false;
};

// The row: its two ends, every gap judged on the way, the fuelings stored
// twice and those without totalizer that found no gap, and what the row
// can be said to be.
TLinhaConferencia ContaTrecho(const TBicoLivro& bico, const TCadeiaBico& cadeia,
                              const TTrecho& trecho);
