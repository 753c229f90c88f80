/*
 * Builds and drives the main window: a fixed-size frame with a toolbar of five actions, a disabled
 * header view, a log view capped at MaximoLinhasLog lines, a two-label status bar, and the tray
 * icon. Clicks and tray requests become intents on TIntencoesOperador; one that arrives during a
 * polling cycle is queued with ForaDoCiclo. Toolbar actions run inside m_ocupacao and the error
 * report. Closing passes through closeEvent, which waits for the cycle to end, then for busy
 * actions, and only then runs FormClose once and asks the application to end. With a tray,
 * minimising hides the window.
 */
#include "app/Menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/IconeBandeja.h"
#include "ui/Icones.h"
#include "ui/RelatorioErro.h"

namespace {
// A flat button placed by absolute geometry on its parent, which owns it; it never takes focus, so
// keyboard focus never lands on the toolbar.
QToolButton* Botao(QWidget* pai, const char* nome, const QString& texto, const QIcon& icone,
                   const QRect& geometria) {
    auto* b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setIcon(icone);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(geometria);
    return b;
}

// Sets the same colours in all three palette groups, so a disabled widget such as the header keeps
// them instead of the style's greyed ones.
void Cores(QWidget* w, const QColor& fundo, const QColor& texto) {
    QPalette p = w->palette();
    for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(grupo, QPalette::Base, fundo);
        p.setColor(grupo, QPalette::Window, fundo);
        p.setColor(grupo, QPalette::Text, texto);
    }
    w->setPalette(p);
}

}  // namespace

// FormShow hands this title to the tray as its hint before replacing the window's own title.
QString TMenuPrin::TituloProjeto() {
    return QStringLiteral("Comunicação com o Concentrador CompanyTec v15.01ea");
}

TMenuPrin::TMenuPrin(TIntencoesOperador& intencoes, TRelatorioErro& relatorio,
                     TConfiguracao configuracao)
    : m_intencoes(intencoes),
      m_relatorio(relatorio),
      m_avisoAberto(std::move(configuracao.AvisoAberto)),
      m_usaBandeja(configuracao.UsaBandeja) {
    // MontaTela reads m_usaBandeja for the frame's buttons, so it runs only after the initialiser
    // list has set it.
    MontaTela();
}

TMenuPrin::~TMenuPrin() = default;

void TMenuPrin::MontaTela() {
    setObjectName(QStringLiteral("MenuPrin"));
    setWindowTitle(TituloProjeto());
    setWindowIcon(IconePrograma());
    // A title bar without a system menu, and so without caption buttons: the
    // program ends through the tray menu. Without a tray there is no such
    // menu, so the frame keeps its buttons, and its close box takes the same
    // path as "&Sair".
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!m_usaBandeja)
        flags |= Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    setFixedSize(751, 447);
    move(201, 111);

    auto* centro = new QWidget(this);
    auto* coluna = new QVBoxLayout(centro);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    Panel1 = new QWidget(centro);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(25);
    // Fixed x positions side by side: 0, 126, 252, 378 (175 wide, ending at 553).
    SpEncerrantes = Botao(Panel1, "SpEncerrantes", QStringLiteral("&Tirar Encerrantes"),
                          IconeEncerrantes(), QRect(0, 1, 126, 22));
    SpAlteraPreco = Botao(Panel1, "SpAlteraPreco", QStringLiteral("&Alterar Preços"),
                          IconeAlteraPreco(), QRect(126, 1, 126, 22));
    SpeedButton2 = Botao(Panel1, "SpeedButton2", QStringLiteral("Alterar &Data/Hora"),
                         IconeDataHora(), QRect(252, 1, 126, 22));
    SpeedButton1 = Botao(Panel1, "SpeedButton1", QStringLiteral("&Bloquear/Desbloquear Bico"),
                         IconeBloqueio(), QRect(378, 1, 175, 22));
    // Beyond the four: the shift reconciliation, in the room left of the
    // 751-pixel bar.
    SpConferencia = Botao(Panel1, "SpConferencia", QStringLiteral("&Conferência do Turno"),
                          IconeConferencia(), QRect(553, 1, 160, 22));
    connect(SpEncerrantes, &QToolButton::clicked, this, &TMenuPrin::SpEncerrantesClick);
    connect(SpAlteraPreco, &QToolButton::clicked, this, &TMenuPrin::SpAlteraPrecoClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TMenuPrin::SpeedButton2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TMenuPrin::SpeedButton1Click);
    connect(SpConferencia, &QToolButton::clicked, this, &TMenuPrin::SpConferenciaClick);
    coluna->addWidget(Panel1);

    QFont mono(QStringLiteral("Liberation Mono"), 8);
    mono.setStyleHint(QFont::TypeWriter);

    // The header only shows what MostraCabecalho sets: disabled, unfocusable and without scroll
    // bars, it cannot be selected or scrolled.
    CabecalhoLog = new QPlainTextEdit(centro);
    CabecalhoLog->setObjectName(QStringLiteral("CabecalhoLog"));
    CabecalhoLog->setFixedHeight(52);
    QFont negrito = mono;
    negrito.setBold(true);
    CabecalhoLog->setFont(negrito);
    Cores(CabecalhoLog, Qt::black, Qt::blue);
    CabecalhoLog->setReadOnly(true);
    CabecalhoLog->setEnabled(false);
    CabecalhoLog->setFocusPolicy(Qt::NoFocus);
    CabecalhoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    CabecalhoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CabecalhoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    coluna->addWidget(CabecalhoLog);

    VisualizaLog = new QPlainTextEdit(centro);
    VisualizaLog->setObjectName(QStringLiteral("VisualizaLog"));
    VisualizaLog->setFrameShape(QFrame::NoFrame);
    VisualizaLog->setFont(mono);
    Cores(VisualizaLog, Qt::black, QColor(0, 255, 0));
    VisualizaLog->setReadOnly(true);
    VisualizaLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    VisualizaLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VisualizaLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Past 10000 blocks the oldest are dropped from the top, so appending never makes the view
    // hold more than MaximoLinhasLog lines.
    VisualizaLog->setMaximumBlockCount(MaximoLinhasLog);
    // Every change, clear and setPlainText included, recounts the status bar's total.
    connect(VisualizaLog, &QPlainTextEdit::textChanged, this, &TMenuPrin::VisualizaLogChange);
    coluna->addWidget(VisualizaLog, 1);
    setCentralWidget(centro);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    Painel0 = new QLabel(QStringLiteral(" Procurando Abastecimentos"), StatusBar1);
    Painel0->setObjectName(QStringLiteral("Painel0"));
    Painel0->setFixedWidth(250);
    Painel1 = new QLabel(StatusBar1);
    Painel1->setObjectName(QStringLiteral("Painel1"));
    // Wide enough for the count at the view's most lines: a count cut off
    // to "Total de Al" tells the station nothing.
    Painel1->setFixedWidth(Painel1->fontMetrics().horizontalAdvance(
                               QStringLiteral("Total de Abastecimentos: %1").arg(MaximoLinhasLog)) +
                           Painel1->contentsMargins().left() + Painel1->contentsMargins().right() +
                           8);
    StatusBar1->addWidget(Painel0);
    StatusBar1->addWidget(Painel1);
    setStatusBar(StatusBar1);

    // Parented to the window; its double click and "Abrir" both restore the window, "Sair" takes
    // the close path.
    m_icone = new TIconeBandeja(IconePrograma(), this);
    connect(m_icone, &TIconeBandeja::DuploClique, this, &TMenuPrin::CoolTrayIcon1DblClick);
    connect(m_icone, &TIconeBandeja::Abrir, this, &TMenuPrin::Abrir1Click);
    connect(m_icone, &TIconeBandeja::Sair, this, &TMenuPrin::Sair1Click);
    connect(m_icone, &TIconeBandeja::AntesDoMenu, this, &TMenuPrin::AplicacaoEmPrimeiroPlano);
}

void TMenuPrin::MostraInicial() {
    // With a tray the window is not shown at start; the icon brings it up later.
    if (m_usaBandeja)
        return;
    showMinimized();
}

int TMenuPrin::Executa() {
    return m_fim.Executa();
}

// ---------------------------------------------------------------- tray

void TMenuPrin::RestoreMainWindow() {
    // The minimised bit is cleared first, so that show() brings the window up rather than leaving
    // it minimised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMenuPrin::HideMainWindow() {
    hide();
}

void TMenuPrin::AplicacaoEmPrimeiroPlano() {
    // In the tray nothing of the program is showing; the menu comes up alone.
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

void TMenuPrin::CoolTrayIcon1DblClick() {
    // The restore waits for any running polling cycle; ForaDoCiclo runs it at once when none runs.
    m_intencoes.ForaDoCiclo([this] { RestoreMainWindow(); });
}
void TMenuPrin::Abrir1Click() {
    m_intencoes.ForaDoCiclo([this] { RestoreMainWindow(); });
}
void TMenuPrin::Sair1Click() {
    // Goes through closeEvent, with all its waits.
    close();
}

void TMenuPrin::changeEvent(QEvent* evento) {
    QMainWindow::changeEvent(evento);
    // Only with a tray: a minimised window is hidden, leaving the icon as its only trace.
    if (evento->type() == QEvent::WindowStateChange && m_usaBandeja && isMinimized()) {
        // Hiding from inside the state change confuses some window managers.
        QTimer::singleShot(0, this, [this] {
            // Checked again on the deferred turn: the window may have been restored in between.
            if (isMinimized())
                HideMainWindow();
        });
    }
}

// ---------------------------------------------------------------- life

void TMenuPrin::showEvent(QShowEvent* evento) {
    QMainWindow::showEvent(evento);
    // A window manager's restore of a minimised window is no new showing.
    if (!evento->spontaneous())
        m_relatorio.Executa([this] { FormShow(); });
}

void TMenuPrin::FormShow() {
    // Taken before the title changes, so the hint keeps the earlier title.
    m_icone->DefineHint(windowTitle());
    setWindowTitle(QStringLiteral("Varmeno for Windows - Comunicador CompanyTec ") + m_versao);
}

void TMenuPrin::closeEvent(QCloseEvent* evento) {
    // Signals, the tray menu and a message box's own loop can all ask for
    // the close inside a cycle; the cycle finishes first.
    if (m_intencoes.CicloEmAndamento()) {
        // The ignored close is asked again once the cycle ends, and then passes this test.
        evento->ignore();
        m_intencoes.ForaDoCiclo([this] { close(); });
        return;
    }
    // Nor does it cut an operator's action short: the open screens are asked
    // to close, and the window closes once every action has ended.
    if (TOcupacao::AlgumaOcupada() && !m_fechada) {
        // The QPointer stops the callback from touching a window already destroyed when the last
        // action frees.
        evento->ignore();
        const QPointer<TMenuPrin> janela(this);
        TOcupacao::QuandoTodasLivres([janela] {
            if (janela)
                janela->close();
        });
        // Called after the callback is registered, so a screen that closes at once still leads
        // back to close().
        m_intencoes.FechaTelas();
        return;
    }
    // A second request (Ctrl+C twice, a signal after "&Sair") finds the
    // port already closed and the end already asked for.
    if (m_fechada) {
        // Accepted without running FormClose or Pede again: the second Ctrl+C simply closes.
        evento->accept();
        return;
    }
    if (!FormCloseQuery()) {
        evento->ignore();
        return;
    }
    // Set before FormClose, so a close asked during FormClose takes the m_fechada path and does
    // not run FormClose twice.
    m_fechada = true;
    m_relatorio.Executa([this] { m_intencoes.FormClose(); });
    evento->accept();
    // Closing the main window ends the application.
    m_fim.Pede();
}

// ---------------------------------------------------------------- toolbar

void TMenuPrin::ExecutaAcao(TIntencoesOperador::TAcao acao) {
    if (m_intencoes.CicloEmAndamento()) {
        const QPointer<TMenuPrin> janela(this);
        // The QPointer is for a window destroyed before the cycle ends; the action is then
        // dropped.
        m_intencoes.ForaDoCiclo([janela, acao] {
            if (janela)
                janela->ExecutaAcao(acao);
        });
        return;
    }
    // The occupation wraps the report, so the action is held as busy work for its whole run,
    // errors included.
    m_ocupacao.Executa([&] { m_relatorio.Executa([&] { m_intencoes.Executa(acao); }); });
}

void TMenuPrin::SpEncerrantesClick() {
    ExecutaAcao(TIntencoesOperador::TAcao::TirarEncerrantes);
}

void TMenuPrin::SpAlteraPrecoClick() {
    ExecutaAcao(TIntencoesOperador::TAcao::AlteraPreco);
}

void TMenuPrin::SpeedButton1Click() {
    ExecutaAcao(TIntencoesOperador::TAcao::BloqueiaBico);
}

void TMenuPrin::SpConferenciaClick() {
    ExecutaAcao(TIntencoesOperador::TAcao::ConferenciaTurno);
}

void TMenuPrin::SpeedButton2Click() {
    ExecutaAcao(TIntencoesOperador::TAcao::AcertaRelogio);
}

// ---------------------------------------------------------------- log views

void TMenuPrin::VisualizaLogChange() {
    const QTextDocument* doc = VisualizaLog->document();
    // An empty document still has one block, so without this test a cleared view would read "Total
    // de Abastecimentos: 1".
    const int linhas = doc->isEmpty() ? 0 : doc->blockCount();
    Painel1->setText(QStringLiteral("Total de Abastecimentos: ") + QString::number(linhas));
}

void TMenuPrin::MostraCabecalho(const QStringList& linhas) {
    CabecalhoLog->setPlainText(linhas.join(QLatin1Char('\n')));
}

void TMenuPrin::LimpaLog() {
    VisualizaLog->clear();
}

void TMenuPrin::CarregaLog(const QStringList& linhas) {
    const qsizetype inicio = std::max<qsizetype>(0, linhas.size() - MaximoLinhasLog);
    VisualizaLog->setPlainText(linhas.mid(inicio).join(QLatin1Char('\n')));
}

void TMenuPrin::AcrescentaLinhaLog(const QString& linha) {
    VisualizaLog->appendPlainText(linha);
    // Scrolls the view to the newest line.
    VisualizaLog->moveCursor(QTextCursor::End);
}

void TMenuPrin::MostraStatus(const QString& texto) {
    Painel0->setText(texto);
}

void TMenuPrin::MostraSituacao(const TEstadoCiclo& estado) {
    m_situacao = estado.Situacao;
    AtualizaBandeja();
}

void TMenuPrin::AtualizaBandeja() {
    const TSituacaoEstacao& s = m_situacao;
    // An empty AvisoAberto counts as no box open; testing it first avoids calling an empty
    // std::function.
    m_icone->DefineAlertas(TAlertasBandeja{.BancoInacessivel = s.BancoInacessivel,
                                           .Pendentes = s.Pendentes,
                                           .Retidos = s.Retidos,
                                           .PrecoDivergente = s.PrecoDivergente,
                                           .RelogioConcentrador = s.RelogioConcentrador,
                                           .AvisoAberto = m_avisoAberto && m_avisoAberto(),
                                           .ArquivoInutilizavel = s.ArquivoInutilizavel});
    // Without a tray host the minimised window is what the station sees.
    if (!m_usaBandeja)
        setWindowIcon(m_icone->IconeAtual());
}

void TMenuPrin::PedeFechamento() {
    // Queued, so the close happens on a later turn of the event loop, outside the caller;
    // FechaJanela closes at once.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void TMenuPrin::FechaJanela() {
    close();
}

void TMenuPrin::AguardaBanco(bool aguardando) {
    if (aguardando) {
        // Only the first of several "waiting" calls saves the hint, so the saved one is never the
        // waiting text itself.
        if (!m_hintAntesDaEspera)
            m_hintAntesDaEspera = m_icone->Hint();
        m_icone->DefineHint(QStringLiteral("Aguardando o banco de dados..."));
    } else if (m_hintAntesDaEspera) {
        m_icone->DefineHint(*m_hintAntesDaEspera);
        m_hintAntesDaEspera.reset();
    }
}

void TMenuPrin::PedeFimAplicacao(int codigo) {
    // Executa honours this request even when it was made before the loop started.
    m_fim.Pede(codigo);
}
