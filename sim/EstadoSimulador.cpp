/*
 * Implements TEstado's operations and the shared formatting helpers. Fuelings enter the queue only
 * through Enfileira, which numbers them and advances the nozzle's totalizer. Gera builds a
 * pseudo-random fueling from the seed and passes it to Enfileira; the automatic, continuous and
 * batch feeds each choose nozzles round-robin and call Gera. The text helpers produce the same
 * output whatever the locale.
 */
#include "sim/EstadoSimulador.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace sim {

// The four codes of a channel (c, c + 64, c + 128, c + 192) share one position.
int PosicaoStatus(int codigo) {
    // Channels repeat every 64 codes from code 4: 4 gives 1, 51 gives 48, 52 gives 0, and 68 gives
    // 1 again.
    if (codigo < 4)
        return 0;
    const int p = (codigo - 4) % 64 + 1;
    return p <= 48 ? p : 0;
}

std::array<unsigned char, 48> TEstado::StatusReportado() const {
    auto status = Status;
    // A blocked code that maps to no position is skipped; Status itself stays untouched, so
    // unblocking restores the stored byte.
    for (int codigo : Bloqueados) {
        const int p = PosicaoStatus(codigo);
        if (p > 0)
            status[std::size_t(p - 1)] = 5;
    }
    return status;
}

int TEstado::NovoRegistro() {
    const int r = ProximoRegistro;
    // Register numbers wrap: after 9999 the next one handed out is 1.
    ProximoRegistro = r >= UltimoRegistro ? PrimeiroRegistro : r + 1;
    return r;
}

void TEstado::MudaPreco(int codigo, double preco) {
    const auto regra = PrecosBomba.find(codigo);
    if (regra == PrecosBomba.end()) {
        Precos[codigo] = preco;
        return;
    }
    if (regra->second.Recusa)
        return;
    // With Casas 2, a price of 5.899 becomes round(589.9) / 100 = 5.90.
    const double escala = std::pow(10.0, regra->second.Casas);
    Precos[codigo] = std::round(preco * escala) / escala;
}

int TEstado::DemoraDe(const char* nome) const {
    // An exact name takes priority over the "*" entry, and with neither the call answers at once.
    auto it = Demoras.find(QByteArray(nome));
    if (it == Demoras.end())
        it = Demoras.find(QByteArrayLiteral("*"));
    return it != Demoras.end() ? it->second : 0;
}

TPendente& TEstado::Enfileira(TPendente a, std::optional<int> registro) {
    if (registro) {
        a.Registro = *registro;
        // A given register also moves the counter: 57 makes the next 58, while 9999 or anything
        // below 1 makes it 1.
        ProximoRegistro = *registro >= UltimoRegistro || *registro < PrimeiroRegistro
                              ? PrimeiroRegistro
                              : *registro + 1;
    } else {
        a.Registro = NovoRegistro();
    }
    // A nozzle not yet in the map starts at 0; the fueling records the total including its own
    // litres.
    double& total = Encerrantes[a.Codigo];
    total += a.Litros;
    a.Encerrante = total;
    Fila.append(std::move(a));
    return Fila.last();
}

TPendente& TEstado::Gera(int codigo, std::int64_t momentoMs) {
    // A linear congruential step; the seed is saved with the state, so the sequence continues
    // across restarts.
    Semente = Semente * 1103515245u + 12345u;
    TPendente a;
    a.Codigo = codigo;
    a.Litros = 5.0 + double((Semente >> 8) % 4000) / 100.0;  // 5.00 to 44.99
    const auto preco = Precos.find(codigo);
    const double pu = preco != Precos.end() ? preco->second : 5.899;
    // Ten-thousandths: 5.899 gives 58990. Valor is rounded to cents first, so 10 litres at 5.899
    // gives 5899 * 100 = 589900.
    a.Preco = std::llround(pu * 10000.0);
    a.Valor = std::llround(a.Litros * pu * 100.0) * 100;
    const QDateTime momento = QDateTime::fromMSecsSinceEpoch(momentoMs);
    a.Data = momento.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    a.Hora = momento.toString(QStringLiteral("HH:mm:ss")).toLatin1();
    return Enfileira(std::move(a), std::nullopt);
}

void TEstado::GeraAutomatico(std::int64_t agoraMs) {
    if (AutoIntervalo <= 0 || AutoBicos.isEmpty())
        return;
    // An interval of 30 seconds waits until 30000 ms have passed since AutoUltimo.
    if (agoraMs - AutoUltimo < std::int64_t(AutoIntervalo) * 1000)
        return;
    AutoUltimo = agoraMs;
    // Taking the index modulo the list size keeps it valid even after the nozzle list has been
    // shortened.
    const int codigo = AutoBicos[AutoProximo % AutoBicos.size()];
    AutoProximo = (AutoProximo + 1) % AutoBicos.size();
    TPendente& novo = Gera(codigo, agoraMs);
    // The tag carries the register number padded to four digits, e.g. register 37 gives AUTO0037.
    novo.Tag = QByteArrayLiteral("AUTO") + QByteArray::number(novo.Registro).rightJustified(4, '0');
}

void TEstado::GeraContinuo() {
    if (ContinuoBicos.isEmpty() || !Fila.isEmpty())
        return;
    const int codigo = ContinuoBicos[ContinuoProximo % ContinuoBicos.size()];
    ContinuoProximo = (ContinuoProximo + 1) % ContinuoBicos.size();
    const std::int64_t momento = ContinuoMomento;
    ContinuoMomento += 60000;
    Gera(codigo, momento);
}

void TEstado::GeraFila(int n, const QList<int>& bicos, std::int64_t agoraMs) {
    if (bicos.isEmpty())
        return;
    // With n = 3 the fuelings are stamped 3, 2 and 1 minutes before agoraMs, in queue order.
    for (int i = 0; i < n; ++i)
        Gera(bicos[i % bicos.size()], agoraMs - std::int64_t(n - i) * 60000);
}

QByteArray CodigoHex(int codigo) {
    // 10 gives "0A"; codes above 255 produce more than two digits.
    return QByteArray::number(codigo, 16).toUpper().rightJustified(2, '0');
}

std::optional<int> LeHex(const QByteArray& texto) {
    bool ok = false;
    const int v = texto.toInt(&ok, 16);
    // Empty text and text with an explicit sign are rejected even when toInt accepts them.
    if (!ok || texto.isEmpty() || texto.startsWith('-') || texto.startsWith('+'))
        return std::nullopt;
    return v;
}

std::optional<int> LeDecimal(const QByteArray& texto) {
    bool ok = false;
    // Surrounding whitespace is ignored and a sign is accepted, so " 12" reads as 12.
    const int v = texto.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QByteArray TextoDinheiro(std::int64_t decimosMilesimos) {
    const bool negativo = decimosMilesimos < 0;
    // Negating in unsigned arithmetic also covers the most negative value; -12345 gives "-1.2345"
    // and 589900 gives "58.9900".
    const std::uint64_t a = negativo ? 0 - static_cast<std::uint64_t>(decimosMilesimos)
                                     : static_cast<std::uint64_t>(decimosMilesimos);
    return (negativo ? QByteArrayLiteral("-") : QByteArray()) + QByteArray::number(a / 10000) +
           '.' + QByteArray::number(a % 10000).rightJustified(4, '0');
}

QByteArray TextoNumero(double valor) {
    // QByteArray::number ignores the locale, so the decimal point is always '.', and the shortest
    // form gives 5.899 as "5.899".
    return QByteArray::number(valor, 'g', QLocale::FloatingPointShortest);
}

}  // namespace sim
