#pragma once

#include <QString>

class TConexao;
class TRegistroLog;

// Every query the program runs on MvAbast fixes or bounds Data: the free-slot
// test, the retry's already-stored test, the continuity read. An index whose
// first column is Data serves them all; without one each of them reads the
// whole table, and storing a fueling slows down as the history grows. The
// station database is the management software's, so the program only says
// what to create.

// The statement the error-log line and the manual recommend.
QString SqlCriaIndiceMvAbast();

// Whether MvAbast has an active index on columns (not an expression) whose
// first column is Data, in either direction; a key or unique constraint's
// index counts. Raises on a database error.
bool TemIndiceMvAbast(TConexao& conexao);

// The error-log line for a MvAbast without such an index.
QString TextoFaltaIndiceMvAbast();

// Writes that line when the index is missing. Never raises: a check that
// cannot be made must not keep the station from starting.
void ConfereIndiceMvAbast(TConexao& conexao, TRegistroLog& log);
