// The program's main window and its four screens in an operator's hands:
// real message boxes, the program's launcher, capture and status publishing,
// the simulated concentrator answering slowly while it hands over fuelings.
//
// OperadorAleatorio drives them with random keys, clicks, accelerators,
// Escape and close boxes. COMUNICADOR_SEMENTE=N runs one more seed,
// COMUNICADOR_ACOES=N sets its number of actions, COMUNICADOR_VERBOSO prints
// every action. A seed that fails prints itself; it then joins the list in
// Sementes().

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "AmbienteSimulador.h"
#include "AplicacaoTeste.h"
#include "BancoTeste.h"
#include "FormatSettingsTemporario.h"
#include "ProgramaEmTeste.h"
#include "SocketSupervisor.h"
#include "app/CicloLeitura.h"
#include "app/LancadorTelas.h"
#include "app/Menu.h"
#include "base/FormatSettings.h"
#include "concentrator/ClassCompanyTec.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "screens/AlteraPreco.h"
#include "screens/TirarEncerrantes.h"
#include "tests/ImpressaoQt.h"

namespace {

struct TSemente {
    quint32 Semente;
    int Acoes;
};

void PrintTo(const TSemente& s, std::ostream* os) {
    *os << s.Semente;
}

// The one CI always runs, then seeds that once found a fault, each with the
// actions it took to find it; COMUNICADOR_SEMENTE adds one, with
// COMUNICADOR_ACOES actions (1500 by default).
std::vector<TSemente> Sementes() {
    std::vector<TSemente> s = {
        {20261213u, 1500},
        // A late click of an accelerator on a price screen closed meanwhile
        // ran OK on it, and its box freed it: ExecutaAcao on a closed screen.
        {200u, 3000},
    };
    bool ok = false;
    const uint extra = qEnvironmentVariable("COMUNICADOR_SEMENTE").toUInt(&ok);
    const int acoes = qEnvironmentVariableIntValue("COMUNICADOR_ACOES");
    if (ok &&
        std::none_of(s.begin(), s.end(), [&](const TSemente& t) { return t.Semente == extra; }))
        s.push_back({extra, acoes > 0 ? acoes : 1500});
    return s;
}

class OperadorAleatorio : public ::testing::TestWithParam<TSemente> {};

TEST_P(OperadorAleatorio, ProgramaSobreviveENadaSePerde) {
    const quint32 semente = GetParam().Semente;
    const int acoes = GetParam().Acoes;
    std::printf("semente %u, %d ações (COMUNICADOR_SEMENTE=%u COMUNICADOR_ACOES=%d repete)\n",
                semente, acoes, semente, acoes);
    std::fflush(stdout);
    TProgramaEmTeste p;
    // A slow line, and a fueling every second on the three nozzles.
    p.Sim.Simconc({QStringLiteral("demora"), QStringLiteral("40")});
    p.Sim.Simconc({QStringLiteral("auto"), QStringLiteral("1"), QStringLiteral("004,005,068")});
    TMenuPrin& janela = p.Inicia();
    ASSERT_TRUE(janela.isVisible());

    TOperadorAleatorio operador(p, semente, acoes);
    ASSERT_TRUE(operador.Roda(20 * 60 * 1000)) << "semente " << semente;
    EXPECT_EQ(operador.Feitas(), acoes);

    // What the concentrator still holds is stored by the cycle.
    p.Sim.Simconc({QStringLiteral("auto"), QStringLiteral("off")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.Drenado(); }, 60000)) << "semente " << semente;
    // And a cycle has read the concentrator again since, and ended.
    TComunicador& c = p.Instancia->Comunicador();
    const auto leitura = c.Monitor().Metricas().UltimaLeitura;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return c.Monitor().Metricas().UltimaLeitura != leitura && !c.Ciclo().CicloEmAndamento();
        },
        10000));
    operador.ConfereFim();
    std::printf(
        "%s; abastecimentos gravados %s; linhas de encerrantes %s\n", qPrintable(operador.Resumo()),
        qPrintable(ValorSql(p.Banco, QStringLiteral("SELECT COUNT(*) FROM MvAbast"))),
        qPrintable(ValorSql(p.Banco, QStringLiteral("SELECT COUNT(*) FROM MvEncerrantes"))));
    EXPECT_TRUE(operador.Falhas.isEmpty()) << "semente " << semente << ":\n"
                                           << operador.Falhas.join(u'\n').toStdString();
    EXPECT_TRUE(p.Desacordos().isEmpty()) << "semente " << semente << ":\n"
                                          << p.Desacordos().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sementes, OperadorAleatorio, ::testing::ValuesIn(Sementes()),
                         [](const auto& s) { return "Semente" + std::to_string(s.param.Semente); });

// The tray's "Sair" in the middle of a reading pass: the pass ends, the
// screen closes, then the window closes the port and the program ends.
TEST(OperadorSair, SairNoMeioDaLeituraEsperaAPassagem) {
    TProgramaEmTeste p;
    p.Sim.Simconc(
        {QStringLiteral("demora"), QStringLiteral("300"), QStringLiteral("ConsultaEncerrante")});
    TMenuPrin& janela = p.Inicia();
    const QPointer<TFTirarEncerrantes>& FTirarEncerrantes = p.Telas().FTirarEncerrantes;
    QPointer<TFTirarEncerrantes> tela;
    bool leu = false;
    // A screen nobody closes would keep the test waiting for ever.
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        ADD_FAILURE() << "a tela não fechou";
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guarda.start(20000);
    QTimer::singleShot(0, [&] {
        tela = FTirarEncerrantes;
        ASSERT_FALSE(tela.isNull());
        tela->BtMarcar->click();
        QTimer::singleShot(150, [&] { janela.Sair1Click(); });
        tela->BtEncerrantes->click();
        leu = true;
    });
    janela.SpEncerrantes->click();
    EXPECT_TRUE(leu);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(janela.FimPedido());
    QList<QByteArray> ordem;
    for (const QByteArray& c : p.Sim.Chamadas())
        if (c.startsWith("ConsultaEncerrante") || c.startsWith("FechaSerial"))
            ordem << c.left(c.indexOf(' ') < 0 ? c.size() : c.indexOf(' '));
    EXPECT_EQ(ordem,
              (QList<QByteArray>{"ConsultaEncerrante", "ConsultaEncerrante", "ConsultaEncerrante",
                                 "ConsultaEncerrante", "FechaSerial"}));
}

// "Sair" while the concentrator still holds a backlog (the cycle restarts
// at once): the port is closed last, and nothing reads it afterwards while
// the event loop winds down.
TEST(OperadorSair, SairComFilaNadaLeDepoisDeFecharAPorta) {
    TProgramaEmTeste p;
    for (const char* bico : {"004", "005", "068", "004", "005"})
        p.Sim.Simconc({QStringLiteral("abastece"), QString::fromLatin1(bico), QStringLiteral("10"),
                       QStringLiteral("5.899")});
    TMenuPrin& janela = p.Inicia();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.Sim.Entregas().isEmpty(); }, 20000));
    janela.Sair1Click();
    EXPECT_TRUE(janela.FimPedido());
    // Longer than a cycle's interval: a timer left running, the backlog's
    // or the second's, would fire here.
    QTest::qWait(2 * TCicloLeitura::IntervaloMs);
    const QList<QByteArray> chamadas = p.Sim.Chamadas();
    ASSERT_FALSE(chamadas.isEmpty());
    EXPECT_EQ(chamadas.last(), QByteArray("FechaSerial")) << chamadas.join('\n').toStdString();
}

}  // namespace

// A toolbar click that the cycle's own event step lets through opens its
// screen once the cycle has ended: the screen's loop then runs the cycles,
// which go on storing fuelings and keeping the service manager's watchdog
// fed for as long as the operator keeps the screen open.
TEST(OperadorCiclo, TelaAbertaDentroDeUmCicloNaoSeguraOCicloNemOWatchdog) {
    TSocketSupervisor supervisor(false);
    TProgramaEmTeste p;
    // A keep-alive is due every two seconds; a cycle every second sends one.
    constexpr int kWatchdogMs = 2000;
    p.Supervisor = TSupervisor::TAmbiente{
        .Socket = supervisor.Endereco, .WatchdogUs = qint64{kWatchdogMs} * 1000, .RelogioMs = {}};
    TMenuPrin& janela = p.Inicia();
    QPointer<TFAlteraPreco>& FAlteraPreco = p.Telas().FAlteraPreco;
    ASSERT_FALSE(supervisor.Espera("READY=1", 5000).isEmpty());
    p.Sim.Simconc({QStringLiteral("auto"), QStringLiteral("1"), QStringLiteral("004,005")});

    // Clicks "Alterar Preços" from inside the cycle's event step.
    bool clicouNoCiclo = false;
    QTimer sonda;
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        if (clicouNoCiclo || !p.Instancia->Comunicador().Ciclo().CicloEmAndamento())
            return;
        clicouNoCiclo = true;
        janela.SpAlteraPreco->click();
    });
    sonda.start(0);

    int gravadosAoAbrir = -1;
    int gravadosAoFechar = -1;
    QList<QByteArray> sinais;
    // Timers, not waits: the screen's own loop runs them. It stays open for
    // four watchdog intervals, about eight cycles: a slow second on a busy
    // machine still leaves the four keep-alives asked for.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (gravadosAoAbrir >= 0 || FAlteraPreco == nullptr || !FAlteraPreco->isVisible())
            return;
        gravadosAoAbrir = p.Gravados();
        supervisor.Recebidas();
        QTimer::singleShot(kWatchdogMs * 4, [&] {
            sinais = supervisor.Recebidas();
            gravadosAoFechar = p.Gravados();
            if (FAlteraPreco)
                FAlteraPreco->close();
        });
    });
    vigia.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicouNoCiclo; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gravadosAoFechar >= 0; }, 20000))
        << "a tela não abriu depois do ciclo";
    sonda.stop();
    vigia.stop();
    EXPECT_GE(sinais.count("WATCHDOG=1"), 4) << sinais.join(' ').toStdString();
    EXPECT_GE(gravadosAoFechar - gravadosAoAbrir, 3) << "abastecimentos gravados com a tela aberta";
    EXPECT_TRUE(QTest::qWaitFor([&] { return FAlteraPreco == nullptr; }, 5000));
}
