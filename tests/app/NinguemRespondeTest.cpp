// Nobody answers: an operator's action that ends in a box is started while a
// polling cycle runs, the box is left open, and the station goes on
// collecting. The program is the one main() builds, offscreen, over the
// simulated concentrator whose status read takes 900 ms, as a slow serial
// line does. The operator is a thread of its own that acts through the
// window system's queue, as a person's clicks arrive: a click it queues
// while the program's thread is held in the slow read waits there until the
// program lets user input through. (QTest's clicks call the widget at once
// and would never land inside a cycle.)
//
// COMUNICADOR_CAPTURAS=<folder> keeps a picture of the window with the box.

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "BancoTeste.h"
#include "ProgramaEmTeste.h"
#include "SocketSupervisor.h"
#include "app/Menu.h"
#include "tests/ImpressaoQt.h"

namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

qint64 MsDesde(Relogio::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - t).count();
}

// What one row measured.
struct TFiguras {
    QString TextoCaixa;
    // The box came up while a cycle was still running: it holds that cycle.
    bool DentroDoCiclo = false;
    int Entregues = 0;
    int Gravados = 0;
    qint64 MaiorEsperaMs = -1;  // from a fueling's hand-over to its row
    int Sinais = 0;             // keep-alives while the box was open
    qint64 MaiorIntervaloSinaisMs = 0;
};

// A person at the station, on a thread of its own: looks at the windows
// through the program's thread and acts through the window system.
class TPessoa {
  public:
    explicit TPessoa(std::atomic<qint64>& batida) : m_batida(batida) {}

    // Runs `f` on the program's thread, in whatever event loop it is in.
    template <typename F>
    void NaGui(F&& f) const {
        QMetaObject::invokeMethod(qApp, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }

    // A visible widget of that name in any window; null when none.
    static QWidget* Procura(const QString& nome) {
        for (QWidget* janela : QApplication::topLevelWidgets()) {
            if (!janela->isVisible())
                continue;
            if (janela->objectName() == nome)
                return janela;
            for (QWidget* w : janela->findChildren<QWidget*>(nome))
                if (w->isVisible())
                    return w;
        }
        return nullptr;
    }

    // Waits for a visible widget of that name.
    bool Espera(const QString& nome, int prazoMs) const {
        const auto inicio = Relogio::now();
        while (MsDesde(inicio) < prazoMs) {
            bool achou = false;
            NaGui([&] { achou = Procura(nome) != nullptr; });
            if (achou)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Where a person would click a widget: its window and its centre.
    struct TAlvo {
        QPointer<QWindow> Janela;
        QPointF Local;
        QPointF Global;
    };
    TAlvo Mira(const QString& nome) const {
        TAlvo a;
        NaGui([&] {
            QWidget* w = Procura(nome);
            if (w == nullptr || w->window()->windowHandle() == nullptr)
                return;
            a.Janela = w->window()->windowHandle();
            a.Local = QPointF(w->mapTo(w->window(), w->rect().center()));
            a.Global = QPointF(w->mapToGlobal(w->rect().center()));
        });
        return a;
    }

    // A left click, queued as the window system queues a person's click;
    // it asks nothing of the program's thread. False without a target.
    static bool Clica(const TAlvo& a) {
        if (a.Janela.isNull())
            return false;
        using Fila = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleMouseEvent<Fila>(a.Janela, a.Local, a.Global, Qt::LeftButton,
                                                       Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Fila>(a.Janela, a.Local, a.Global, Qt::NoButton,
                                                       Qt::LeftButton, QEvent::MouseButtonRelease);
        return true;
    }
    bool Clica(const QString& nome) const { return Clica(Mira(nome)); }

    // Returns once the program's thread has been held for 250 ms: it is in
    // the middle of a cycle's slow status read, which holds it 900 ms.
    bool EsperaCicloEmCurso(int prazoMs) const {
        const auto inicio = Relogio::now();
        while (MsDesde(inicio) < prazoMs) {
            if (MsDesde(Relogio::time_point(Relogio::duration(m_batida.load()))) >= 250)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The text of the message box showing, empty when none.
    QString CaixaAberta() const {
        QString texto;
        NaGui([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* caixa = qobject_cast<QMessageBox*>(w); caixa && caixa->isVisible())
                    texto = caixa->text();
        });
        return texto;
    }

    // Closes every box and screen left open, innermost first.
    void FechaTudo() const {
        const auto inicio = Relogio::now();
        int livres = 0;
        while (MsDesde(inicio) < 30000 && livres < 5) {
            bool havia = false;
            NaGui([&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    havia = true;
                    modal->close();
                }
            });
            livres = havia ? 0 : livres + 1;
            std::this_thread::sleep_for(200ms);
        }
    }

  private:
    std::atomic<qint64>& m_batida;
};

struct TLinha {
    const char* Nome;
    const char* Botao;  // the toolbar button that opens the screen
    const char* Tela;   // the screen's object name
    // Clicks made before the action, between cycles or not.
    std::vector<const char*> Antes;
    const char* Acao;   // the button whose handler ends in the box
    const char* Caixa;  // what the box says, in part
    // The station as the row needs it, before the program starts.
    std::function<void(TProgramaEmTeste&)> Prepara;
};

void PrintTo(const TLinha& l, std::ostream* os) {
    *os << l.Nome;
}

const TLinha kLinhas[] = {
    {"LeiturasGravadas",
     "SpEncerrantes",
     "FTirarEncerrantes",
     {"BtMarcar", "BtEncerrantes"},
     "BtOk",
     "Encerrantes gravados com sucesso!",
     [](TProgramaEmTeste& p) {
         // The pumps' totalizers a little past the shift's initial readings.
         const std::pair<const char*, const char*> encerrantes[] = {
             {"004", "10291.2"}, {"005", "8233.9"}, {"068", "45912.7"}};
         for (const auto& [bico, litros] : encerrantes)
             p.Sim.Simconc(
                 {QStringLiteral("encerrante"), QLatin1String(bico), QLatin1String(litros)});
     }},
    {"PrecosComBombaRecusando",
     "SpAlteraPreco",
     "FAlteraPreco",
     {},
     "BtOk",
     "A bomba informa outro preço",
     [](TProgramaEmTeste& p) {
         // The pump of 005 sells at 4,500 and keeps it whatever it is sent.
         p.Sim.Simconc({QStringLiteral("preco"), QStringLiteral("005"), QStringLiteral("4.5")});
         p.Sim.Simconc(
             {QStringLiteral("preco-bomba"), QStringLiteral("005"), QStringLiteral("recusa")});
     }},
    {"BloqueioQueFalha",
     "SpeedButton1",
     "FBloqDesbBico",
     {},
     "BitBtn1",
     "",
     [](TProgramaEmTeste& p) {
         // A nozzle whose concentrator code is no number: its block fails.
         ExecutaSql(p.Banco, QStringLiteral(
                                 "UPDATE Bombas SET CodConcentrador = 'ZZ' WHERE CodBico = '04'"));
     }},
    {"ExportacaoDaConferencia",
     "SpConferencia",
     "FConferenciaTurno",
     {},
     "BtCsv",
     "Conferência gravada em ",
     {}},
};

class NinguemResponde : public ::testing::TestWithParam<TLinha> {};

// The window with what is open over it (the screen, then its box), as the
// station's screen shows them.
bool GuardaCaptura(const QString& arquivo) {
    QWidget* janela = TPessoa::Procura(QStringLiteral("MenuPrin"));
    if (janela == nullptr)
        return false;
    // The main window, then the screens, then their boxes.
    std::vector<QWidget*> janelas{janela};
    for (const bool caixas : {false, true})
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != janela && w->isVisible() && qobject_cast<QDialog*>(w) &&
                (qobject_cast<QMessageBox*>(w) != nullptr) == caixas)
                janelas.push_back(w);
    QRect area;
    for (const QWidget* w : janelas)
        area |= w->geometry();
    area.adjust(-20, -20, 20, 20);
    QPixmap tela(area.size());
    tela.fill(QColor(58, 110, 165));
    QPainter pintor(&tela);
    for (QWidget* w : janelas)
        pintor.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    pintor.end();
    return tela.save(arquivo);
}

TEST_P(NinguemResponde, CaixaAbertaNaoSeguraAColetaNemOsSinais) {
    const TLinha& linha = GetParam();
    TProgramaEmTeste p;
    TSocketSupervisor socket(false);
    p.Supervisor.Socket = socket.Endereco;
    p.Supervisor.WatchdogUs = 6'000'000;
    if (linha.Prepara)
        linha.Prepara(p);
    p.Sim.Simconc({QStringLiteral("demora"), QStringLiteral("900"), QStringLiteral("LeStatus")});

    // Ticks while the program's thread is free to run events.
    std::atomic<qint64> batida{Relogio::now().time_since_epoch().count()};
    QTimer marcador;
    QObject::connect(&marcador, &QTimer::timeout,
                     [&] { batida = Relogio::now().time_since_epoch().count(); });
    marcador.start(10);

    p.Inicia();
    TFiguras f;
    std::atomic<bool> fim{false};
    QString falha;
    const QString capturas = qEnvironmentVariable("COMUNICADOR_CAPTURAS");
    std::thread pessoa([&] {
        const TPessoa eu(batida);
        const auto termina = [&](const QString& motivo) {
            falha = motivo;
            eu.FechaTudo();
            fim = true;
        };
        std::this_thread::sleep_for(3s);
        if (!eu.Clica(QString::fromLatin1(linha.Botao)) ||
            !eu.Espera(QString::fromLatin1(linha.Tela), 15000))
            return termina(QStringLiteral("a tela não abriu"));
        for (const char* botao : linha.Antes) {
            if (!eu.Clica(QString::fromLatin1(botao)))
                return termina(QStringLiteral("sem o botão ") + QLatin1String(botao));
            std::this_thread::sleep_for(1500ms);
        }
        // The click lands while the cycle holds the thread in the slow read.
        const TPessoa::TAlvo acao = eu.Mira(QString::fromLatin1(linha.Acao));
        if (!eu.EsperaCicloEmCurso(15000))
            return termina(QStringLiteral("nenhum ciclo visto"));
        if (!TPessoa::Clica(acao))
            return termina(QStringLiteral("sem o botão da ação"));
        const auto clique = Relogio::now();
        while (MsDesde(clique) < 15000 && f.TextoCaixa.isEmpty()) {
            f.TextoCaixa = eu.CaixaAberta();
            std::this_thread::sleep_for(100ms);
        }
        if (f.TextoCaixa.isEmpty())
            return termina(QStringLiteral("a caixa não apareceu"));
        eu.NaGui([&] { f.DentroDoCiclo = p.Instancia->Comunicador().Ciclo().CicloEmAndamento(); });

        // Nobody answers; the pumps go on selling, one fueling a second.
        socket.Recebidas();
        std::vector<qint64> sinais;
        const auto janela = Relogio::now();
        const auto ouve = [&] {
            for (const QByteArray& m : socket.Recebidas())
                if (m == "WATCHDOG=1")
                    sinais.push_back(MsDesde(janela));
        };
        const int antes = p.Gravados();
        std::vector<qint64> entregas;
        std::vector<qint64> esperas;
        const char* const bicos[] = {"004", "005", "068"};
        const char* const precos[] = {"5.899", "3.999", "6.199"};
        for (int i = 0; i < 6; ++i) {
            p.Sim.Simconc({QStringLiteral("abastece"), QLatin1String(bicos[i % 3]),
                           QStringLiteral("10"), QLatin1String(precos[i % 3])});
            entregas.push_back(MsDesde(janela));
            std::this_thread::sleep_for(1s);
            ouve();
        }
        const qint64 ultima = entregas.back();
        // Watched for a fixed time, so the keep-alives tell a rate.
        while (MsDesde(janela) < ultima + 10000) {
            const int gravados = p.Gravados() - antes;
            while (int(esperas.size()) < std::min(gravados, 6))
                esperas.push_back(MsDesde(janela) - entregas[esperas.size()]);
            std::this_thread::sleep_for(200ms);
            ouve();
        }
        if (!capturas.isEmpty())
            eu.NaGui([&] {
                GuardaCaptura(QDir(capturas).filePath(QStringLiteral("caixa-aberta-coleta.png")));
            });
        ouve();
        f.Entregues = 6;
        f.Gravados = int(esperas.size());
        for (qint64 e : esperas)
            f.MaiorEsperaMs = std::max(f.MaiorEsperaMs, e);
        f.Sinais = int(sinais.size());
        qint64 anterior = 0;
        for (qint64 s : sinais) {
            f.MaiorIntervaloSinaisMs = std::max(f.MaiorIntervaloSinaisMs, s - anterior);
            anterior = s;
        }
        f.MaiorIntervaloSinaisMs = std::max(f.MaiorIntervaloSinaisMs, MsDesde(janela) - anterior);
        termina({});
    });
    const bool terminou = QTest::qWaitFor([&] { return fim.load(); }, 180000);
    if (!terminou)
        std::fprintf(stderr, "a pessoa não terminou\n");
    pessoa.join();
    marcador.stop();

    std::printf(
        "[ medida ] %s: caixa \"%s\"%s; gravados %d de %d, maior espera %.1f s; "
        "%d sinais de vida com a caixa aberta, maior intervalo %.1f s\n",
        linha.Nome, qPrintable(f.TextoCaixa.left(40)),
        f.DentroDoCiclo ? " aberta dentro de um ciclo" : "", f.Gravados, f.Entregues,
        double(f.MaiorEsperaMs) / 1000.0, f.Sinais, double(f.MaiorIntervaloSinaisMs) / 1000.0);
    ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
    EXPECT_TRUE(f.TextoCaixa.contains(QString::fromUtf8(linha.Caixa)))
        << f.TextoCaixa.toStdString();
    EXPECT_FALSE(f.DentroDoCiclo);
    EXPECT_EQ(f.Gravados, f.Entregues);
    EXPECT_LE(f.MaiorEsperaMs, 10000);
    EXPECT_GE(f.Sinais, 4);
    EXPECT_LT(f.MaiorIntervaloSinaisMs, 6000);
    EXPECT_TRUE(p.Desacordos().isEmpty()) << p.Desacordos().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Acoes, NinguemResponde, ::testing::ValuesIn(kLinhas),
                         [](const auto& caso) { return std::string(caso.param.Nome); });

}  // namespace
