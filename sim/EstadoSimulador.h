#pragma once

// The simulated concentrator's state: the queue of finished fuelings, the
// totalizers, status bytes, blocks, prices and the automatic feeds. It is
// kept in files of its own folder (SessaoSimulador.h) so that the library
// (inside the program) and the control tool (another process) share it, and
// so that it survives a restart of either.

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace sim {

inline constexpr int PrimeiroRegistro = 1;
inline constexpr int UltimoRegistro = 9999;

// A finished fueling waiting in the concentrator.
struct TPendente {
    int Codigo = 0;  // decimal nozzle code
    // Replaces the two hexadecimal digits in the record (malformed codes).
    std::optional<QByteArray> CodigoBruto;
    double Litros = 0;
    std::int64_t Valor = 0;  // ten-thousandths
    std::int64_t Preco = 0;  // ten-thousandths
    QByteArray Data;         // "dd/mm/yyyy"
    QByteArray Hora;         // "hh:mm:ss" or "hh:mm"
    int Registro = 0;
    double Encerrante = 0;  // nozzle totalizer after this fueling
    QByteArray Tag;
    // Length bytes written as given instead of the text's length; -1 = none.
    int TamCodigo = -1, TamData = -1, TamHora = -1, TamTag = -1;
    // Every byte of the record this value instead of the fields (a library
    // that hands over garbage).
    std::optional<unsigned char> TodosOsBytes;
};

// How one pump takes a new price: it keeps the old one (Recusa), or rounds
// the new one to Casas decimals (Casas >= 0).
struct TPrecoBomba {
    bool Recusa = false;
    int Casas = -1;
};

struct TEstado {
    QList<TPendente> Fila;
    std::map<int, double> Encerrantes;
    // Code a totalizer reading of the nozzle reports instead of the one asked.
    std::map<int, QByteArray> CodigosEncerrante;
    std::array<unsigned char, 48> Status{};
    std::set<int> Bloqueados;
    std::map<int, double> Precos;
    // Pumps that do not take a price as sent; the others take it whole.
    std::map<int, TPrecoBomba> PrecosBomba;
    bool PortaAberta = false;
    int Porta = 0;
    std::int32_t ResultadoInicializa = 1;
    QByteArray RelogioModo;              // argument of the last SetClock
    QString RelogioInstante;             // when it came, ISO 8601
    std::optional<QByteArray> TextoPPL;  // forced answer of RefLePPL
    // A slow line: milliseconds each named entry point takes to answer
    // ("*" for every one).
    std::map<QByteArray, int> Demoras;
    int ProximoRegistro = PrimeiroRegistro;
    int AutoIntervalo = 0;  // seconds; 0 = off
    QList<int> AutoBicos;
    std::int64_t AutoUltimo = 0;  // ms since the epoch
    int AutoProximo = 0;          // index into AutoBicos
    std::uint32_t Semente = 12345;
    // Continuous feed for long runs: every read that finds the queue empty
    // gets a fueling, round-robin over ContinuoBicos, each one minute after
    // the previous one (a clock of its own), so no two share a second.
    QList<int> ContinuoBicos;  // empty = off
    int ContinuoProximo = 0;
    std::int64_t ContinuoMomento = 0;  // ms since the epoch of the next one

    // Status bytes as LeStatus reports them: a blocked nozzle shows 5 at the
    // position of its channel.
    std::array<unsigned char, 48> StatusReportado() const;
    int NovoRegistro();
    // A new price for the nozzle, as its pump takes it.
    void MudaPreco(int codigo, double preco);
    // How long the entry point takes to answer, in milliseconds.
    int DemoraDe(const char* nome) const;
    // Queues a fueling: assigns the register number (unless given), advances
    // the nozzle's totalizer and records it in the fueling.
    TPendente& Enfileira(TPendente abastecimento, std::optional<int> registro);
    // One automatic fueling when its interval has elapsed at `agoraMs`
    // (ms since the epoch).
    void GeraAutomatico(std::int64_t agoraMs);
    // One continuous-feed fueling when the queue is empty.
    void GeraContinuo();
    // `n` fuelings queued at once, round-robin over `bicos`, a minute apart
    // and the last one a minute before `agoraMs`: what a concentrator holds
    // after a weekend with the computer off.
    void GeraFila(int n, const QList<int>& bicos, std::int64_t agoraMs);

  private:
    // A generated fueling on that nozzle at that moment: litres from the
    // seed, the nozzle's price.
    TPendente& Gera(int codigo, std::int64_t momentoMs);
};

// Status position (1..48) of a decimal nozzle code, 0 when it has none.
int PosicaoStatus(int codigo);

// The nozzle code as the record carries it: two upper-case hex digits.
QByteArray CodigoHex(int codigo);
// A nozzle address or code read as hexadecimal / decimal text.
std::optional<int> LeHex(const QByteArray& texto);
std::optional<int> LeDecimal(const QByteArray& texto);

// Money and numbers written the same way everywhere (C locale).
QByteArray TextoDinheiro(std::int64_t decimosMilesimos);
QByteArray TextoNumero(double valor);

}  // namespace sim
