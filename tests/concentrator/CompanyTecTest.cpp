// The driver over the simulated library, loaded by name from a program
// directory exactly as the program loads it.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "AmbienteSimulador.h"
#include "FormatSettingsTemporario.h"
#include "base/Erro.h"
#include "base/FormatSettings.h"
#include "concentrator/ClassCompanyTec.h"
#include "concentrator/EnderecoBico.h"

namespace {

// Text the driver raises when the library file is missing or cannot be loaded. The test compares
// it exactly, including the "\r" line break.
const QString MensagemSemBiblioteca = QStringLiteral(
    "Não foi possível carregar a biblioteca COMPANYTEC.DLL !\r"
    "O concentrador pode não funcionar corretamente.");

// Builds the error text an operation raises when the library lacks the entry point it needs, or
// before anything is loaded. nome is the symbol name, not the method name.
QString SemEntrada(const char* nome) {
    return QStringLiteral("A função %1 não foi encontrada na biblioteca do concentrador.")
        .arg(QLatin1String(nome));
}

// Runs f and returns the message of the EErro it throws. If nothing is thrown it returns an empty
// string, so comparing against an expected message also catches a call that should have failed and
// did not. Other exception types pass through.
QString ErroDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const EErro& e) {
        return e.Mensagem();
    }
    return QString();
}

// Format settings that differ from the defaults only in the decimal separator. They are used to
// set how numbers from the library are parsed.
TFormatSettings ComSeparador(QChar separador) {
    TFormatSettings s;
    s.DecimalSeparator = separador;
    return s;
}

// Returns the canonical path of the shared object that contains simbolo, or an empty string if
// dladdr cannot place it. Canonical paths make symlinked and relative directories compare equal.
QString Caminho(const void* simbolo) {
    Dl_info info{};
    if (dladdr(simbolo, &info) == 0 || info.dli_fname == nullptr)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

// Fixture with the simulator running, a driver pointed at the simulator's program directory, and a
// comma as decimal separator for the whole test. Members are built in declaration order, so the
// simulator exists before the driver.
class CompanyTec : public testing::Test {
  protected:
    // Every TEST_F starts with the library already loaded. Tests of the unloaded state use plain
    // TEST and their own TCompanyTec.
    void SetUp() override { Conc.PCarregaDllConcentrador(); }

    TAmbienteSimulador Sim;
    TCompanyTec Conc{TAmbienteSimulador::DiretorioPrograma()};
    // Holds the comma separator until the fixture is destroyed.
    // PrecoAlteradoVoltaPeloPrecoUnitario depends on it to parse "6,7890".
    TFormatSettingsTemporario Formato{ComSeparador(QLatin1Char(','))};
};

// --- loading -----------------------------------------------------------------

TEST_F(CompanyTec, LigaCadaEntradaAoSimboloDeMesmoNome) {
    // Absolute path of the library in the program directory. It must match exactly what the driver
    // opened, or RTLD_NOLOAD returns null.
    const QByteArray caminho = QFile::encodeName(
        QDir(TAmbienteSimulador::DiretorioPrograma()).filePath(TCompanyTec::NomeBiblioteca()));
    // RTLD_NOLOAD only returns a handle if this exact file is already mapped, so a null here means
    // the driver loaded some other copy.
    void* modulo = dlopen(caminho.constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(modulo, nullptr) << "the driver did not load the program directory's copy";
    std::array<void*, companytec::NumeroEntradas> ligadas{};
    // Reads the driver's entry table as NumeroEntradas pointers, in the same order as
    // NomesEntradas, so slot i can be checked against the symbol named NomesEntradas[i].
    std::memcpy(ligadas.data(), &Conc.Entradas(), sizeof ligadas);
    for (std::size_t i = 0; i < companytec::NumeroEntradas; ++i) {
        const char* nome = companytec::NomesEntradas[i];
        EXPECT_NE(ligadas[i], nullptr) << nome;
        // Each slot must hold exactly the address dlsym gives for its own name. A swapped pair of
        // entries would fail here even though both are non-null.
        EXPECT_EQ(ligadas[i], dlsym(modulo, nome)) << nome;
    }
    dlclose(modulo);  // only drops the reference RTLD_NOLOAD took
}

TEST_F(CompanyTec, CarregaDoDiretorioDoPrograma) {
    // Any bound entry identifies the loaded file. LeStatus is used because every library copy in
    // these tests exports it.
    EXPECT_EQ(Caminho(reinterpret_cast<const void*>(Conc.Entradas().LeStatus)),
              QFileInfo(QDir(TAmbienteSimulador::DiretorioPrograma())
                            .filePath(QStringLiteral("libCompanytec.so")))
                  .canonicalFilePath());
}

// Two failure cases: an empty directory, and a directory with a text file under the library's
// name. Both must raise the same message and leave every entry null.
TEST(CarregaBiblioteca, SemBibliotecaDaAMensagemDeFalhaENadaLigado) {
    QTemporaryDir vazio;
    QTemporaryDir invalido;
    QFile lixo(QDir(invalido.path()).filePath(QStringLiteral("libCompanytec.so")));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("isto não é uma biblioteca");
    lixo.close();

    // A fresh driver for each directory, so entries bound in one case cannot carry over into the
    // next.
    for (const QString& dir : {vazio.path(), invalido.path()}) {
        TCompanyTec conc(dir);
        EXPECT_EQ(ErroDe([&] { conc.PCarregaDllConcentrador(); }), MensagemSemBiblioteca)
            << dir.toStdString();
        std::array<void*, companytec::NumeroEntradas> ligadas{};
        std::memcpy(ligadas.data(), &conc.Entradas(), sizeof ligadas);
        for (void* p : ligadas)
            EXPECT_EQ(p, nullptr);
    }
}

// Not in the program's directory: the usual search (here LD_LIBRARY_PATH,
// which the loader reads once at start, hence the child process).
TEST(CarregaBiblioteca, ForaDoDiretorioDoProgramaProcuraPeloNome) {
    // Child branch: runs only in the process started below. The library is absent from its program
    // directory, so the driver has to find it through LD_LIBRARY_PATH.
    if (qEnvironmentVariableIsSet("COMPANYTEC_TESTE_FILHO")) {
        TAmbienteSimulador sim;
        QTemporaryDir vazio;
        TCompanyTec conc(vazio.path());
        conc.PCarregaDllConcentrador();
        // The simulator's status starts as 48 zero bytes, and each zero reads as 'L'. Getting 48
        // 'L's shows the entry really reached the simulated library.
        EXPECT_EQ(conc.GetLeStatus(), QString(48, QLatin1Char('L')));
        // The only call recorded is the LeStatus above. Loading the library by itself calls
        // nothing.
        EXPECT_EQ(sim.Chamadas(), QList<QByteArray>{"LeStatus"});
        EXPECT_EQ(Caminho(reinterpret_cast<const void*>(conc.Entradas().LeStatus)),
                  QFileInfo(qEnvironmentVariable("COMPANYTEC_TESTE_ESPERADO")).canonicalFilePath());
        return;
    }
    // Parent branch: re-runs this same test binary, filtered to this test, with the marker
    // variable set and the library directory on LD_LIBRARY_PATH.
    const QString dirBiblioteca = TAmbienteSimulador::DiretorioPrograma();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COMPANYTEC_TESTE_FILHO"), QStringLiteral("1"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), dirBiblioteca);
    env.insert(QStringLiteral("COMPANYTEC_TESTE_ESPERADO"),
               QDir(dirBiblioteca).filePath(QStringLiteral("libCompanytec.so")));
    QProcess filho;
    filho.setProcessEnvironment(env);
    // /proc/self/exe points at the running test binary, so the child runs the same build as the
    // parent.
    filho.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral(
                    "--gtest_filter=CarregaBiblioteca.ForaDoDiretorioDoProgramaProcuraPeloNome")});
    // Waits at most 60 s. A child that hangs fails the test instead of blocking the run.
    ASSERT_TRUE(filho.waitForFinished(60000));
    const QByteArray saida = filho.readAllStandardOutput() + filho.readAllStandardError();
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    // Checks the "PASSED" line as well as the exit code, because a filter that matches nothing
    // also exits with 0.
    EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
}

// Without PCarregaDllConcentrador every entry is null. Each operation must raise the missing-entry
// message with its own symbol name and reach nothing in the simulator.
TEST(CarregaBiblioteca, AntesDeCarregarCadaOperacaoFalhaSemChamarNada) {
    TAmbienteSimulador sim;
    TCompanyTec conc(TAmbienteSimulador::DiretorioPrograma());
    TLeituraEncerrante destino;
    // The pairs show the entry each operation uses: FLiberaBico uses AutoLibera, PrecoUnitario
    // uses RefLePPL, and both ConsultaEncerrante and LerEncerrante use the ConsultaEncerrante
    // entry.
    const std::vector<std::pair<const char*, std::function<void()>>> casos = {
        {"LeStatus", [&] { conc.GetLeStatus(); }},
        {"LeStStatus", [&] { conc.FGetStStatusBico(); }},
        {"BloqueiaBico", [&] { conc.FBloqueiaBico(QStringLiteral("004")); }},
        {"AutoLibera", [&] { conc.FLiberaBico(QStringLiteral("004")); }},
        {"LeVisualizacao", [&] { conc.GetLeVisualizacao(); }},
        {"LeAbastecimento", [&] { conc.GetLeAbastecimento(); }},
        {"LeAbastecimentoFid", [&] { conc.GetLeAbastecimentoFID(); }},
        {"ConsultaEncerrante", [&] { conc.ConsultaEncerrante(QStringLiteral("004"), destino); }},
        {"ConsultaEncerrante", [&] { conc.LerEncerrante('L', QStringLiteral("004")); }},
        {"RefAltPreco", [&] { conc.AlteraPrecoBico(QStringLiteral("04"), 3, 5.5); }},
        {"InicializaSerial", [&] { conc.InicializaSerial(1); }},
        {"RefLePPL", [&] { conc.PrecoUnitario(QStringLiteral("004")); }},
        {"FechaSerial", [&] { conc.FinalizaSerial(); }},
        {"SetClock", [&] { conc.AcertaDataHora(); }},
    };
    for (const auto& [nome, operacao] : casos)
        EXPECT_EQ(ErroDe(operacao), SemEntrada(nome));
    // The simulator's diary stays empty, so no operation touched the library before raising.
    EXPECT_TRUE(sim.Diario().isEmpty());
}

TEST(CarregaBiblioteca, EntradaAusenteFalhaSoNaSuaOperacao) {
    TAmbienteSimulador sim;
    // A program directory whose library lacks BloqueiaBico but has the other entries, as the next
    // two checks confirm.
    TCompanyTec conc(TAmbienteSimulador::DiretorioPrograma(COMPANYTEC_SEM_BLOQUEIA_LIB));
    conc.PCarregaDllConcentrador();  // loading still succeeds
    EXPECT_EQ(conc.Entradas().BloqueiaBico, nullptr);
    EXPECT_NE(conc.Entradas().AutoLibera, nullptr);

    EXPECT_EQ(ErroDe([&] { conc.FBloqueiaBico(QStringLiteral("004")); }),
              SemEntrada("BloqueiaBico"));
    conc.FLiberaBico(QStringLiteral("004"));
    EXPECT_EQ(conc.GetLeStatus().size(), 48);
    // The failed BloqueiaBico left no trace. Only the calls that went through are recorded, with
    // code "004" sent as address "04".
    EXPECT_EQ(sim.Chamadas(), (QList<QByteArray>{"AutoLibera \"04\"", "LeStatus"}));
}

// --- every operation reaches its entry point ---------------------------------

TEST_F(CompanyTec, CadaOperacaoChamaSuaEntradaComOsArgumentos) {
    TLeituraEncerrante destino;
    // Each pair is the call text the simulator records and the operation that should produce it.
    // Codes are sent as hexadecimal addresses ("196" → "C4"); the mode character is sent as its
    // code (76 for 'L'); RefAltPreco takes the price before the decimals count.
    const std::vector<std::pair<QByteArray, std::function<void()>>> casos = {
        {"LeStatus", [&] { Conc.GetLeStatus(); }},
        {"LeStStatus", [&] { Conc.FGetStStatusBico(); }},
        {"BloqueiaBico \"04\"", [&] { Conc.FBloqueiaBico(QStringLiteral("004")); }},
        {"AutoLibera \"C4\"", [&] { Conc.FLiberaBico(QStringLiteral("196")); }},
        {"LeVisualizacao", [&] { Conc.GetLeVisualizacao(); }},
        {"LeAbastecimento", [&] { Conc.GetLeAbastecimento(); }},
        {"LeAbastecimentoFid", [&] { Conc.GetLeAbastecimentoFID(); }},
        {"ConsultaEncerrante 76 \"004\"",
         [&] { Conc.ConsultaEncerrante(QStringLiteral("004"), destino); }},
        {"ConsultaEncerrante 76 \"068\"", [&] { Conc.LerEncerrante('L', QStringLiteral("068")); }},
        // Text reaches the library in Windows-1252.
        {"ConsultaEncerrante 76 \"\xC7"
         "1\"",
         [&] { Conc.LerEncerrante('L', QStringLiteral("Ç1")); }},
        {"RefAltPreco \"44\" 6.789 3",
         [&] { Conc.AlteraPrecoBico(QStringLiteral("44"), 3, 6.789); }},
        {"InicializaSerial 7", [&] { Conc.InicializaSerial(7); }},
        {"RefLePPL \"004\"", [&] { Conc.PrecoUnitario(QStringLiteral("004")); }},
        {"FechaSerial", [&] { Conc.FinalizaSerial(); }},
        {"SetClock \"AUTO\"", [&] { Conc.AcertaDataHora(); }},
    };
    QList<QByteArray> esperadas;
    for (const auto& [chamada, operacao] : casos) {
        operacao();
        esperadas.append(chamada);
        // Calls pile up in order. Comparing the whole list after each step catches an operation
        // that makes extra or missing calls, and ASSERT stops at the first mismatch.
        ASSERT_EQ(Sim.Chamadas(), esperadas) << chamada.toStdString();
    }
}

// --- status letters ------------------------------------------------------------

TEST_F(CompanyTec, StatusViraLetras) {
    struct Caso {
        const char* nome;
        std::vector<int> bytes;  // positions 1.., the rest padded with `resto`
        int resto;
        QString letras;
    };
    // The values 0 to 6 map to the letters L P F C A B E. Any other value is dropped without
    // leaving a gap, so the result can be shorter than 48. For example {0,5,6,7,1} followed by 9s
    // gives "LBEP", and 48 × 255 gives an empty string.
    const std::vector<Caso> casos = {
        {"48 zeros", {}, 0, QString(48, QLatin1Char('L'))},
        {"um valor desconhecido nao deixa lacuna", {0, 5, 6, 7, 1}, 9, QStringLiteral("LBEP")},
        {"cada valor",
         {0, 1, 2, 3, 4, 5, 6},
         0,
         QStringLiteral("LPFCABE") + QString(41, QLatin1Char('L'))},
        {"nada conhecido", {}, 255, QString()},
        {"ultima posicao", std::vector<int>(47, 7), 6, QStringLiteral("E")},
    };
    for (const Caso& c : casos) {
        QStringList valores;
        for (int b : c.bytes)
            valores << QString::number(b);
        // The simulator's status command takes all 48 positions, so the listed bytes are padded
        // with resto.
        while (valores.size() < 48)
            valores << QString::number(c.resto);
        // Sets the 48 status bytes the simulated LeStatus returns next.
        Sim.Simconc(QStringList{QStringLiteral("status")} + valores);
        EXPECT_EQ(Conc.GetLeStatus(), c.letras) << c.nome;
    }
}

// Positions the command leaves out read as 0. FGetStStatusBico returns the 48 values as digit
// characters ("126" followed by 45 '0's) and fills the remaining 52 characters with NULs, for a
// fixed length of 100.
TEST_F(CompanyTec, StStatusDevolveAs100PosicoesComNulos) {
    Sim.Simconc(
        {QStringLiteral("status"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("6")});
    const QString texto = Conc.FGetStStatusBico();
    ASSERT_EQ(texto.size(), 100);
    EXPECT_EQ(texto.left(48), QStringLiteral("126") + QString(45, QLatin1Char('0')));
    EXPECT_EQ(texto.mid(48), QString(52, QChar(u'\0')));
}

// --- nozzle addresses ------------------------------------------------------------

TEST_F(CompanyTec, CodigoDecimalViraEnderecoHexadecimal) {
    // Decimal codes become uppercase hexadecimal with at least two digits and no upper limit. For
    // example "4" → "04", "256" → "100", "4095" → "FFF".
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"004", "04"}, {"196", "C4"}, {"255", "FF"}, {"256", "100"}, {"068", "44"},
        {"132", "84"}, {"4", "04"},   {"0", "00"},   {"4095", "FFF"}};
    QList<QByteArray> esperadas;
    for (const auto& [codigo, endereco] : casos) {
        EXPECT_EQ(EnderecoBico(QLatin1String(codigo)), QLatin1String(endereco));
        Conc.FBloqueiaBico(QLatin1String(codigo));
        Conc.FLiberaBico(QLatin1String(codigo));
        esperadas << "BloqueiaBico \"" + QByteArray(endereco) + '"'
                  << "AutoLibera \"" + QByteArray(endereco) + '"';
    }
    EXPECT_EQ(Sim.Chamadas(), esperadas);
}

TEST_F(CompanyTec, CodigoQueNaoEInteiroFalhaAntesDeChamarABiblioteca) {
    // Anything that does not parse as an int fails with the same message in both operations,
    // before the library is called. This includes the empty string, the decimal separator, a "0x"
    // prefix, and 99999999999, which is beyond int range.
    for (const char* codigo : {"12a", "", "1,5", "0x10", "abc", "99999999999"}) {
        const QString esperado =
            QStringLiteral("'%1' não é um valor inteiro válido").arg(QLatin1String(codigo));
        EXPECT_EQ(ErroDe([&] { Conc.FBloqueiaBico(QLatin1String(codigo)); }), esperado);
        EXPECT_EQ(ErroDe([&] { Conc.FLiberaBico(QLatin1String(codigo)); }), esperado);
    }
    EXPECT_TRUE(Sim.Chamadas().isEmpty()) << Sim.Chamadas().join('\n').toStdString();
}

// --- serial port -------------------------------------------------------------------

TEST_F(CompanyTec, PortaAbertaSoComByteBaixoDoResultadoNaoNulo) {
    // Only the low byte of the library's result decides whether the port is open. For example 257
    // (0x101) → 1 → open, 256 → 0 → closed, -1 → 0xFF → open, -256 → 0 → closed.
    const std::vector<std::pair<int, bool>> casos = {{1, true},     {256, false}, {0, false},
                                                     {257, true},   {512, false}, {-1, true},
                                                     {-256, false}, {2, true}};
    for (const auto& [resultado, aberta] : casos) {
        Sim.Simconc({QStringLiteral("resultado-serial"), QString::number(resultado)});
        EXPECT_EQ(Conc.InicializaSerial(3), aberta) << resultado;
    }
}

// --- totalizers ------------------------------------------------------------------

TEST_F(CompanyTec, LerEncerranteSubstituiALeituraInteira) {
    Sim.Simconc({QStringLiteral("encerrante"), QStringLiteral("004"), QStringLiteral("1234.5")});

    Conc.LerEncerrante('L', QStringLiteral("004"));
    // Expected area for code "004": a length byte of 3, then the code's characters, then bytes 4
    // to 7 as the simulator leaves them, then the double at offset 8.
    std::array<unsigned char, 16> esperado{3, '0', '0', '4', 0xCC, 0xCC, 0xCC, 0xCC};
    const double valor = 1234.5;
    std::memcpy(esperado.data() + 8, &valor, 8);
    // All 16 bytes are compared, including bytes 4 to 7, so the whole area must come from the
    // library's output.
    EXPECT_EQ(0, std::memcmp(Conc.Encerrante.Bytes, esperado.data(), 16));
    EXPECT_EQ(Conc.Encerrante.Codigo(), "004");
    EXPECT_EQ(Conc.Encerrante.Valor(), 1234.5);

    // Another code with no totalizer: code and value both replaced.
    Conc.LerEncerrante('L', QStringLiteral("005"));
    EXPECT_EQ(Conc.Encerrante.Codigo(), "005");
    // With no totalizer for "005" the value reads as 0.0. The earlier 1234.5 does not carry over.
    EXPECT_EQ(Conc.Encerrante.Valor(), 0.0);

    // The library refuses the mode and leaves its area alone: what lands is the
    // fresh area, not the previous reading.
    Conc.LerEncerrante('L', QStringLiteral("004"));
    Conc.LerEncerrante('X', QStringLiteral("004"));
    const std::array<unsigned char, 16> zeros{};
    EXPECT_EQ(0, std::memcmp(Conc.Encerrante.Bytes, zeros.data(), 16));
    // Mode 'X' is passed through as 88. The library rejects it, but the call is still made.
    EXPECT_EQ(Sim.Chamadas().last(), "ConsultaEncerrante 88 \"004\"");
}

// The fixture's Encerrante starts all zero and must stay that way. ConsultaEncerrante writes only
// into the destination it is given.
TEST_F(CompanyTec, ConsultaEncerranteEnchePrimeiroDestinoSemTocarEncerrante) {
    Sim.Simconc({QStringLiteral("encerrante"), QStringLiteral("068"), QStringLiteral("77.25")});
    TLeituraEncerrante destino;
    Conc.ConsultaEncerrante(QStringLiteral("068"), destino);
    EXPECT_EQ(destino.Codigo(), "068");
    EXPECT_EQ(destino.Valor(), 77.25);
    const std::array<unsigned char, 16> zeros{};
    EXPECT_EQ(0, std::memcmp(Conc.Encerrante.Bytes, zeros.data(), 16));
}

// --- prices --------------------------------------------------------------------------

TEST_F(CompanyTec, PrecoAlteradoVoltaPeloPrecoUnitario) {
    Conc.AlteraPrecoBico(QStringLiteral("44"), 3, 6.789);
    // "44" is the hexadecimal address of code "068", so the price set through the address reads
    // back through the decimal code.
    EXPECT_DOUBLE_EQ(Conc.PrecoUnitario(QStringLiteral("068")), 6.789);
    {
        // The library's text is read with the system's decimal separator.
        TFormatSettingsTemporario ponto(ComSeparador(QLatin1Char('.')));
        // Under '.' the library's "6,7890" fails to parse. The result depends on the current
        // separator, not on the text.
        EXPECT_EQ(ErroDe([&] { Conc.PrecoUnitario(QStringLiteral("068")); }),
                  QStringLiteral("'6,7890' is not a valid floating point value"));
    }
    // Makes the simulated RefLePPL return "abc". A non-numeric reply raises a parse error instead
    // of returning a number.
    Sim.Simconc({QStringLiteral("texto-ppl"), QStringLiteral("abc")});
    EXPECT_EQ(ErroDe([&] { Conc.PrecoUnitario(QStringLiteral("068")); }),
              QStringLiteral("'abc' is not a valid floating point value"));
}

// --- records and visualisation -------------------------------------------------------

TEST_F(CompanyTec, FilaVaziaDaRegistroSemAbastecimento) {
    // When no fueling is pending, both record types come back as all-zero areas (144 and 176
    // bytes) and report nothing present.
    const TAbastecimento a = Conc.GetLeAbastecimento();
    const TAbastecimentoFid f = Conc.GetLeAbastecimentoFID();
    EXPECT_FALSE(a.Presente());
    EXPECT_FALSE(f.Presente());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(a.Bytes), 144), QByteArray(144, '\0'));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.Bytes), 176), QByteArray(176, '\0'));
}

TEST_F(CompanyTec, VisualizacaoDevolveAAreaInteira) {
    const QByteArray v = Conc.GetLeVisualizacao();
    ASSERT_EQ(v.size(), qsizetype(companytec::TamanhoVisualizacao));
    // The area is returned at its full fixed size, starting with the simulator's text for a queue
    // with nothing pending and the port closed.
    EXPECT_TRUE(v.startsWith("PENDENTES=0 PORTA=FECHADA\0")) << v.toStdString();
}

}  // namespace
