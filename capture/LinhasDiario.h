#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

#include "capture/DiarioAbastecimentos.h"

// The lines of the journal of pending fuelings, read and written (their
// meaning is in DiarioAbastecimentos.h).

// Who reads the journal: the program at start-up, which replays a stored
// fueling ("G") until the file is emptied, or another program (its view of
// what is still out of the database), for which "G" clears the entry.
enum class TLeituraDiario { Programa, Vista };

// The entries still pending in a journal's bytes, in file order.
// `danificada` hears of every line that cannot be read (its number and its
// bytes).
std::vector<TDiarioAbastecimentos::Entrada> InterpretaDiario(
    const QByteArray& conteudo, TLeituraDiario leitura,
    const std::function<void(int, const QByteArray&)>& danificada);

QByteArray LinhaEntrada(const TDiarioAbastecimentos::Entrada& e);
// Its "T" line; empty when nothing happened to it yet.
QByteArray LinhaEstado(const TDiarioAbastecimentos::Entrada& e);
// Its "I" line; empty when it has none.
QByteArray LinhaIncremento(const TDiarioAbastecimentos::Entrada& e);
// "C <n>" or "G <n>".
QByteArray LinhaConclusao(char letra, std::int64_t numero);
// What a start-up writes back for the entries still pending.
QByteArray ConteudoDiario(const std::vector<TDiarioAbastecimentos::Entrada>& pendentes);
