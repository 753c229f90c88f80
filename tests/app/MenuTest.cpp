/*
 * Tests the main window TMenuPrin as TPrograma builds and runs it, with scripted dialogs, a fixed
 * clock and a fake concentrator. They cover the window's fixed layout, the tray icon and its menu,
 * minimizing with and without a tray, and reloading the day's log into a view capped at
 * TMenuPrin::MaximoLinhasLog lines. They also cover the clock sync button, closes asked for in the
 * middle of an action, the launcher buttons, startup failures and their exit codes, and the tray
 * alerts set after each cycle. The suite shares one test database, whose ParaPosto row each test
 * rewrites, while every test gets its own program and work folders.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include "AplicacaoTeste.h"
#include "BancoTeste.h"
#include "DialogosRoteiro.h"
#include "Falsos.h"
#include "FormatSettingsTemporario.h"
#include "RelogioFixo.h"
#include "app/Menu.h"
#include "app/Programa.h"
#include "base/Dialogos.h"
#include "base/FormatSettings.h"
#include "base/Relogio.h"
#include "tests/ImpressaoQt.h"
#include "ui/IconeBandeja.h"

namespace {

// The title that the window and the tray hint carry once the window has been opened, with the
// version set by DefineVersao.
const QString kTituloNovo = QStringLiteral("Varmeno for Windows - Comunicador CompanyTec v15.02ad");

// Records which screen each button asked for instead of opening one, and throws the set error
// after recording, so a failing launch is still listed.
class TLancadorFalso final : public TTelasOperador {
  public:
    void AbreTirarEncerrantes() override { Abre(QStringLiteral("encerrantes")); }
    void AbreAlteraPreco() override { Abre(QStringLiteral("preco")); }
    void AbreBloqueiaBico() override { Abre(QStringLiteral("bloqueio")); }
    void AbreConferenciaTurno() override { Abre(QStringLiteral("conferencia")); }
    void FechaTelas() override {}
    void Abre(const QString& tela) {
        Abertas.append(tela);
        if (Falha)
            throw EErro(*Falha);
    }
    QStringList Abertas;
    std::optional<QString> Falha;
};

// The database is made once per suite, which is slow; the program and work folders are fresh in
// each test.
class Janela : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        GaranteAplicacao();
        s_pasta = new QTemporaryDir();
        s_banco = new QString(CriaBancoTeste(s_pasta->filePath(QStringLiteral("db"))));
    }
    static void TearDownTestSuite() {
        delete s_banco;
        delete s_pasta;
    }

    Janela() : m_formato(TFormatSettings{}) {
        QDir(m_dir.path()).mkpath(QStringLiteral("prog"));
        QDir(m_dir.path()).mkpath(QStringLiteral("trab"));
        // The default row uses a concentrator on COM1; tests that need another call this again
        // before Cria.
        DefineParaPosto(QStringLiteral("S"), QStringLiteral("COM1"));
        GravaTexto(
            Trabalho() + QStringLiteral("Caminho.ini"),
            QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=%1\r\nUSUARIO=SYSDBA\r\n").arg(*s_banco));
    }

    void DefineParaPosto(const QString& usa, const QString& porta) {
        // The port goes in as %1 and the "use concentrator" flag as %2, the reverse of this
        // method's parameter order.
        ExecutaSql(*s_banco,
                   QStringLiteral("DELETE FROM ParaPosto; INSERT INTO ParaPosto (SequenciaAbast, "
                                  "AcertaDataConc, PortaConc, ImpreDescBico, UsaConcentrador, "
                                  "CorrigeLitragem, visualizastatusbomba) VALUES (1, 'N', '%1', "
                                  "'N', '%2', 'N', 'N'); COMMIT;")
                       .arg(porta, usa));
    }

    QString Programa() const { return m_dir.filePath(QStringLiteral("prog")) + u'/'; }
    QString Trabalho() const { return m_dir.filePath(QStringLiteral("trab")) + u'/'; }

    // Each call replaces the previous program, which is destroyed first, so tests looping over
    // Cria start from scratch every time.
    TMenuPrin& Cria(std::optional<bool> bandeja = std::nullopt) {
        TConfiguracaoPrograma cfg;
        cfg.Dialogos = &dialogos;
        cfg.Relogio = &relogio;
        cfg.DiretorioPrograma = Programa();
        cfg.DiretorioTrabalho = Trabalho();
        cfg.EsperaLigaBancoMs = 0;
        // Keeps a raw pointer to the fake concentrator so tests can read its counters; it lives as
        // long as the program that owns it.
        cfg.FabricaConcentrador = [this]() -> std::unique_ptr<TConcentrador> {
            auto c = std::make_unique<TConcentradorFalso>();
            concentrador = c.get();
            return c;
        };
        cfg.CapturaDoPrograma = false;
        cfg.Telas = telas;
        cfg.UsaBandeja = bandeja;
        programa = std::make_unique<TPrograma>(std::move(cfg));
        // A capture set by the test goes in before Inicia so the first cycle already uses it.
        if (captura)
            C().Ciclo().DefineCaptura(std::move(captura));
        programa->Inicia();
        programa->DefineVersao(QStringLiteral("v15.02ad"));
        return programa->Janela();
    }
    TComunicador& C() { return programa->Comunicador(); }

    // Runs the event loop as the program does; a loop that never ends fails.
    int Executa() {
        bool estourou = false;
        QTimer guarda;
        guarda.setSingleShot(true);
        // A loop still running after 5 s is stopped with code 99 and the test fails, so a program
        // that never closes cannot hang the run.
        QObject::connect(&guarda, &QTimer::timeout, [&] {
            estourou = true;
            QCoreApplication::exit(99);
        });
        guarda.start(5000);
        const int r = programa->Executa();
        EXPECT_FALSE(estourou);
        return r;
    }

    static QStringList Linhas(const QPlainTextEdit* e) {
        QStringList r;
        // Each text block of the document is one line of the view or header.
        for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
            r.append(b.text());
        return r;
    }

    static QTemporaryDir* s_pasta;
    static QString* s_banco;

    TDialogosRoteiro dialogos;
    TRelogioFixo relogio;
    TConcentradorFalso* concentrador = nullptr;
    std::unique_ptr<TCaptura> captura;
    std::shared_ptr<TLancadorFalso> telas = std::make_shared<TLancadorFalso>();
    std::unique_ptr<TPrograma> programa;

  private:
    TFormatSettingsTemporario m_formato;
    QTemporaryDir m_dir;
};

QTemporaryDir* Janela::s_pasta = nullptr;
QString* Janela::s_banco = nullptr;

TEST_F(Janela, LayoutDaJanela) {
    TMenuPrin& m = Cria();
    ASSERT_TRUE(dialogos.Caixas.empty()) << dialogos.Caixas[0].Texto.toStdString();
    EXPECT_EQ(m.windowTitle(),
              QStringLiteral("Comunicação com o Concentrador CompanyTec v15.01ea"));
    EXPECT_EQ(m.minimumSize(), QSize(751, 447));
    EXPECT_EQ(m.maximumSize(), QSize(751, 447));
    // Size is fixed at 751×447, so maximizing is switched off.
    EXPECT_FALSE(m.windowFlags() & Qt::WindowMaximizeButtonHint);

    struct {
        QToolButton* Botao;
        const char* Texto;
        QRect Geometria;
    } botoes[] = {
        {m.SpEncerrantes, "&Tirar Encerrantes", QRect(0, 1, 126, 22)},
        {m.SpAlteraPreco, "&Alterar Preços", QRect(126, 1, 126, 22)},
        {m.SpeedButton2, "Alterar &Data/Hora", QRect(252, 1, 126, 22)},
        {m.SpeedButton1, "&Bloquear/Desbloquear Bico", QRect(378, 1, 175, 22)},
        {m.SpConferencia, "&Conferência do Turno", QRect(553, 1, 160, 22)},
    };
    // Each button its own accelerator, and all of them inside the window.
    QSet<QChar> aceleradores;
    // The accelerator is the character after '&': T, A, D, B and C, five different keys.
    for (const auto& b : botoes) {
        const QString texto = QString::fromUtf8(b.Texto);
        aceleradores.insert(texto.at(texto.indexOf(u'&') + 1).toUpper());
        // The buttons sit side by side: 126+126+126+175+160 ends at 713, inside the 751-pixel
        // width.
        EXPECT_LE(b.Geometria.right(), 751) << b.Texto;
    }
    EXPECT_EQ(aceleradores.size(), qsizetype(std::size(botoes)));
    for (const auto& b : botoes) {
        EXPECT_EQ(b.Botao->text(), QString::fromUtf8(b.Texto));
        EXPECT_EQ(b.Botao->parentWidget(), m.Panel1);
        EXPECT_EQ(b.Botao->geometry(), b.Geometria) << b.Texto;
        EXPECT_TRUE(b.Botao->autoRaise()) << b.Texto;
        EXPECT_FALSE(b.Botao->icon().isNull()) << b.Texto;
    }

    // The geometry of the docked widgets is only settled once the window is shown and its events
    // have run.
    m.RestoreMainWindow();
    QCoreApplication::processEvents();
    const auto topo = [&](QWidget* w) { return w->mapTo(&m, QPoint(0, 0)).y(); };
    EXPECT_EQ(topo(m.Panel1), 0);
    EXPECT_EQ(m.Panel1->height(), 25);
    EXPECT_EQ(topo(m.CabecalhoLog), 25);
    EXPECT_EQ(m.CabecalhoLog->height(), 52);
    EXPECT_EQ(topo(m.VisualizaLog), 77);
    EXPECT_EQ(m.VisualizaLog->width(), 751);
    EXPECT_EQ(topo(m.StatusBar1), 447 - 19);
    EXPECT_EQ(m.StatusBar1->height(), 19);
    // The view fills what remains between the header's bottom at 77 and the status bar's top at
    // 428, 351 pixels.
    EXPECT_EQ(m.VisualizaLog->height(), 447 - 19 - 77);

    const auto fonte = [](QWidget* w, bool negrito) {
        EXPECT_EQ(w->font().family(), QStringLiteral("Liberation Mono"));
        EXPECT_EQ(w->font().pointSize(), 8);
        EXPECT_EQ(w->font().bold(), negrito);
    };
    fonte(m.CabecalhoLog, true);
    fonte(m.VisualizaLog, false);
    for (auto grupo : {QPalette::Active, QPalette::Disabled}) {
        EXPECT_EQ(m.CabecalhoLog->palette().color(grupo, QPalette::Base), QColor(Qt::black));
        EXPECT_EQ(m.CabecalhoLog->palette().color(grupo, QPalette::Text), QColor(Qt::blue));
        EXPECT_EQ(m.VisualizaLog->palette().color(grupo, QPalette::Base), QColor(Qt::black));
        EXPECT_EQ(m.VisualizaLog->palette().color(grupo, QPalette::Text), QColor(0, 255, 0));
    }
    EXPECT_FALSE(m.CabecalhoLog->isEnabled());
    EXPECT_TRUE(m.CabecalhoLog->isReadOnly());
    EXPECT_TRUE(m.VisualizaLog->isReadOnly());
    EXPECT_EQ(m.VisualizaLog->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(m.VisualizaLog->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(m.VisualizaLog->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(Linhas(m.CabecalhoLog), C().Arquivos().LinhasCabecalho());

    EXPECT_EQ(m.Painel0->width(), 250);
    EXPECT_EQ(m.Painel0->text(), QStringLiteral(" Procurando Abastecimentos"));
    EXPECT_EQ(m.Painel1->text(), QStringLiteral("Total de Abastecimentos: 0"));
    // Wide enough for the whole text up to the view's most lines, so the
    // count is never cut off.
    const QString maior =
        QStringLiteral("Total de Abastecimentos: %1").arg(TMenuPrin::MaximoLinhasLog);
    // Checked against the text with the largest count the view can show, since the count is the
    // number of lines in the view.
    EXPECT_GE(m.Painel1->contentsRect().width(), m.Painel1->fontMetrics().horizontalAdvance(maior));
}

TEST_F(Janela, MenuDaBandejaAbreESai) {
    TMenuPrin& m = Cria();
    QMenu* menuBandeja = m.CoolTrayIcon1().PopupMenu1();
    ASSERT_EQ(menuBandeja->actions().size(), 2);
    EXPECT_EQ(menuBandeja->actions()[0]->text(), QStringLiteral("&Abrir"));
    EXPECT_EQ(menuBandeja->actions()[1]->text(), QStringLiteral("&Sair"));
    // No default action, so a click on the icon runs neither entry by itself.
    EXPECT_EQ(menuBandeja->defaultAction(), nullptr);

    m.CoolTrayIcon1().Abrir1()->trigger();
    EXPECT_TRUE(m.isVisible());
    EXPECT_FALSE(m.isMinimized());
    EXPECT_EQ(m.windowTitle(), kTituloNovo);

    m.CoolTrayIcon1().Sair1()->trigger();
    EXPECT_FALSE(m.isVisible());
    // Sair hides the window, finalizes the concentrator once and marks that the end was asked for.
    EXPECT_EQ(concentrador->Finalizacoes, 1);
    EXPECT_TRUE(m.FimPedido());
    // A second request (a signal after "&Sair") closes nothing twice.
    m.Sair1Click();
    EXPECT_EQ(concentrador->Finalizacoes, 1);
    // The end request was already made, so the event loop returns 0 at once.
    EXPECT_EQ(Executa(), 0);
    programa.reset();
}

TEST_F(Janela, FormShowPoeOHintEOTitulo) {
    TMenuPrin& m = Cria(true);
    // With a tray the first showing leaves the window hidden and the icon's hint empty.
    m.MostraInicial();
    // Starts in the tray: not shown, no hint.
    EXPECT_FALSE(m.isVisible());
    EXPECT_TRUE(m.CoolTrayIcon1().Hint().isEmpty());

    emit m.CoolTrayIcon1().DuploClique();
    EXPECT_TRUE(m.isVisible());
    // The hint takes the title the window had when first shown, while the window itself already
    // carries the new title.
    EXPECT_EQ(m.CoolTrayIcon1().Hint(),
              QStringLiteral("Comunicação com o Concentrador CompanyTec v15.01ea"));
    EXPECT_EQ(m.windowTitle(), kTituloNovo);

    m.HideMainWindow();
    m.RestoreMainWindow();
    // From the next restore on, hint and title agree.
    EXPECT_EQ(m.CoolTrayIcon1().Hint(), kTituloNovo);
    EXPECT_EQ(m.windowTitle(), kTituloNovo);
}

TEST_F(Janela, MinimizarEscondeNaBandejaENaoSemBandeja) {
    // Run once with a tray and once without; Cria replaces the program each time.
    for (bool bandeja : {true, false}) {
        TMenuPrin& m = Cria(bandeja);
        m.RestoreMainWindow();
        m.setWindowState(Qt::WindowMinimized);
        // Two passes so that work queued while the first pass handles the minimize also runs.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(m.isVisible(), !bandeja) << bandeja;
        // With a tray the frame shows no caption buttons; without one it
        // keeps its close box, the same path as "&Sair".
        EXPECT_EQ(bool(m.windowFlags() & Qt::WindowCloseButtonHint), !bandeja);
        EXPECT_EQ(bool(m.windowFlags() & Qt::WindowMinimizeButtonHint), !bandeja);
        EXPECT_EQ(bool(m.windowFlags() & Qt::WindowSystemMenuHint), !bandeja);
        m.RestoreMainWindow();
        EXPECT_TRUE(m.isVisible());
        EXPECT_FALSE(m.isMinimized());
    }
}

TEST_F(Janela, BotaoDireitoNoIconeTrazAJanelaAFrenteAntesDoMenu) {
    TMenuPrin& m = Cria(true);
    m.RestoreMainWindow();
    QWidget outra;
    outra.show();
    // Another window is made active so the test can see the right click bring this one to the
    // front.
    QApplication::setActiveWindow(&outra);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));

    bool ativaAntesDoMenu = false;
    QObject::connect(&m.CoolTrayIcon1(), &TIconeBandeja::AntesDoMenu, [&] {
        // The window's own handler ran first (it was connected first) and
        // asked for the activation; the menu is not up yet.
        ativaAntesDoMenu =
            !m.CoolTrayIcon1().PopupMenu1()->isVisible() && QTest::qWaitForWindowActive(&m);
    });
    // The menu opens from here, after AntesDoMenu has been emitted.
    m.CoolTrayIcon1().BotaoDireito(QPoint(10, 10));
    EXPECT_TRUE(ativaAntesDoMenu);
    EXPECT_TRUE(m.CoolTrayIcon1().PopupMenu1()->isVisible());
    m.CoolTrayIcon1().PopupMenu1()->close();
}

TEST_F(Janela, SemBandejaComecaComoJanelaMinimizada) {
    TMenuPrin& m = Cria(false);
    m.MostraInicial();
    EXPECT_TRUE(m.isVisible());
    EXPECT_TRUE(m.isMinimized());
}

TEST_F(Janela, ReinicioMostraAsLinhasDoDiaEAContagem) {
    // A day file already there when the program starts, as after a restart the same day.
    GravaTexto(Programa() + QStringLiteral("LogFluvio25122024"),
               QStringLiteral(" um\r\n dois\r\n três\r\n"));
    TMenuPrin& m = Cria();
    EXPECT_EQ(Linhas(m.VisualizaLog), (QStringList{QStringLiteral(" um"), QStringLiteral(" dois"),
                                                   QStringLiteral(" três")}));
    EXPECT_EQ(m.Painel1->text(), QStringLiteral("Total de Abastecimentos: 3"));

    // A new fueling goes to the file and to the view, and the count goes up with the view.
    C().Log().EscreveLinhaLog(QStringLiteral("25/12/2024"), QStringLiteral("14:35:00"),
                              QStringLiteral("004"), 1, 6, 6, QStringLiteral("1"),
                              QStringLiteral("1"), QStringLiteral("04"));
    EXPECT_EQ(m.Painel1->text(), QStringLiteral("Total de Abastecimentos: 4"));
    EXPECT_EQ(LinhasArquivo(Programa() + QStringLiteral("LogFluvio25122024")).size(), 4);
    EXPECT_EQ(Linhas(m.VisualizaLog).last(),
              LinhasArquivo(Programa() + QStringLiteral("LogFluvio25122024")).last());
}

TEST_F(Janela, VisaoGuardaAsDezMilLinhasMaisRecentes) {
    QString conteudo;
    // 10005 lines, five more than the view holds.
    for (int i = 1; i <= TMenuPrin::MaximoLinhasLog + 5; ++i)
        conteudo += QStringLiteral(" linha %1\r\n").arg(i);
    GravaTexto(Programa() + QStringLiteral("LogFluvio25122024"), conteudo);
    TMenuPrin& m = Cria();
    QStringList linhas = Linhas(m.VisualizaLog);
    ASSERT_EQ(linhas.size(), TMenuPrin::MaximoLinhasLog);
    EXPECT_EQ(linhas.first(), QStringLiteral(" linha 6"));
    EXPECT_EQ(linhas.last(), QStringLiteral(" linha 10005"));
    EXPECT_EQ(m.Painel1->text(), QStringLiteral("Total de Abastecimentos: 10000"));

    // A full view never fails a fueling: the oldest line goes.
    EXPECT_NO_THROW(C().Log().EscreveLinhaLog(
        QStringLiteral("25/12/2024"), QStringLiteral("14:35:00"), QStringLiteral("004"), 1, 6, 6,
        QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("04")));
    linhas = Linhas(m.VisualizaLog);
    EXPECT_EQ(linhas.size(), TMenuPrin::MaximoLinhasLog);
    EXPECT_EQ(linhas.first(), QStringLiteral(" linha 7"));
    EXPECT_TRUE(linhas.last().startsWith(QStringLiteral(" 25/12/2024")));
    EXPECT_EQ(m.Painel1->text(), QStringLiteral("Total de Abastecimentos: 10000"));
}

TEST_F(Janela, AlterarDataHoraPerguntaEAcertaOuNao) {
    relogio.Define(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)));
    // Nao first, then Sim, each on a new program with a single scripted answer.
    for (TResposta resposta : {TResposta::Nao, TResposta::Sim}) {
        dialogos.Caixas.clear();
        dialogos.Respostas = {resposta};
        TMenuPrin& m = Cria();
        m.RestoreMainWindow();
        m.SpeedButton2->click();
        ASSERT_GE(dialogos.Caixas.size(), 1u);
        EXPECT_EQ(dialogos.Caixas[0].Tipo, TTipoMensagem::Confirmacao);
        EXPECT_EQ(dialogos.Caixas[0].Botoes, TBotoes::SimNao);
        EXPECT_EQ(dialogos.Caixas[0].Texto,
                  QStringLiteral("Deseja sincronizar a Data/Hora do Concentrador com a Data/Hora "
                                 "do Sistema?\rData: 05/03/2024\rHora: 09:07:05"));
        const bool sim = resposta == TResposta::Sim;
        EXPECT_EQ(concentrador->AcertosRelogio, sim ? 1 : 0);
        EXPECT_EQ(dialogos.Caixas.size(), sim ? 2u : 1u);
        if (sim) {
            EXPECT_EQ(dialogos.Caixas[1].Tipo, TTipoMensagem::Informacao);
            EXPECT_EQ(dialogos.Caixas[1].Texto,
                      QStringLiteral("Data/Hora sincronizada com sucesso!"));
        }
        // "&Sim" ends the program the way "&Sair" does.
        EXPECT_EQ(m.isVisible(), !sim);
        EXPECT_EQ(concentrador->Finalizacoes, sim ? 1 : 0);
        EXPECT_EQ(m.FimPedido(), sim);
    }
}

// The tray's "&Sair" while the clock question is open waits for the answer:
// the window closes once the action has ended, not under it.
TEST_F(Janela, SairDuranteAPerguntaDoRelogioEsperaAResposta) {
    dialogos.Respostas = {TResposta::Nao};
    TMenuPrin& m = Cria();
    m.RestoreMainWindow();
    // Runs while the question box is open, inside the button's action.
    dialogos.AoMostrar = [&](const TDialogosRoteiro::Caixa&) {
        m.Sair1Click();
        // Close is put off while the action runs, so the window is still up and no end is marked
        // yet.
        EXPECT_TRUE(m.isVisible());
        EXPECT_FALSE(m.FimPedido());
        // A second press of the toolbar meanwhile does nothing.
        m.SpeedButton2->click();
    };
    m.SpeedButton2->click();
    // The second press asked nothing, so only one box was shown.
    EXPECT_EQ(dialogos.Caixas.size(), 1u);
    EXPECT_EQ(concentrador->AcertosRelogio, 0);
    // After Nao the put-off close runs: no clock set, window hidden, concentrator finalized once.
    EXPECT_FALSE(m.isVisible());
    EXPECT_EQ(concentrador->Finalizacoes, 1);
    EXPECT_TRUE(m.FimPedido());
}

TEST_F(Janela, ErroDoAcertoDeRelogioVaiAoRelatorioEAJanelaFica) {
    dialogos.Respostas = {TResposta::Sim};
    TMenuPrin& m = Cria();
    // Set after Cria because the concentrator exists only once the program has built it.
    concentrador->FalhaRelogio = QStringLiteral("Função SetClock não encontrada");
    m.RestoreMainWindow();
    m.SpeedButton2->click();
    ASSERT_EQ(dialogos.Caixas.size(), 2u);
    // The failure's message is shown as an error box and the program does not end.
    EXPECT_EQ(dialogos.Caixas[1].Tipo, TTipoMensagem::Erro);
    EXPECT_EQ(dialogos.Caixas[1].Texto, QStringLiteral("Função SetClock não encontrada"));
    EXPECT_TRUE(m.isVisible());
    EXPECT_FALSE(m.FimPedido());
}

TEST_F(Janela, BotoesDasTelasChamamOLancadorEOErroVaiAoRelatorio) {
    TMenuPrin& m = Cria();
    m.SpEncerrantes->click();
    m.SpAlteraPreco->click();
    m.SpeedButton1->click();
    // SpeedButton1 is the nozzle lock button; the conference button is left out.
    EXPECT_EQ(telas->Abertas, (QStringList{QStringLiteral("encerrantes"), QStringLiteral("preco"),
                                           QStringLiteral("bloqueio")}));
    EXPECT_TRUE(dialogos.Caixas.empty());

    telas->Falha = QStringLiteral("Erro ao abrir a tela");
    // The launcher's EErro is caught by the window and shown as an error box instead of leaving
    // the click.
    m.SpeedButton1->click();
    ASSERT_EQ(dialogos.Caixas.size(), 1u);
    EXPECT_EQ(dialogos.Caixas[0].Tipo, TTipoMensagem::Erro);
    EXPECT_EQ(dialogos.Caixas[0].Texto, QStringLiteral("Erro ao abrir a tela"));
}

TEST_F(Janela, FalhaNaPartidaFechaPeloCaminhoDoSairEEncerra) {
    // The port name "COM" makes startup fail with one error box before the loop runs.
    DefineParaPosto(QStringLiteral("S"), QStringLiteral("COM"));
    Cria();
    ASSERT_EQ(dialogos.Caixas.size(), 1u);
    EXPECT_EQ(dialogos.Caixas[0].Tipo, TTipoMensagem::Erro);
    // Finalization has not happened yet: the close was posted and runs inside the loop.
    EXPECT_EQ(concentrador->Finalizacoes, 0);
    // A port name only a person can mend: the service unit must not restart.
    EXPECT_EQ(Executa(), TComunicador::CodigoFalhaConfiguracao);
    // The posted close request ran the close path before the loop ended.
    EXPECT_EQ(concentrador->Finalizacoes, 1);
}

TEST_F(Janela, SemConcentradorEncerraSemOCaminhoDeFechamento) {
    // A station not using a concentrator also ends with the configuration exit code, but the close
    // path with its finalization never runs.
    DefineParaPosto(QStringLiteral("N"), QStringLiteral("COM1"));
    Cria();
    ASSERT_EQ(dialogos.Caixas.size(), 1u);
    EXPECT_EQ(Executa(), TComunicador::CodigoFalhaConfiguracao);
    EXPECT_EQ(concentrador->Finalizacoes, 0);
}

// Asks to close while a fueling is being handled, as a signal or the tray
// menu inside a message box would.
class TCapturaQueFecha final : public TCaptura {
  public:
    // Holds references to the test's pointers, so it sees the window set after Cria and the
    // concentrator made during Cria.
    TCapturaQueFecha(TMenuPrin*& menu, TConcentradorFalso*& c) : m_menu(menu), m_c(c) {}
    void ProcessaAbastecimento(const TAbastecimento&) override {
        m_menu->Sair1Click();
        // Zero here means the close asked for in the middle of the cycle had not yet finalized
        // anything.
        FinalizacoesDurante = m_c->Finalizacoes;
    }
    void ProcessaAbastecimentoFID(const TAbastecimentoFid&) override {}
    int FinalizacoesDurante = -1;

  private:
    TMenuPrin*& m_menu;
    TConcentradorFalso*& m_c;
};

TEST_F(Janela, FechamentoPedidoNoMeioDoCicloEsperaOFimDoCiclo) {
    TMenuPrin* ponteiro = nullptr;
    auto c = std::make_unique<TCapturaQueFecha>(ponteiro, concentrador);
    TCapturaQueFecha* capturaQueFecha = c.get();
    captura = std::move(c);
    TMenuPrin& m = Cria();
    ponteiro = &m;
    // The window is shown so that the close has something to hide.
    m.RestoreMainWindow();
    // One cycle by hand; the fake concentrator gives the capture a fueling, as the check on the
    // count inside it shows.
    C().Ciclo().LeConcentradorTimer();
    EXPECT_EQ(capturaQueFecha->FinalizacoesDurante, 0);
    // The end requested during the cycle makes the loop return 0, with one finalization done after
    // the cycle.
    EXPECT_EQ(Executa(), 0);
    EXPECT_EQ(concentrador->Finalizacoes, 1);
    EXPECT_FALSE(m.isVisible());
}

// The core's word on the station reaches the tray icon after each cycle.
class TCapturaComEstado final : public TCaptura {
  public:
    void ProcessaAbastecimento(const TAbastecimento&) override {}
    void ProcessaAbastecimentoFID(const TAbastecimentoFid&) override {}
    bool TemPendentes() const override { return Pendentes; }
    bool TemRetidos() const override { return Retidos; }
    bool Pendentes = false;
    bool Retidos = false;
};

TEST_F(Janela, IconeDaBandejaMostraOAlertaDepoisDoCiclo) {
    auto c = std::make_unique<TCapturaComEstado>();
    TCapturaComEstado* estado = c.get();
    // Retained fuelings are reported before the program starts, as state a previous run left.
    estado->Retidos = true;
    captura = std::move(c);
    TMenuPrin& m = Cria(false);
    EXPECT_TRUE(m.CoolTrayIcon1().EmAlerta()) << "what a previous run left, before any cycle";
    // No tray host, so the window icon itself switches to the alert icon.
    EXPECT_EQ(m.windowIcon().cacheKey(), m.CoolTrayIcon1().IconeDeAlerta().cacheKey())
        << "without a tray host the window's own icon says it";
    estado->Retidos = false;
    // After a cycle with nothing retained both the tray icon and the window icon go back to
    // normal.
    C().Ciclo().LeConcentradorTimer();
    EXPECT_FALSE(m.CoolTrayIcon1().EmAlerta());
    EXPECT_EQ(m.windowIcon().cacheKey(), m.CoolTrayIcon1().IconeNormal().cacheKey());
    estado->Pendentes = true;
    C().Ciclo().LeConcentradorTimer();
    // Pending fuelings set their own flag, while the database flag stays off.
    EXPECT_TRUE(m.CoolTrayIcon1().Alertas().Pendentes);
    EXPECT_FALSE(m.CoolTrayIcon1().Alertas().BancoInacessivel);
}

// What the checks on the stored fuelings found reaches the tray after the
// cycle: the clock's warning with its balloon, until a fueling dated right.
TEST_F(Janela, RelogioDoConcentradorNoAlertaDaBandeja) {
    captura = std::make_unique<TCapturaComEstado>();
    TMenuPrin& m = Cria(false);
    QStringList baloes;
    QObject::connect(&m.CoolTrayIcon1(), &TIconeBandeja::Balao,
                     [&](const QString& titulo, const QString&) { baloes << titulo; });
    auto gravado = [&](const char* hora) {
        TAbastecimentoGravado a;
        a.Bico.CodBico = QStringLiteral("01");
        // Dated today by the fixed clock; only the hour changes between calls, and each call is
        // followed by one cycle.
        a.Lido.Dia = relogio.Hoje();
        a.Hora = QTime::fromString(QString::fromLatin1(hora), QStringLiteral("hh:mm:ss"));
        // As the capture tells them; the station has no nozzle 01, so the
        // price check finds nothing to compare.
        for (TObservadorCaptura* o : C().AmbienteCaptura().Observadores)
            o->Gravado(a);
        C().Ciclo().LeConcentradorTimer();
    };
    // At 14:50:00 the clock check flags the concentrator's clock, and the alert comes with a
    // single balloon.
    gravado("14:50:00");
    EXPECT_TRUE(m.CoolTrayIcon1().Alertas().RelogioConcentrador);
    EXPECT_FALSE(m.CoolTrayIcon1().Alertas().PrecoDivergente);
    EXPECT_TRUE(m.CoolTrayIcon1().EmAlerta());
    EXPECT_EQ(baloes, QStringList{TIconeBandeja::TituloAvisoRelogio()});
    // At 14:35:00 the fueling counts as dated right, so the clock alert clears and no other alert
    // stays up.
    gravado("14:35:00");
    EXPECT_FALSE(m.CoolTrayIcon1().EmAlerta());
}

}  // namespace
