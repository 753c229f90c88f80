#pragma once

#include <atomic>

class TConexao;
class TDialogos;
class TRegistroLog;
class TRelogio;

// Deletes the issued fuelings (Emitido exactly "S") dated thirty days before
// today or earlier, in the connection's automatic commit. Handles its own
// database error: one information box, one error-log line, and it returns
// normally with nothing deleted. A delete cut because the program is asked
// to end (`termino` set) shows no box: its line says it was cut.
void ApagaAbastecimentosAntigos(TConexao& conexao, const TRelogio& relogio, TDialogos& dialogos,
                                TRegistroLog& log, const std::atomic<bool>* termino = nullptr);
