// simconc: feeds and inspects the simulated concentrator from outside the
// program. See sim/README.md for the commands.

#include <QDateTime>
#include <QFile>
#include <QList>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>

#include "capture/registros/BytesRegistro.h"
#include "sim/EstadoSimulador.h"
#include "sim/SessaoSimulador.h"

namespace {

using sim::TEstado;
using sim::TSessao;

// Printed after every usage error and for --help. main sends it to stderr with exit code 2 when no
// command is given.
const char* const Uso =
    "uso: simconc [--dir PASTA] COMANDO [ARGUMENTOS]\n"
    "  abastece BICO LITROS PRECO [--valor V] [--tag T] [--data D] [--hora H]\n"
    "           [--registro N] [--codigo-bruto C] [--tam-codigo N] [--tam-data N]\n"
    "           [--tam-hora N] [--tam-tag N] [--bytes XX]\n"
    "                              --bytes: every byte of the record XX (hex), fields ignored\n"
    "  status V1 [V2 ...]          status bytes from position 1, the rest 0\n"
    "  status-posicao P V          one status byte (P = 1..48)\n"
    "  bloqueios                   blocked nozzles\n"
    "  mostra                      the whole state\n"
    "  auto SEGUNDOS [BICOS]       a fueling every SEGUNDOS on BICOS (e.g. 004,005,068)\n"
    "  auto off\n"
    "  continuo BICOS | continuo off  a fueling at every read of an empty queue\n"
    "  fila N BICOS                N fuelings queued at once, a minute apart, up to now\n"
    "  encerrante BICO LITROS      sets a nozzle's totalizer\n"
    "  codigo-encerrante BICO TEXTO | codigo-encerrante BICO off\n"
    "                              code a reading of BICO reports instead of the asked one\n"
    "  registro N                  next register number\n"
    "  resultado-serial N          what InicializaSerial returns (1, 256, 0 ...)\n"
    "  texto-ppl TEXTO | texto-ppl off\n"
    "  preco BICO PRECO            the price the pump holds (what it sells at)\n"
    "  preco-bomba BICO recusa | preco-bomba BICO arredonda N | preco-bomba BICO off\n"
    "                              the pump keeps its old price, or rounds a new one to\n"
    "                              N decimals\n"
    "  demora MS [CHAMADAS] | demora off\n"
    "                              entry points (e.g. ConsultaEncerrante,RefAltPreco;\n"
    "                              default all) answer MS milliseconds late\n"
    "  pendentes                   number of queued fuelings\n"
    "  diario                      the journal\n"
    "  entregues                   fuelings handed over, one per line\n"
    "  reinicia                    clears state and journal\n";

// Carries a usage error's message. main catches it apart from other exceptions so it can add the
// usage text and return 2 rather than 1.
struct EUso : std::exception {
    explicit EUso(QByteArray m) : mensagem(std::move(m)) {}
    const char* what() const noexcept override { return mensagem.constData(); }
    QByteArray mensagem;
};

double Numero(const QByteArray& texto, const char* oque) {
    bool ok = false;
    const double v = QByteArray(texto).replace(',', '.').toDouble(&ok);
    if (!ok)
        throw EUso(QByteArray(oque) + " inválido: " + texto);
    return v;
}

// Parses base 10 only, so 010 gives 10 and hex text is refused as a usage error.
int Inteiro(const QByteArray& texto, const char* oque) {
    bool ok = false;
    const int v = texto.toInt(&ok, 10);
    if (!ok)
        throw EUso(QByteArray(oque) + " inválido: " + texto);
    return v;
}

// Nozzle codes must fit in one byte, 0..255.
int Bico(const QByteArray& texto) {
    const int c = Inteiro(texto, "bico");
    if (c < 0 || c > 255)
        throw EUso("bico fora de 0..255: " + texto);
    return c;
}

// Three-digit zero-padded form used in every output line, so 4 gives 004 while 255 stays 255.
QByteArray Bico3(int codigo) {
    return QByteArray::number(codigo).rightJustified(3, '0');
}

void Escreve(const QByteArray& texto) {
    std::fwrite(texto.constData(), 1, std::size_t(texto.size()), stdout);
}

// A cursor over the arguments after the command. Proximo consumes one and throws a usage error
// naming the missing item, Resto consumes all that remain, and Vazio tells whether any are left.
class TArgs {
  public:
    explicit TArgs(QList<QByteArray> a) : m_a(std::move(a)) {}
    bool Vazio() const { return m_pos >= m_a.size(); }
    QByteArray Proximo(const char* oque) {
        if (Vazio())
            throw EUso(QByteArray("falta ") + oque);
        return m_a[m_pos++];
    }
    QList<QByteArray> Resto() {
        QList<QByteArray> r = m_a.mid(m_pos);
        m_pos = m_a.size();
        return r;
    }

  private:
    QList<QByteArray> m_a;
    qsizetype m_pos = 0;
};

// Builds one fueling from the command line, queues it, journals it and saves. It prints the
// register number the fueling received.
int Abastece(TSessao& s, TArgs& args) {
    sim::TPendente a;
    a.Codigo = Bico(args.Proximo("BICO"));
    a.Litros = Numero(args.Proximo("LITROS"), "litros");
    const double preco = Numero(args.Proximo("PRECO"), "preço");
    // Prices are stored as integers with four implied decimals, so 5.79 gives 57900. llround keeps
    // 5.7899999 from truncating to 57899.
    a.Preco = std::llround(preco * 10000.0);
    std::optional<double> valor;
    std::optional<int> registro;
    // Date and time default to now in dd/MM/yyyy and HH:mm:ss form. --data and --hora replace them
    // with any text, which is not checked.
    const QDateTime agora = QDateTime::currentDateTime();
    a.Data = agora.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
    a.Hora = agora.toString(QStringLiteral("HH:mm:ss")).toLatin1();
    while (!args.Vazio()) {
        const QByteArray opcao = args.Proximo("opção");
        if (opcao == "--valor") {
            valor = Numero(args.Proximo("--valor"), "valor");
        } else if (opcao == "--tag") {
            // The tag is read in the local encoding and stored as Latin-1.
            a.Tag = QString::fromLocal8Bit(args.Proximo("--tag")).toLatin1();
        } else if (opcao == "--data") {
            a.Data = args.Proximo("--data");
        } else if (opcao == "--hora") {
            a.Hora = args.Proximo("--hora");
        } else if (opcao == "--registro") {
            registro = Inteiro(args.Proximo("--registro"), "registro");
        } else if (opcao == "--codigo-bruto") {
            a.CodigoBruto = args.Proximo("--codigo-bruto");
        } else if (opcao == "--tam-codigo") {
            // Length overrides are cut to one byte, so 256 becomes 0 and -1 becomes 255. They
            // reach the record's length bytes as given, whatever the text's real length.
            a.TamCodigo = Inteiro(args.Proximo("--tam-codigo"), "tamanho") & 0xFF;
        } else if (opcao == "--tam-data") {
            a.TamData = Inteiro(args.Proximo("--tam-data"), "tamanho") & 0xFF;
        } else if (opcao == "--tam-hora") {
            a.TamHora = Inteiro(args.Proximo("--tam-hora"), "tamanho") & 0xFF;
        } else if (opcao == "--tam-tag") {
            a.TamTag = Inteiro(args.Proximo("--tam-tag"), "tamanho") & 0xFF;
        } else if (opcao == "--bytes") {
            // LeHex must yield a value no greater than FF. With --bytes set, PreencheRegistro
            // ignores every other field.
            const std::optional<int> b = sim::LeHex(args.Proximo("--bytes"));
            if (!b || *b > 0xFF)
                throw EUso("--bytes: um byte em hexadecimal (00..FF)");
            a.TodosOsBytes = static_cast<unsigned char>(*b);
        } else {
            throw EUso("opção desconhecida: " + opcao);
        }
    }
    // The pump rounds the amount to cents unless told otherwise.
    a.Valor = valor ? std::llround(*valor * 10000.0) : std::llround(a.Litros * preco * 100.0) * 100;
    // Enfileira may assign the register number when --registro was not given. The journal line and
    // the printed number therefore read from the queued copy it returns, not from the moved-from
    // a.
    const sim::TPendente& novo = s.Estado().Enfileira(std::move(a), registro);
    s.Registra("CONTROLE abastece bico=" + Bico3(novo.Codigo) + " registro=" +
               QByteArray::number(novo.Registro) + " litros=" + sim::TextoNumero(novo.Litros) +
               " valor=" + sim::TextoDinheiro(novo.Valor) +
               " preco=" + sim::TextoDinheiro(novo.Preco));
    s.Salva();
    Escreve(QByteArray::number(novo.Registro) + '\n');
    return 0;
}

// Comma-separated decimal list of all 48 bytes, zeros included.
QByteArray StatusTexto(const std::array<unsigned char, 48>& status) {
    QByteArray r;
    for (unsigned char b : status) {
        if (!r.isEmpty())
            r += ',';
        r += QByteArray::number(b);
    }
    return r;
}

// One line per blocked nozzle, with the status position that nozzle maps to.
void MostraBloqueios(const TEstado& e) {
    for (int c : e.Bloqueados) {
        Escreve(Bico3(c) + " posicao=" + QByteArray::number(sim::PosicaoStatus(c)) + '\n');
    }
}

// Dumps the state as key=value lines. Map-valued settings print one line per nozzle or call name,
// and the blocked and auto nozzle lists print comma-separated. status shows the bytes as set, and
// status_reportado shows what StatusReportado derives from them.
void Mostra(const TEstado& e) {
    QByteArray t;
    t += "pendentes=" + QByteArray::number(e.Fila.size()) + '\n';
    t += "proximo_registro=" + QByteArray::number(e.ProximoRegistro) + '\n';
    t += "porta=" + QByteArray::number(e.Porta) + (e.PortaAberta ? " aberta\n" : " fechada\n");
    t += "resultado_serial=" + QByteArray::number(e.ResultadoInicializa) + '\n';
    t += "relogio=" + e.RelogioModo + ' ' + e.RelogioInstante.toLatin1() + '\n';
    t += "status=" + StatusTexto(e.Status) + '\n';
    t += "status_reportado=" + StatusTexto(e.StatusReportado()) + '\n';
    QByteArray bloqueados;
    for (int c : e.Bloqueados)
        bloqueados += (bloqueados.isEmpty() ? "" : ",") + Bico3(c);
    t += "bloqueados=" + bloqueados + '\n';
    for (const auto& [c, p] : e.Precos)
        t += "preco " + Bico3(c) + '=' + sim::TextoNumero(p) + '\n';
    for (const auto& [c, v] : e.Encerrantes) {
        t += "encerrante " + Bico3(c) + '=' + sim::TextoNumero(v) + '\n';
    }
    for (const auto& [c, texto] : e.CodigosEncerrante)
        t += "codigo_encerrante " + Bico3(c) + '=' + texto + '\n';
    if (e.TextoPPL)
        t += "texto_ppl=" + *e.TextoPPL + '\n';
    for (const auto& [c, regra] : e.PrecosBomba) {
        t += "preco_bomba " + Bico3(c) + '=' +
             (regra.Recusa ? QByteArrayLiteral("recusa")
                           : "arredonda " + QByteArray::number(regra.Casas)) +
             '\n';
    }
    for (const auto& [nome, ms] : e.Demoras)
        t += "demora " + nome + '=' + QByteArray::number(ms) + '\n';
    QByteArray bicos;
    for (int c : e.AutoBicos)
        bicos += (bicos.isEmpty() ? "" : ",") + Bico3(c);
    t += "auto=" + QByteArray::number(e.AutoIntervalo) + ' ' + bicos + '\n';
    Escreve(t);
}

// A journal that cannot be opened yields an empty list. split leaves an empty last element after
// the final newline, and callers skip it because it holds no marker.
QList<QByteArray> LinhasDiario(const TSessao& s) {
    QFile f(s.CaminhoDiario());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().split('\n');
}

// One handed-over fueling per line, decoded from the bytes the journal holds:
// bico;registro;litros;valor;preco;data;hora;encerrante;tag
void Entregues(const TSessao& s) {
    for (const QByteArray& linha : LinhasDiario(s)) {
        if (!linha.contains(" ENTREGUE "))
            continue;
        const qsizetype i = linha.indexOf(" bytes=");
        if (i < 0)
            continue;
        // Everything after " bytes=" (7 characters) to the end of the line is the hex written by
        // LinhaEntregue.
        const QByteArray bytes = QByteArray::fromHex(linha.mid(i + 7));
        std::string cod, data, hora, tag;
        std::int64_t valor = 0, preco = 0;
        double litros = 0, encerrante = 0;
        std::int32_t registro = 0;
        // A generic lambda, instantiated for each layout ComRegistro can pass. valor and preco are
        // read raw from their offsets. Only the Fid layout has a tag, so other records leave tag
        // empty.
        const auto decodifica = [&](const auto& r) {
            cod = r.CodBico();
            data = r.Data();
            hora = r.Hora();
            registro = r.Registro();
            encerrante = r.Encerrante();
            litros = r.TotalLitros();
            valor = registro::Le<std::int64_t>(r.Bytes + r.OfsTotalDinheiro);
            preco = registro::Le<std::int64_t>(r.Bytes + r.OfsPU);
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, TAbastecimentoFid>)
                tag = r.CodFid();
        };
        // The layout is inferred from the byte count, and a line whose length matches no layout is
        // skipped without notice.
        const auto forma = FormaPeloTamanho(bytes);
        if (!forma)
            continue;
        ComRegistro(bytes, *forma, decodifica);
        // The stored nozzle code is parsed as hex. When that fails, the raw text is printed after
        // a question mark.
        const auto hex = sim::LeHex(QByteArray::fromStdString(cod));
        const QByteArray bico = hex ? Bico3(*hex) : "?" + QByteArray::fromStdString(cod);
        Escreve(bico + ';' + QByteArray::number(registro) + ';' + sim::TextoNumero(litros) + ';' +
                sim::TextoDinheiro(valor) + ';' + sim::TextoDinheiro(preco) + ';' +
                QByteArray::fromStdString(data) + ';' + QByteArray::fromStdString(hora) + ';' +
                sim::TextoNumero(encerrante) + ';' + QByteArray::fromStdString(tag) + '\n');
    }
}

// The session opens first, so every command, even a read-only one, holds the folder lock for its
// whole run. Commands that only print or reset return early and skip the journal line and save at
// the end. Setting commands fall through to them.
int Executa(const QString& pasta, const QByteArray& comando, TArgs& args) {
    TSessao s(pasta);
    TEstado& e = s.Estado();
    if (comando == "abastece")
        return Abastece(s, args);
    if (comando == "status") {
        const QList<QByteArray> valores = args.Resto();
        // status replaces all 48 bytes: the given values fill from position 1, the rest become 0,
        // and each value is masked to a byte, so 300 stores 44.
        if (valores.isEmpty() || valores.size() > 48)
            throw EUso("status: de 1 a 48 valores");
        e.Status.fill(0);
        for (qsizetype i = 0; i < valores.size(); ++i) {
            e.Status[std::size_t(i)] =
                static_cast<unsigned char>(Inteiro(valores[i], "status") & 0xFF);
        }
    } else if (comando == "status-posicao") {
        const int p = Inteiro(args.Proximo("P"), "posição");
        if (p < 1 || p > 48)
            throw EUso("posição fora de 1..48");
        // P is 1-based, so P=1 writes Status[0].
        e.Status[std::size_t(p - 1)] =
            static_cast<unsigned char>(Inteiro(args.Proximo("V"), "status") & 0xFF);
    } else if (comando == "bloqueios") {
        MostraBloqueios(e);
        return 0;
    } else if (comando == "mostra") {
        Mostra(e);
        return 0;
    } else if (comando == "auto") {
        // auto off zeroes the interval but keeps the nozzle list. A new interval replaces the
        // list, defaulting to 004 when none is given, and restarts the rotation and timer from
        // now.
        const QByteArray n = args.Proximo("SEGUNDOS");
        if (n == "off") {
            e.AutoIntervalo = 0;
        } else {
            e.AutoIntervalo = Inteiro(n, "segundos");
            if (e.AutoIntervalo <= 0)
                throw EUso("segundos deve ser positivo");
            e.AutoBicos.clear();
            const QByteArray bicos =
                args.Vazio() ? QByteArrayLiteral("004") : args.Proximo("BICOS");
            for (const QByteArray& b : bicos.split(','))
                e.AutoBicos.append(Bico(b));
            e.AutoProximo = 0;
            e.AutoUltimo = QDateTime::currentMSecsSinceEpoch();
        }
    } else if (comando == "continuo") {
        const QByteArray bicos = args.Proximo("BICOS");
        // The list is always cleared first, so continuo off simply leaves it empty.
        e.ContinuoBicos.clear();
        if (bicos != "off") {
            for (const QByteArray& b : bicos.split(','))
                e.ContinuoBicos.append(Bico(b));
            e.ContinuoProximo = 0;
            // Starts a year back, a minute apart: clear of any real fueling.
            e.ContinuoMomento = QDateTime::currentDateTime().addYears(-1).toMSecsSinceEpoch();
        }
    } else if (comando == "fila") {
        const int n = Inteiro(args.Proximo("N"), "quantidade");
        // The count must be 1..100000, and GeraFila receives the current time as its reference.
        if (n < 1 || n > 100000)
            throw EUso("quantidade fora de 1..100000");
        QList<int> codigos;
        for (const QByteArray& b : args.Proximo("BICOS").split(','))
            codigos.append(Bico(b));
        e.GeraFila(n, codigos, QDateTime::currentMSecsSinceEpoch());
    } else if (comando == "encerrante") {
        const int c = Bico(args.Proximo("BICO"));
        e.Encerrantes[c] = Numero(args.Proximo("LITROS"), "litros");
    } else if (comando == "codigo-encerrante") {
        const int c = Bico(args.Proximo("BICO"));
        const QByteArray t = args.Proximo("TEXTO");
        if (t == "off") {
            e.CodigosEncerrante.erase(c);
        } else {
            e.CodigosEncerrante[c] = t;
        }
    } else if (comando == "registro") {
        const int r = Inteiro(args.Proximo("N"), "registro");
        // Only numbers inside sim's register range are accepted.
        if (r < sim::PrimeiroRegistro || r > sim::UltimoRegistro)
            throw EUso("registro fora de 1..9999");
        e.ProximoRegistro = r;
    } else if (comando == "resultado-serial") {
        e.ResultadoInicializa = Inteiro(args.Proximo("N"), "resultado");
    } else if (comando == "texto-ppl") {
        const QByteArray t = args.Proximo("TEXTO");
        if (t == "off") {
            e.TextoPPL.reset();
        } else {
            e.TextoPPL = t;
        }
    } else if (comando == "preco") {
        // The price the pump holds, as the station set it long ago; its
        // automatic fuelings sell at it.
        const int c = Bico(args.Proximo("BICO"));
        const double preco = Numero(args.Proximo("PRECO"), "preco");
        if (preco <= 0)
            throw EUso("preco deve ser maior que zero");
        e.Precos[c] = preco;
    } else if (comando == "preco-bomba") {
        const int c = Bico(args.Proximo("BICO"));
        const QByteArray modo = args.Proximo("recusa|arredonda|off");
        if (modo == "off") {
            e.PrecosBomba.erase(c);
        } else if (modo == "recusa") {
            // Casas is -1 for recusa, since no rounding applies there.
            e.PrecosBomba[c] = sim::TPrecoBomba{true, -1};
        } else if (modo == "arredonda") {
            const int casas = Inteiro(args.Proximo("N"), "casas");
            // At most four decimals, the precision the stored price keeps.
            if (casas < 0 || casas > 4)
                throw EUso("casas fora de 0..4");
            e.PrecosBomba[c] = sim::TPrecoBomba{false, casas};
        } else {
            throw EUso("preco-bomba: recusa, arredonda N ou off");
        }
    } else if (comando == "demora") {
        const QByteArray ms = args.Proximo("MS");
        // Every demora command replaces all delays. Without a name list, the single key * is set,
        // which the usage text describes as all entry points.
        e.Demoras.clear();
        if (ms != "off") {
            const int atraso = Inteiro(ms, "demora");
            if (atraso < 0)
                throw EUso("demora negativa");
            const QByteArray nomes =
                args.Vazio() ? QByteArrayLiteral("*") : args.Proximo("CHAMADAS");
            for (const QByteArray& nome : nomes.split(','))
                e.Demoras[nome] = atraso;
        }
    } else if (comando == "pendentes") {
        Escreve(QByteArray::number(e.Fila.size()) + '\n');
        return 0;
    } else if (comando == "diario") {
        QFile f(s.CaminhoDiario());
        if (f.open(QIODevice::ReadOnly))
            Escreve(f.readAll());
        return 0;
    } else if (comando == "entregues") {
        Entregues(s);
        return 0;
    } else if (comando == "reinicia") {
        s.Reinicia();
        return 0;
    } else {
        throw EUso("comando desconhecido: " + comando);
    }
    // Leftover arguments are rejected only here, after the state was changed in memory. The throw
    // skips Salva, so nothing reaches the disk.
    if (!args.Vazio())
        throw EUso("argumentos a mais");
    // Only the command word is journaled, not its arguments.
    s.Registra("CONTROLE " + comando);
    s.Salva();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QList<QByteArray> lista;
    for (int i = 1; i < argc; ++i)
        lista.append(QByteArray(argv[i]));
    QString pasta;
    // --dir is recognised only as the first argument. An empty PASTA falls back to PastaPadrao.
    if (lista.size() >= 2 && lista[0] == "--dir") {
        pasta = QFile::decodeName(lista[1]);
        lista = lista.mid(2);
    }
    // With no command, usage goes to stderr with exit 2. --help or -h prints it to stdout with
    // exit 0.
    if (lista.isEmpty() || lista[0] == "--help" || lista[0] == "-h") {
        std::fputs(Uso, lista.isEmpty() ? stderr : stdout);
        return lista.isEmpty() ? 2 : 0;
    }
    const QByteArray comando = lista.takeFirst();
    TArgs args(lista);
    // Exit codes are 0 on success, 2 on a usage error and 1 on any other exception, such as a
    // lock, file or state error thrown by the session.
    try {
        return Executa(pasta.isEmpty() ? sim::PastaPadrao() : pasta, comando, args);
    } catch (const EUso& e) {
        std::fprintf(stderr, "simconc: %s\n%s", e.what(), Uso);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "simconc: %s\n", e.what());
        return 1;
    }
}
