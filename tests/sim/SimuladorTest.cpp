// The simulated library fed by its control tool from another process and read
// back through the driver, as the program reads it.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "AmbienteSimulador.h"
#include "FormatSettingsTemporario.h"
#include "base/FormatSettings.h"
#include "concentrator/ClassCompanyTec.h"
#include "sim/EstadoSimulador.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the whole fixed-size Bytes array of any record type into a vector, so records of either
// layout can be compared byte by byte with EXPECT_EQ and printed on failure.
template <typename R>
Bytes BytesDe(const R& r) {
    return Bytes(r.Bytes, r.Bytes + sizeof r.Bytes);
}

// Writes the host's in-memory representation of v at offset ofs, with no bounds check, so ofs +
// sizeof v must lie inside b.
template <typename T>
void Poe(Bytes& b, std::size_t ofs, T v) {
    std::memcpy(b.data() + ofs, &v, sizeof v);
}

// Writes a length-prefixed text: one length byte, then the characters with no terminator. For
// example, "04" at 41 puts 2 at 41 and '0', '4' at 42 and 43.
void PoeTexto(Bytes& b, std::size_t ofs, const char* texto) {
    b[ofs] = static_cast<unsigned char>(std::strlen(texto));
    std::memcpy(b.data() + ofs + 1, texto, std::strlen(texto));
}

// Each test gets a fresh simulator environment and a driver built on the simulator's program
// directory.
class Simulador : public testing::Test {
  protected:
    // The concentrator library is loaded before any test body calls into Conc.
    void SetUp() override { Conc.PCarregaDllConcentrador(); }

    // Runs the control tool's "abastece" command and returns its trimmed output, which the tests
    // compare with the record number given to the fueling, such as "1".
    QByteArray Abastece(const QStringList& args) {
        return Sim.Simconc(QStringList{QStringLiteral("abastece")} + args).trimmed();
    }

    TAmbienteSimulador Sim;
    TCompanyTec Conc{TAmbienteSimulador::DiretorioPrograma()};
};

// A fixed date and time make the record bytes and the delivered list exactly predictable instead
// of following the clock.
const QStringList Padrao = {QStringLiteral("--data"), QStringLiteral("31/01/2025"),
                            QStringLiteral("--hora"), QStringLiteral("10:20:30")};

// Two passes, one per layout: the standard record of 144 bytes and the FID record of 176.
// "reinicia" at the top of each pass clears the state, so the second pass again gets record number
// 1.
TEST_F(Simulador, AbastecimentoDoControleChegaByteAByte) {
    for (const bool fid : {false, true}) {
        SCOPED_TRACE(fid ? "FID" : "padrao");
        Sim.Simconc({QStringLiteral("reinicia")});
        EXPECT_EQ(Abastece(QStringList{QStringLiteral("004"), QStringLiteral("10.5"),
                                       QStringLiteral("5.899"), QStringLiteral("--tag"),
                                       QStringLiteral("ABC123")} +
                           Padrao),
                  "1");

        // The record as laid out, written here from the offsets themselves;
        // every byte no field owns carries the simulator's 0xCC.
        Bytes esperado(fid ? 176 : 144, 0xCC);
        // The first byte is the flag that Presente() reports as true.
        esperado[0] = 1;
        // Money is stored as a 64-bit integer at four decimals.
        Poe<std::int64_t>(esperado, 8, 619400);  // 10.5 x 5.899 = 61.9395 -> 61.94
        Poe<double>(esperado, 16, 10.5);
        // The unit price uses the same four-decimal scale: 5.899 becomes 58990.
        Poe<std::int64_t>(esperado, 24, 58990);
        // Nozzle "004" arrives as the two-character code "04". The code field runs from 41 to 43,
        // the date from 44 to 54 and the time from 55 to 63.
        PoeTexto(esperado, 41, "04");
        PoeTexto(esperado, 44, "31/01/2025");
        PoeTexto(esperado, 55, "10:20:30");
        // The record number and totalizer sit further along in the FID layout, at 140 and 144
        // instead of 120 and 128.
        Poe<std::int32_t>(esperado, fid ? 140 : 120, 1);
        Poe<double>(esperado, fid ? 144 : 128, 10.5);
        // Only the FID layout carries the tag, at 154.
        if (fid)
            PoeTexto(esperado, 154, "ABC123");

        Bytes lido;
        if (fid) {
            const TAbastecimentoFid r = Conc.GetLeAbastecimentoFID();
            lido = BytesDe(r);
            EXPECT_EQ(r.CodFid(), "ABC123");
            EXPECT_EQ(r.Registro(), 1);
            EXPECT_EQ(r.Encerrante(), 10.5);
            EXPECT_EQ(r.Hora(), "10:20:30");
        } else {
            const TAbastecimento r = Conc.GetLeAbastecimento();
            lido = BytesDe(r);
            EXPECT_TRUE(r.Presente());
            EXPECT_DOUBLE_EQ(r.TotalDinheiro(), 61.94);
            EXPECT_EQ(r.TotalLitros(), 10.5);
            EXPECT_DOUBLE_EQ(r.PU(), 5.899);
            EXPECT_EQ(r.CodBico(), "04");
            EXPECT_EQ(r.Data(), "31/01/2025");
            EXPECT_EQ(r.Hora(), "10:20:30");
            EXPECT_EQ(r.Registro(), 1);
            EXPECT_EQ(r.Encerrante(), 10.5);
        }
        // Comparing the whole record also checks every filler byte and every offset that the
        // accessors above do not touch.
        EXPECT_EQ(lido, esperado);

        // The journal holds exactly what was handed over, and it left the queue.
        const QByteArray hex =
            QByteArray(reinterpret_cast<const char*>(lido.data()), qsizetype(lido.size())).toHex();
        // Each delivery adds one journal line with the read function's name, the record number,
        // the nozzle as the control tool was given it, and the hex of the bytes handed over.
        EXPECT_EQ(Sim.Entregas(),
                  QList<QByteArray>{QByteArray(fid ? "LeAbastecimentoFid" : "LeAbastecimento") +
                                    " registro=1 bico=004 bytes=" + hex});
        EXPECT_EQ(Sim.Simconc({QStringLiteral("pendentes")}), "0\n");
        // A read from an empty queue yields a record whose Presente() is false.
        EXPECT_FALSE(Conc.GetLeAbastecimento().Presente());
    }
}

// Record numbers count across all nozzles (1, 2, 3), while totalizers count per nozzle: 004
// reaches 5 and then 5 + 2.25 = 7.25, and 005 stays at 3.
TEST_F(Simulador, FilaEntregaEmOrdemComRegistrosEEncerrantes) {
    Abastece({QStringLiteral("004"), QStringLiteral("5"), QStringLiteral("5")});
    Abastece({QStringLiteral("005"), QStringLiteral("3"), QStringLiteral("5")});
    Abastece({QStringLiteral("004"), QStringLiteral("2.25"), QStringLiteral("5")});
    struct Esperado {
        const char* codigo;
        int registro;
        double encerrante;
    };
    // The queue hands fuelings over in the order they were queued.
    for (const Esperado& e :
         {Esperado{"04", 1, 5}, Esperado{"05", 2, 3}, Esperado{"04", 3, 7.25}}) {
        const TAbastecimento r = Conc.GetLeAbastecimento();
        ASSERT_TRUE(r.Presente());
        EXPECT_EQ(r.CodBico(), e.codigo);
        EXPECT_EQ(r.Registro(), e.registro);
        EXPECT_EQ(r.Encerrante(), e.encerrante);
    }
    EXPECT_FALSE(Conc.GetLeAbastecimento().Presente());
    // Reading the totalizer of 004 directly agrees with the last delivered totalizer.
    Conc.LerEncerrante('L', QStringLiteral("004"));
    EXPECT_EQ(Conc.Encerrante.Valor(), 7.25);
}

// A reading can be made to report another code than the one asked, for one
// nozzle only, until switched off.
TEST_F(Simulador, LeituraComOutroCodigo) {
    // These commands set the totalizers directly, without any fueling.
    Sim.Simconc({QStringLiteral("encerrante"), QStringLiteral("004"), QStringLiteral("1000")});
    Sim.Simconc({QStringLiteral("encerrante"), QStringLiteral("005"), QStringLiteral("50")});
    // The override applies to 004 alone; 005 keeps reporting its own code.
    Sim.Simconc({QStringLiteral("codigo-encerrante"), QStringLiteral("004"), QStringLiteral("4")});
    Conc.LerEncerrante('L', QStringLiteral("004"));
    EXPECT_EQ(Conc.Encerrante.Codigo(), "4");
    EXPECT_EQ(Conc.Encerrante.Valor(), 1000);
    Conc.LerEncerrante('L', QStringLiteral("005"));
    EXPECT_EQ(Conc.Encerrante.Codigo(), "005");
    // Switching the override off restores the requested code. The value read was 1000 throughout,
    // so the override touches only the code.
    Sim.Simconc(
        {QStringLiteral("codigo-encerrante"), QStringLiteral("004"), QStringLiteral("off")});
    Conc.LerEncerrante('L', QStringLiteral("004"));
    EXPECT_EQ(Conc.Encerrante.Codigo(), "004");
    EXPECT_EQ(Conc.Encerrante.Valor(), 1000);
}

// --registro sets this fueling's number, and later ones follow it: 9998, then 9999, then back to 1
// instead of 10000.
TEST_F(Simulador, RegistroVoltaA1DepoisDe9999) {
    EXPECT_EQ(Abastece({QStringLiteral("004"), QStringLiteral("1"), QStringLiteral("5"),
                        QStringLiteral("--registro"), QStringLiteral("9998")}),
              "9998");
    EXPECT_EQ(Abastece({QStringLiteral("004"), QStringLiteral("1"), QStringLiteral("5")}), "9999");
    EXPECT_EQ(Abastece({QStringLiteral("004"), QStringLiteral("1"), QStringLiteral("5")}), "1");
    // The "registro" command sets the next number without queuing a fueling, so the next fueling
    // on 005 gets 9999 and the one after it wraps to 1.
    Sim.Simconc({QStringLiteral("registro"), QStringLiteral("9999")});
    EXPECT_EQ(Abastece({QStringLiteral("005"), QStringLiteral("1"), QStringLiteral("5")}), "9999");
    EXPECT_EQ(Abastece({QStringLiteral("005"), QStringLiteral("1"), QStringLiteral("5")}), "1");
    std::vector<int> lidos;
    // Drains the queue until a read reports absent; the numbers must come out in queued order.
    for (TAbastecimento r = Conc.GetLeAbastecimento(); r.Presente();
         r = Conc.GetLeAbastecimento()) {
        lidos.push_back(r.Registro());
    }
    EXPECT_EQ(lidos, (std::vector<int>{9998, 9999, 1, 9999, 1}));
}

// Control-tool options write deliberately inconsistent fields, and each check shows how the record
// accessors read them.
TEST_F(Simulador, RegistrosMalformadosParaOsTestes) {
    struct Caso {
        const char* nome;
        QStringList args;  // after BICO LITROS PRECO
        bool fid;
        std::function<void(const Bytes&)> confere;
    };
    // These rebuild a record from the bytes so its accessors can be called. They copy sizeof
    // r.Bytes, so b must come from a record of the same type.
    const auto padrao = [](const Bytes& b) {
        TAbastecimento r;
        std::memcpy(r.Bytes, b.data(), sizeof r.Bytes);
        return r;
    };
    const auto comFid = [](const Bytes& b) {
        TAbastecimentoFid r;
        std::memcpy(r.Bytes, b.data(), sizeof r.Bytes);
        return r;
    };
    const std::vector<Caso> casos = {
        {"codigo nao hexadecimal",
         {QStringLiteral("--codigo-bruto"), QStringLiteral("G1")},
         false,
         [&](const Bytes& b) { EXPECT_EQ(padrao(b).CodBico(), "G1"); }},
        {"codigo vazio",
         {QStringLiteral("--codigo-bruto"), QString()},
         false,
         [&](const Bytes& b) {
             EXPECT_EQ(b[41], 0);
             EXPECT_EQ(padrao(b).CodBico(), "");
         }},
        {"tamanho do codigo alem do campo",
         {QStringLiteral("--tam-codigo"), QStringLiteral("9")},
         false,
         [&](const Bytes& b) {
             // The length byte claims 9, but the accessor yields only the two characters the code
             // field holds.
             EXPECT_EQ(b[41], 9);
             EXPECT_EQ(padrao(b).CodBico(), "04");
         }},
        {"tamanho da data 200",
         {QStringLiteral("--tam-data"), QStringLiteral("200")},
         false,
         [&](const Bytes& b) {
             // A date length of 200 still reads back as the ten characters stored.
             EXPECT_EQ(b[44], 200);
             EXPECT_EQ(padrao(b).Data(), "31/01/2025");
         }},
        {"tamanho da hora 255 para no registro",
         {QStringLiteral("--tam-hora"), QStringLiteral("255")},
         false,
         [&](const Bytes& b) {
             // With a time length of 255, reading stops where the record number begins at 120: 8
             // characters from 56 to 63, then 56 filler bytes from 64 to 119.
             EXPECT_EQ(b[55], 255);
             EXPECT_EQ(padrao(b).Hora(), "10:20:30" + std::string(56, '\xCC'));
         }},
        {"tamanho da tag 30",
         {QStringLiteral("--tag"), QStringLiteral("ABCDEFGHIJKLMNOPQRS"),
          QStringLiteral("--tam-tag"), QStringLiteral("30")},
         true,
         [&](const Bytes& b) {
             // A 19-character tag with a length byte of 30 reads back as only its first 16
             // characters.
             EXPECT_EQ(b[154], 30);
             EXPECT_EQ(comFid(b).CodFid(), "ABCDEFGHIJKLMNOP");
         }},
        {"hora sem segundos",
         {QStringLiteral("--hora"), QStringLiteral("10:20")},
         true,
         [&](const Bytes& b) { EXPECT_EQ(comFid(b).Hora(), "10:20"); }},
        {"valor dado",
         {QStringLiteral("--valor"), QStringLiteral("60")},
         false,
         [&](const Bytes& b) { EXPECT_DOUBLE_EQ(padrao(b).TotalDinheiro(), 60.0); }},
    };
    // Each case queues one fueling, and c.fid picks the reader for the layout it was written in.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Abastece(QStringList{QStringLiteral("004"), QStringLiteral("2"), QStringLiteral("5")} +
                 Padrao + c.args);
        const Bytes b =
            c.fid ? BytesDe(Conc.GetLeAbastecimentoFID()) : BytesDe(Conc.GetLeAbastecimento());
        // Stopping on an absent record keeps confere from inspecting an empty one.
        ASSERT_EQ(b[0], 1);
        c.confere(b);
    }

    // Volume and price that round to zero are dispensed as given.
    Abastece({QStringLiteral("004"), QStringLiteral("0.0004"), QStringLiteral("0.00004")});
    // At four decimals the price 0.00004 and the money total both become 0, while the litres stay
    // as a double at 0.0004.
    const TAbastecimento r = Conc.GetLeAbastecimento();
    ASSERT_TRUE(r.Presente());
    EXPECT_EQ(r.TotalLitros(), 0.0004);
    EXPECT_EQ(r.PU(), 0.0);
    EXPECT_EQ(r.TotalDinheiro(), 0.0);
}

// Four fuelings are queued and three read: the second in the FID form because it carries tag F1,
// and the fourth left queued.
TEST_F(Simulador, EntreguesListaOQueFoiEntregue) {
    Abastece(QStringList{QStringLiteral("004"), QStringLiteral("10.5"), QStringLiteral("5.899")} +
             Padrao);
    Abastece(QStringList{QStringLiteral("068"), QStringLiteral("3"), QStringLiteral("4.5"),
                         QStringLiteral("--tag"), QStringLiteral("F1")} +
             Padrao);
    Abastece(QStringList{QStringLiteral("005"), QStringLiteral("1"), QStringLiteral("1"),
                         QStringLiteral("--codigo-bruto"), QStringLiteral("G1")} +
             Padrao);
    Abastece({QStringLiteral("006"), QStringLiteral("1"), QStringLiteral("1")});  // stays queued
    Conc.GetLeAbastecimento();
    Conc.GetLeAbastecimentoFID();
    Conc.GetLeAbastecimento();
    // "entregues" lists each delivered fueling as code, record, litres, money and price at four
    // decimals, date, time, totalizer and tag. A raw code is shown with a "?" prefix, and 13.5 is
    // 3 × 4.5.
    EXPECT_EQ(Sim.Simconc({QStringLiteral("entregues")}),
              "004;1;10.5;61.9400;5.8990;31/01/2025;10:20:30;10.5;\n"
              "068;2;3;13.5000;4.5000;31/01/2025;10:20:30;3;F1\n"
              "?G1;3;1;1.0000;1.0000;31/01/2025;10:20:30;1;\n");
    EXPECT_EQ(Sim.Simconc({QStringLiteral("pendentes")}), "1\n");
}

// Control tools in other processes and the driver at once: the lock keeps
// every update, so no fueling is lost, doubled or numbered twice.
TEST_F(Simulador, ProcessosConcorrentesNaoPerdemNada) {
    // Three shells each run the control tool eight times on their own nozzle against the same
    // state folder, while this thread reads through the driver.
    constexpr int PorProcesso = 8;
    const QStringList bicos = {QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("006")};
    std::vector<std::unique_ptr<QProcess>> processos;
    for (const QString& bico : bicos) {
        auto p = std::make_unique<QProcess>();
        // In sh -c, $0 and $1 take the next two arguments, the tool's path and the state folder.
        // "|| exit 1" turns any failed run into a nonzero exit code, checked below.
        p->start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("for i in $(seq %1); do \"$0\" --dir \"$1\" abastece %2 1 5 "
                                 ">/dev/null || exit 1; done")
                      .arg(PorProcesso)
                      .arg(bico),
                  QStringLiteral(SIMCONC_PATH), Sim.PastaEstado()});
        processos.push_back(std::move(p));
    }
    std::set<int> registros;
    std::map<std::string, std::vector<double>> encerrantes;
    const int total = PorProcesso * int(bicos.size());
    QElapsedTimer relogio;
    relogio.start();
    int lidos = 0;
    // Polls without sleeping until every fueling is read or 60 seconds pass; absent reads simply
    // loop.
    while (lidos < total && relogio.elapsed() < 60000) {
        const TAbastecimento r = Conc.GetLeAbastecimento();
        if (!r.Presente())
            continue;
        ++lidos;
        // A set catches duplicates. Its size must equal the total and its ends must be 1 and 24,
        // so the numbers are exactly 1 to 24.
        registros.insert(r.Registro());
        encerrantes[r.CodBico()].push_back(r.Encerrante());
    }
    // Waits for the processes only after reading, so a nonzero exit shows up as a failure here.
    for (auto& p : processos) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    ASSERT_EQ(lidos, total);
    EXPECT_EQ(registros.size(), std::size_t(total));
    EXPECT_EQ(*registros.begin(), 1);
    EXPECT_EQ(*registros.rbegin(), total);
    // Each nozzle's fuelings, 1 litre each, in order: the totalizer lost no step.
    for (const auto& [codigo, valores] : encerrantes) {
        // Each fueling is 1 litre, so the k-th delivery from a nozzle must show totalizer k, from
        // 1 up to 8.
        std::vector<double> esperado;
        for (int i = 1; i <= PorProcesso; ++i)
            esperado.push_back(i);
        EXPECT_EQ(valores, esperado) << codigo;
    }
    // The journal holds one line per delivered record.
    EXPECT_EQ(Sim.Entregas().size(), total);
}

// The interval itself, on a clock the test sets: one fueling when the
// interval has passed since the last, none a millisecond before, nozzles in
// turn.
TEST(SimuladorAutomatico, UmAbastecimentoACadaIntervaloNosBicosEmRodizio) {
    // Drives the state object directly, passing the time in milliseconds instead of using the
    // clock.
    sim::TEstado e;
    e.AutoIntervalo = 2;
    e.AutoBicos = {68, 4};
    const std::int64_t inicio = 1735725600000;  // 01/01/2025 10:00:00 UTC
    // Counting starts from AutoUltimo, the time of the last generated fueling.
    e.AutoUltimo = inicio;
    struct Passo {
        std::int64_t ms;  // since the start
        int fila;         // queue length after it
    };
    // With interval 2, nothing appears at 1999 ms and the first fueling at 2000. 3999 stays at
    // one, because the last fueling is now at 2000. The second comes at 4000, and 4001 adds none,
    // since the next is due at 6000.
    const Passo passos[] = {{0, 0}, {1999, 0}, {2000, 1}, {3999, 1}, {4000, 2}, {4001, 2}};
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.ms);
        e.GeraAutomatico(inicio + p.ms);
        EXPECT_EQ(e.Fila.size(), p.fila);
    }
    ASSERT_EQ(e.Fila.size(), 2);
    // Nozzles are taken in AutoBicos order, 68 and then 4.
    EXPECT_EQ(e.Fila[0].Codigo, 68);
    EXPECT_EQ(e.Fila[1].Codigo, 4);
    EXPECT_EQ(e.Fila[0].Tag, QByteArray("AUTO0001"));
    EXPECT_EQ(e.Fila[1].Registro, 2);
    // The time stamp comes from the time passed in, formatted in local time.
    EXPECT_EQ(e.Fila[1].Hora,
              QDateTime::fromMSecsSinceEpoch(inicio + 4000).toString(u"HH:mm:ss").toLatin1());
    EXPECT_GT(e.Fila[0].Litros, 0.0);
}

// Through the library: once the interval has passed, the next read hands
// the automatic fueling over in the FID form. Waits for it, no fixed sleep.
TEST_F(Simulador, AbastecimentosAutomaticosChegamPelaBiblioteca) {
    // Sets an interval of 1 and nozzles 068 and 004 through the control tool.
    Sim.Simconc({QStringLiteral("auto"), QStringLiteral("1"), QStringLiteral("068,004")});
    TAbastecimentoFid r;
    // Polls for up to 10 seconds, pausing 50 ms between reads.
    QDeadlineTimer prazo(10000);
    while (!prazo.hasExpired()) {
        r = Conc.GetLeAbastecimentoFID();
        if (r.Presente())
            break;
        QThread::msleep(50);
    }
    ASSERT_TRUE(r.Presente());
    EXPECT_EQ(r.CodBico(), "44");
    EXPECT_GT(r.TotalLitros(), 0.0);
    EXPECT_EQ(r.CodFid(), "AUTO0001");
    // Switches automatic generation off again.
    Sim.Simconc({QStringLiteral("auto"), QStringLiteral("off")});
}

TEST_F(Simulador, OperacoesMudamOEstadoSimulado) {
    // Keeps default format settings in force for the scope of this test.
    TFormatSettingsTemporario formato{TFormatSettings{}};
    Conc.FBloqueiaBico(QStringLiteral("068"));  // channel of 004: position 1
    Conc.FBloqueiaBico(QStringLiteral("100"));  // position 33
    // GetLeStatus gives one letter per position, so index 0 is position 1 and index 32 is position
    // 33.
    QString letras = Conc.GetLeStatus();
    EXPECT_EQ(letras[0], u'B');
    EXPECT_EQ(letras[32], u'B');
    EXPECT_EQ(letras.count(u'B'), 2);
    EXPECT_EQ(Sim.Simconc({QStringLiteral("bloqueios")}), "068 posicao=1\n100 posicao=33\n");
    // Releasing 068 turns position 1 back to 'L', and 100 stays blocked.
    Conc.FLiberaBico(QStringLiteral("068"));
    letras = Conc.GetLeStatus();
    EXPECT_EQ(letras[0], u'L');
    EXPECT_EQ(letras.count(u'B'), 1);

    // Sets what the simulated serial open reports, so InicializaSerial(3) succeeds.
    Sim.Simconc({QStringLiteral("resultado-serial"), QStringLiteral("1")});
    ASSERT_TRUE(Conc.InicializaSerial(3));
    // "mostra" prints the simulated state line by line; port 3 shows as open, then closed.
    EXPECT_TRUE(Sim.Simconc({QStringLiteral("mostra")}).contains("\nporta=3 aberta\n"));
    Conc.FinalizaSerial();
    EXPECT_TRUE(Sim.Simconc({QStringLiteral("mostra")}).contains("\nporta=3 fechada\n"));
    Conc.AcertaDataHora();
    EXPECT_TRUE(Sim.Simconc({QStringLiteral("mostra")}).contains("\nrelogio=AUTO "));
    // A price set through code "44" is recorded under nozzle 068 and read back from it.
    Conc.AlteraPrecoBico(QStringLiteral("44"), 3, 6.789);
    EXPECT_TRUE(Sim.Simconc({QStringLiteral("mostra")}).contains("\npreco 068=6.789\n"));
    EXPECT_DOUBLE_EQ(Conc.PrecoUnitario(QStringLiteral("068")), 6.789);
}

// A pump that keeps its old price or rounds the new one: the library call
// succeeds all the same, and the price read back is what the pump took.
TEST_F(Simulador, BombaQueRecusaOuArredondaOPreco) {
    TFormatSettingsTemporario formato{TFormatSettings{}};
    struct TCaso {
        QStringList Regra;  // after "preco-bomba 004"
        const char* Mostra;
        double Lido;
    };
    // "recusa" keeps the old 5.899; rounding to 2 places gives 6.79, to 0 places gives 7; "off"
    // removes the rule, so 6.789 is taken whole.
    const TCaso casos[] = {
        {{QStringLiteral("recusa")}, "\npreco_bomba 004=recusa\n", 5.899},
        {{QStringLiteral("arredonda"), QStringLiteral("2")},
         "\npreco_bomba 004=arredonda 2\n",
         6.79},
        {{QStringLiteral("arredonda"), QStringLiteral("0")}, "\npreco_bomba 004=arredonda 0\n", 7},
        {{QStringLiteral("off")}, nullptr, 6.789},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Regra.join(u' ').toStdString());
        // Resetting each case keeps one rule from carrying into the next. The first price gives
        // "recusa" an old value to keep.
        Sim.Simconc({QStringLiteral("reinicia")});
        Conc.AlteraPrecoBico(QStringLiteral("04"), 3, 5.899);
        Sim.Simconc(QStringList{QStringLiteral("preco-bomba"), QStringLiteral("004")} + caso.Regra);
        Conc.AlteraPrecoBico(QStringLiteral("04"), 3, 6.789);
        const QByteArray estado = Sim.Simconc({QStringLiteral("mostra")});
        // A null Mostra means no pump rule line may appear at all.
        if (caso.Mostra != nullptr)
            EXPECT_TRUE(estado.contains(caso.Mostra)) << estado.toStdString();
        else
            EXPECT_FALSE(estado.contains("preco_bomba")) << estado.toStdString();
        EXPECT_DOUBLE_EQ(Conc.PrecoUnitario(QStringLiteral("004")), caso.Lido);
        // Another pump takes its price whole.
        Conc.AlteraPrecoBico(QStringLiteral("05"), 3, 6.789);
        EXPECT_DOUBLE_EQ(Conc.PrecoUnitario(QStringLiteral("005")), 6.789);
    }
}

TEST_F(Simulador, ControleRecusaEntradasErradas) {
    // Each input is invalid: nozzle 256, non-numeric litres, a missing price, position 49, an
    // unknown rule, rounding to 5 places and an unknown command.
    for (const QStringList& args :
         {QStringList{QStringLiteral("abastece"), QStringLiteral("256"), QStringLiteral("1"),
                      QStringLiteral("5")},
          QStringList{QStringLiteral("abastece"), QStringLiteral("004"), QStringLiteral("x"),
                      QStringLiteral("5")},
          QStringList{QStringLiteral("abastece"), QStringLiteral("004"), QStringLiteral("1")},
          QStringList{QStringLiteral("status-posicao"), QStringLiteral("49"), QStringLiteral("1")},
          QStringList{QStringLiteral("preco-bomba"), QStringLiteral("004"), QStringLiteral("voa")},
          QStringList{QStringLiteral("preco-bomba"), QStringLiteral("004"),
                      QStringLiteral("arredonda"), QStringLiteral("5")},
          QStringList{QStringLiteral("voa")}}) {
        Sim.Simconc(args, 2);
    }
    // None of the rejected "abastece" calls queued a fueling.
    EXPECT_EQ(Sim.Simconc({QStringLiteral("pendentes")}), "0\n");
}

}  // namespace
