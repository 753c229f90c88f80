/*
 * Builds and drives the shift reconciliation screen. The first tab holds a shift picker, the
 * per-nozzle grid and a chart, all fed from TConferenciaTurno; the second holds
 * TAbaLivroEncerrantes for a period's book. Every button and combo change runs through
 * ExecutaAcao, and each action disables the controls with a guard from DesabilitaAteOFim that
 * turns them back on when it leaves, if the screen still exists. Long jobs report through
 * MostraRodape and Andamento, which let events run so that BtCancelar can set m_cancelado. The
 * first reconciliation waits until the screen is shown, and m_conferida then gates reading
 * totalizers and exporting the shift.
 */
#include "conferencia/TelaConferenciaTurno.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Dialogos.h"
#include "base/Relogio.h"
#include "base/Utilitarios.h"
#include "conferencia/ExportaConferencia.h"
#include "conferencia/GradeConferencia.h"
#include "conferencia/GraficoConferencia.h"
#include "conferencia/RelatorioPdf.h"
#include "conferencia/TelaLivroEncerrantes.h"
#include "data/DataSet.h"
#include "screens/GradeBicos.h"
#include "screens/LeituraEncerrante.h"

// MontaTela must run first, because FormCreate uses AbaLivro, CbTurno, MvTurno and the buttons
// built there.
TFConferenciaTurno::TFConferenciaTurno(TAmbienteTela ambiente, QWidget* pai)
    : TFrmBasico(std::move(ambiente), pai) {
    setObjectName(QStringLiteral("FConferenciaTurno"));
    MontaTela();
    FormCreate();
}

TFConferenciaTurno::~TFConferenciaTurno() = default;

void TFConferenciaTurno::MontaTela() {
    setWindowTitle(QStringLiteral("Conferência do Turno"));
    // A fixed border like every screen; it fits a 1024 x 768 display.
    setFixedSize(1000, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    Abas = new QTabWidget(this);
    Abas->setObjectName(QStringLiteral("Abas"));
    Abas->addTab(MontaAbaTurno(), QStringLiteral("Conferência do t&urno"));
    AbaLivro = new TAbaLivroEncerrantes(Ambiente().CnVarmeno(), Ambiente().DiretorioPrograma);
    Abas->addTab(AbaLivro, QStringLiteral("&Livro de encerrantes (período)"));
    // This is wired after AbaLivro exists, since its buttons are connected to this screen's
    // actions.
    LigaAbaLivro();
    layout->addWidget(Abas, 1);
    // Switching tabs changes which buttons apply: reading totalizers works only on the shift tab,
    // and exports depend on each tab's own state. The controls are recomputed unless Ocupada
    // reports a running action, whose guard will re-enable them.
    connect(Abas, &QTabWidget::currentChanged, this, [this] {
        if (!Ocupada())
            HabilitaControles(true);
    });

    // The buttons never auto-default, so Enter in the combo or the date fields does not press one.
    auto botao = [this](const char* nome, const QString& texto, QStyle::StandardPixmap glifo) {
        auto* b = new QPushButton(style()->standardIcon(glifo), texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        return b;
    };
    BtLerEncerrantes = botao("BtLerEncerrantes", QStringLiteral("Ler &Encerrantes do Concentrador"),
                             QStyle::SP_BrowserReload);
    BtCsv = botao("BtCsv", QStringLiteral("Exportar &CSV"), QStyle::SP_DialogSaveButton);
    BtPdf = botao("BtPdf", QStringLiteral("Exportar &PDF"), QStyle::SP_DialogSaveButton);
    BtFechar = botao("BtFechar", QStringLiteral("&Fechar"), QStyle::SP_DialogCloseButton);
    BarraProgresso = new QProgressBar(this);
    BarraProgresso->setObjectName(QStringLiteral("BarraProgresso"));
    BarraProgresso->setVisible(false);
    BtCancelar = botao("BtCancelar", QStringLiteral("Cancela&r"), QStyle::SP_DialogCancelButton);
    BtCancelar->setVisible(false);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BtLerEncerrantes);
    botoes->addStretch(1);
    botoes->addWidget(BarraProgresso, 2);
    botoes->addWidget(BtCancelar);
    botoes->addWidget(BtCsv);
    botoes->addWidget(BtPdf);
    botoes->addWidget(BtFechar);
    layout->addLayout(botoes);
    connect(BtLerEncerrantes, &QPushButton::clicked, this,
            [this] { ExecutaAcao([this] { BtLerEncerrantesClick(); }); });
    connect(BtCsv, &QPushButton::clicked, this, [this] { ExecutaAcao([this] { BtCsvClick(); }); });
    connect(BtPdf, &QPushButton::clicked, this, [this] { ExecutaAcao([this] { BtPdfClick(); }); });
    connect(BtFechar, &QPushButton::clicked, this,
            [this] { ExecutaFechamento([this] { BtFecharClick(); }); });
    // Pressed while the job runs: it only asks it to stop at its next step.
    connect(BtCancelar, &QPushButton::clicked, this, [this] { m_cancelado = true; });

    StRodape = new QStatusBar(this);
    StRodape->setObjectName(QStringLiteral("StRodape"));
    StRodape->setSizeGripEnabled(false);
    StRodape->setFixedHeight(18);
    PainelRodape = new QLabel(StRodape);
    PainelRodape->setObjectName(QStringLiteral("PainelRodape"));
    StRodape->addWidget(PainelRodape, 1);
    layout->addWidget(StRodape);

    // CbTurno and GridConferencia exist by now, because MontaAbaTurno ran when the first tab was
    // added.
    setTabOrder(CbTurno, GridConferencia);
    setTabOrder(GridConferencia, BtLerEncerrantes);
    setTabOrder(BtLerEncerrantes, BtCsv);
    setTabOrder(BtCsv, BtPdf);
    setTabOrder(BtPdf, BtFechar);

    // Owned by the screen, so the base form binds it to the connection.
    MvTurno = new TDataSet(this);
    MvTurno->setObjectName(QStringLiteral("MvTurno"));
}

// The tab is created without a parent and handed to the tab widget through addTab, which reparents
// it.
QWidget* TFConferenciaTurno::MontaAbaTurno() {
    auto* aba = new QWidget;
    auto* layout = new QVBoxLayout(aba);
    layout->setContentsMargins(4, 4, 4, 4);
    LbTurno = new QLabel(QStringLiteral("&Turno:"), aba);
    LbTurno->setObjectName(QStringLiteral("LbTurno"));
    CbTurno = new QComboBox(aba);
    CbTurno->setObjectName(QStringLiteral("CbTurno"));
    LbTurno->setBuddy(CbTurno);
    // This is connected before PreencheTurnos fills the list; the fill blocks the signal, so
    // rebuilding the list does not start a reconciliation.
    connect(CbTurno, &QComboBox::currentIndexChanged, this,
            [this] { ExecutaAcao([this] { CbTurnoChange(); }); });
    auto* linha = new QHBoxLayout;
    linha->addWidget(LbTurno);
    linha->addWidget(CbTurno, 1);
    layout->addLayout(linha);

    LbPeriodo = new QLabel(aba);
    LbPeriodo->setObjectName(QStringLiteral("LbPeriodo"));
    layout->addWidget(LbPeriodo);

    GridConferencia = CriaGradeConferencia(
        CabecalhosTurno(true), {30, 70, 68, 68, 80, 62, 60, 50, 58, 56, 56, 54, 56, 66}, aba);
    GridConferencia->setObjectName(QStringLiteral("GridConferencia"));
    layout->addWidget(GridConferencia, 3);

    GraficoConferencia = new QChartView(aba);
    GraficoConferencia->setObjectName(QStringLiteral("GraficoConferencia"));
    GraficoConferencia->setRenderHint(QPainter::Antialiasing);
    GraficoConferencia->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(GraficoConferencia, 2);
    return aba;
}

void TFConferenciaTurno::FormCreate() {
    TFrmBasico::FormCreate();
    // Built after TFrmBasico::FormCreate, with the screen's connection and program directory, the
    // same ones AbaLivro was given.
    m_conferencia =
        std::make_unique<TConferenciaTurno>(Ambiente().CnVarmeno(), Ambiente().DiretorioPrograma);
    // The screen cannot go away here: a close waits for the action.
    m_conferencia->DefineProgresso([this](const QString& texto) { MostraRodape(texto); });
    AbaLivro->DefineProgresso([this](const QString& texto) { MostraRodape(texto); });
    AbaLivro->DefineAndamento([this](int feitas, int partes) {
        // A part is a week: a week or less needs no bar.
        if (partes <= 1)
            return !m_cancelado;
        // The bar shows weeks for the book and a percentage for the PDF, so each job sets its own
        // format before reporting.
        BarraProgresso->setFormat(QStringLiteral("%v de %m semanas"));
        return Andamento(feitas, partes);
    });
    // The period defaults to the current month so far, from the 1st to today, by the screen's
    // clock.
    const QDate hoje = Ambiente().Relogio->Agora().date();
    AbaLivro->DtDe->setDate(QDate(hoje.year(), hoje.month(), 1));
    AbaLivro->DtAte->setDate(hoje);
    PreencheTurnos();
    // Everything is off until a shift is reconciled, except Fechar, and the combo when there is a
    // shift to pick.
    HabilitaControles(false);
    BtFechar->setEnabled(true);
    CbTurno->setEnabled(!m_turnos.empty());
}

void TFConferenciaTurno::showEvent(QShowEvent* evento) {
    TFrmBasico::showEvent(evento);
    // Only the first show starts a reconciliation; later shows keep what is already on screen.
    if (!m_primeiraExibicao)
        return;
    m_primeiraExibicao = false;
    // With a large MvAbast the reconciliation takes a while: it runs once the
    // screen is up, saying what it is doing.
    QTimer::singleShot(0, this, [this] {
        // The screen may have been hidden or closed before the zero-delay timer fired.
        if (isVisible())
            ExecutaAcao([this] { Confere(); });
    });
}

void TFConferenciaTurno::PreencheTurnos() {
    const QDateTime agora = Ambiente().Relogio->Agora();
    m_turnos.clear();
    // The open shift, if any, goes first so the combo opens on it, and the recent list skips it by
    // Controle so it is not listed twice.
    const std::optional<TTurnoConferencia> aberto = TConferenciaTurno::TurnoAberto(*MvTurno, agora);
    if (aberto)
        m_turnos.push_back(*aberto);
    for (TTurnoConferencia& t : m_conferencia->TurnosRecentes(agora)) {
        if (!aberto || t.Controle != aberto->Controle)
            m_turnos.push_back(std::move(t));
    }
    // Signals are blocked so that clearing and refilling the combo does not fire CbTurnoChange.
    const QSignalBlocker bloqueio(CbTurno);
    CbTurno->clear();
    for (const TTurnoConferencia& t : m_turnos)
        CbTurno->addItem((t.Aberto ? QStringLiteral("Turno aberto ") : QStringLiteral("Turno ")) +
                         t.Texto());
    // With no shifts a placeholder item is shown, but m_turnos stays empty, so Confere's index
    // check ignores it and the combo stays disabled.
    if (m_turnos.empty()) {
        CbTurno->addItem(QStringLiteral("Nenhum turno em MvTurno"));
        PainelRodape->setText(QStringLiteral("Não há turno para conferir."));
    }
}

bool TFConferenciaTurno::NoLivro() const {
    // Index 1 is the period tab, the second tab added in MontaTela.
    return Abas->currentIndex() == 1;
}

QString TFConferenciaTurno::Celula(int linha, int coluna) const {
    return TextoCelula(GridConferencia, linha, coluna);
}

bool TFConferenciaTurno::LinhaVermelha(int linha) const {
    return ::LinhaVermelha(GridConferencia, linha);
}

bool TFConferenciaTurno::LinhaAmarela(int linha) const {
    return ::LinhaAmarela(GridConferencia, linha);
}

// BtLerEncerrantes needs the shift tab, a finished reconciliation and an open shift. The exports
// follow the current tab: an opened book on the period tab, a reconciled shift on the shift tab.
void TFConferenciaTurno::HabilitaControles(bool habilitados) {
    const bool livro = NoLivro();
    CbTurno->setEnabled(habilitados && !m_turnos.empty());
    AbaLivro->HabilitaControles(habilitados);
    BtLerEncerrantes->setEnabled(habilitados && !livro && m_conferida &&
                                 m_conferencia->Turno().Aberto);
    const bool exporta = livro ? AbaLivro->LivroAberto() : m_conferida;
    BtCsv->setEnabled(habilitados && exporta);
    BtPdf->setEnabled(habilitados && exporta);
}

// The guard holds a QPointer, so re-enabling is skipped if the screen was destroyed while the
// action let events run.
THabilitaAoSair TFConferenciaTurno::DesabilitaAteOFim() {
    HabilitaControles(false);
    const QPointer<TFConferenciaTurno> tela(this);
    return THabilitaAoSair([tela] {
        if (tela)
            tela->HabilitaControles(true);
    });
}

bool TFConferenciaTurno::Andamento(int feitos, int total) {
    // The range is at least 1, so a zero total still gives a valid bar, and the value is clamped
    // to the total.
    BarraProgresso->setRange(0, std::max(total, 1));
    BarraProgresso->setValue(std::min(feitos, total));
    BarraProgresso->setVisible(true);
    BtCancelar->setVisible(true);
    BtCancelar->setEnabled(true);
    // Events run here so Cancelar can be clicked; the result is false when DeixaEventosRodarem
    // returns false or Cancelar was pressed.
    return DeixaEventosRodarem() && !m_cancelado;
}

void TFConferenciaTurno::EscondeAndamento() {
    BarraProgresso->setVisible(false);
    BtCancelar->setVisible(false);
}

bool TFConferenciaTurno::MostraRodape(const QString& texto) {
    PainelRodape->setText(texto);
    return DeixaEventosRodarem();
}

// --- The shift -----------------------------------------------------------------

void TFConferenciaTurno::CbTurnoChange() {
    Confere();
}

void TFConferenciaTurno::Confere() {
    const int indice = CbTurno->currentIndex();
    // A placeholder item or an empty list leaves no shift to reconcile.
    if (indice < 0 || indice >= int(m_turnos.size()))
        return;
    const THabilitaAoSair habilita = DesabilitaAteOFim();
    // This is cleared before the long call, so if the call throws, the screen does not claim a
    // reconciliation and the exports stay off.
    m_conferida = false;
    QElapsedTimer tempo;
    tempo.start();
    m_conferencia->Confere(m_turnos[std::size_t(indice)], Ambiente().Relogio->Agora());
    m_conferida = true;
    m_resumo = QStringLiteral("%1 bicos conferidos, ").arg(m_conferencia->Linhas().size()) +
               ResumoSituacoes(m_conferencia->Total(), QStringLiteral("todos conferem")) +
               QStringLiteral(" (%1 s)").arg(
                   FormatFloat(QStringLiteral("0.0"), double(tempo.elapsed()) / 1000.0));
    Mostra();
}

void TFConferenciaTurno::Mostra() {
    const TTurnoConferencia& turno = m_conferencia->Turno();
    QString periodo = turno.Texto() + (turno.Aberto ? QStringLiteral(" (aberto)") : QString());
    if (!m_conferencia->NomePosto().isEmpty())
        periodo = m_conferencia->NomePosto() + QStringLiteral(" - ") + periodo;
    LbPeriodo->setText(periodo);

    const std::vector<TLinhaConferencia>& linhas = m_conferencia->Linhas();
    PreencheGrade(GridConferencia, TabelaTurno(linhas), NumericasTurno());
    // Where each end comes from, in full, on the numbers themselves.
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const int linha = int(i);
        const TLinhaConferencia& l = linhas[i];
        const QString abertura = OrigemCompleta(l.OrigemAbertura, l.MomentoAbertura);
        const QString fechamento = OrigemCompleta(l.OrigemFechamento, l.MomentoFechamento);
        GridConferencia->item(linha, TColunaTurno::Inicial)->setToolTip(abertura);
        GridConferencia->item(linha, TColunaTurno::Final)->setToolTip(fechamento);
        GridConferencia->item(linha, TColunaTurno::Origem)
            ->setToolTip(abertura + QStringLiteral(" / ") + fechamento);
    }
    // setChart releases the previous chart without deleting it, so it is deleted here, once the
    // view holds the new one.
    QChart* anterior = GraficoConferencia->chart();
    GraficoConferencia->setChart(GraficoPorBico(linhas));
    delete anterior;
    PainelRodape->setText(m_resumo);
}

void TFConferenciaTurno::BtLerEncerrantesClick() {
    // These repeat the button's enable conditions, because the action runs only after events may
    // have changed them.
    if (NoLivro() || !m_conferida || !m_conferencia->Turno().Aberto)
        return;
    const THabilitaAoSair habilita = DesabilitaAteOFim();
    // Copied: the rows are redone once the readings are in.
    std::vector<std::pair<QString, QString>> bicos;
    for (const TLinhaConferencia& l : m_conferencia->Linhas())
        bicos.emplace_back(l.CodBico, l.CodConcentrador);
    QHash<QString, double> leituras;
    QStringList invalidas;
    for (const auto& [bico, codigo] : bicos) {
        // A false result means the screen went away while events ran, so the loop stops without
        // touching it further.
        if (!MostraRodape(QStringLiteral("Aguarde, lendo o encerrante do Bico: ") + bico))
            return;
        std::optional<double> valor;
        try {
            valor = LeEncerranteBico(Ambiente().Driver(), codigo);
        } catch (const std::exception&) {
            // What was read before stays; the rest keeps the stored totalizer.
            m_conferencia->DefineLeituras(leituras);
            Mostra();
            Ambiente().Dialogos->Informacao(
                QStringLiteral("Erro ao consultar o encerrante do Bico: ") + codigo);
            return;
        }
        // A reading of another nozzle, or none, is no reading.
        if (valor)
            leituras[bico] = *valor;
        else
            invalidas.append(bico);
    }
    // Read again whole: fuelings stored meanwhile, older dates too.
    m_conferencia->DefineLeituras(leituras);
    // The summary lists the nozzles whose reading was invalid before the situation counts of the
    // redone rows.
    m_resumo = QStringLiteral("Encerrantes lidos do concentrador");
    if (!invalidas.isEmpty())
        m_resumo +=
            QStringLiteral("; leitura inválida nos bicos ") + invalidas.join(QStringLiteral(", "));
    m_resumo += QStringLiteral(": ") +
                ResumoSituacoes(m_conferencia->Total(), QStringLiteral("todos conferem")) +
                QLatin1Char('.');
    Mostra();
}

// --- Exports -------------------------------------------------------------------

QString TFConferenciaTurno::PastaExportacao() const {
    // A configured export folder takes precedence over the default.
    if (!Ambiente().PastaExportacao.isEmpty())
        return Ambiente().PastaExportacao;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Conferencias"));
}

void TFConferenciaTurno::Exporta(const QString& nome, const QByteArray& conteudo) {
    // The message shows the path GravaExportacao returns, worded by the current tab.
    const QString caminho = GravaExportacao(PastaExportacao(), nome, conteudo);
    Ambiente().Dialogos->Informacao((NoLivro() ? QStringLiteral("Livro de encerrantes gravado em ")
                                               : QStringLiteral("Conferência gravada em ")) +
                                    caminho);
}

void TFConferenciaTurno::BtCsvClick() {
    const QDateTime agora = Ambiente().Relogio->Agora();
    const TLivroPeriodo& livro = AbaLivro->Livro();
    // Each tab exports only what it has ready; otherwise the click does nothing.
    if (NoLivro() && AbaLivro->LivroAberto())
        Exporta(NomeExportacaoLivro(livro.De(), livro.Ate(), agora, QStringLiteral("csv")),
                CsvLivro(livro, agora));
    else if (!NoLivro() && m_conferida)
        Exporta(NomeExportacaoTurno(m_conferencia->Turno(), agora, QStringLiteral("csv")),
                CsvTurno(*m_conferencia, agora));
}

void TFConferenciaTurno::BtPdfClick() {
    const QDateTime agora = Ambiente().Relogio->Agora();
    const TLivroPeriodo& livro = AbaLivro->Livro();
    if (NoLivro() && AbaLivro->LivroAberto()) {
        MostraRodape(QStringLiteral("Aguarde, gerando o PDF..."));
        // Reset here, since a cancel left over from an earlier job would otherwise stop this PDF
        // at once.
        m_cancelado = false;
        QByteArray pdf;
        try {
            BarraProgresso->setFormat(QStringLiteral("PDF: %p%"));
            pdf = PdfLivro(livro, agora,
                           [this](int feitos, int total) { return Andamento(feitos, total); });
        } catch (const ECancelado&) {
            EscondeAndamento();
            PainelRodape->setText(QStringLiteral("PDF cancelado: nenhum arquivo gravado."));
            return;
        }
        EscondeAndamento();
        Exporta(NomeExportacaoLivro(livro.De(), livro.Ate(), agora, QStringLiteral("pdf")), pdf);
        PainelRodape->setText(AbaLivro->Resumo());
    } else if (!NoLivro() && m_conferida) {
        // The shift's PDF is made without a progress callback, so it shows no bar and cannot be
        // cancelled.
        Exporta(NomeExportacaoTurno(m_conferencia->Turno(), agora, QStringLiteral("pdf")),
                PdfTurno(*m_conferencia, agora));
    }
}

void TFConferenciaTurno::BtFecharClick() {
    close();
}

// --- The period's tab ----------------------------------------------------------

void TFConferenciaTurno::LigaAbaLivro() {
    // Each period button runs its member function through ExecutaAcao, like the screen's own
    // buttons.
    const auto liga = [this](QPushButton* botao, void (TFConferenciaTurno::*acao)()) {
        connect(botao, &QPushButton::clicked, this,
                [this, acao] { ExecutaAcao([this, acao] { (this->*acao)(); }); });
    };
    liga(AbaLivro->BtDia, &TFConferenciaTurno::BtDiaClick);
    liga(AbaLivro->BtSemana, &TFConferenciaTurno::BtSemanaClick);
    liga(AbaLivro->BtMes, &TFConferenciaTurno::BtMesClick);
    liga(AbaLivro->BtAbrirLivro, &TFConferenciaTurno::BtAbrirLivroClick);
}

void TFConferenciaTurno::BtAbrirLivroClick() {
    AbreLivro(&TAbaLivroEncerrantes::AbreDatas);
}

void TFConferenciaTurno::BtDiaClick() {
    AbreLivro(&TAbaLivroEncerrantes::AbreDia);
}

void TFConferenciaTurno::BtSemanaClick() {
    AbreLivro(&TAbaLivroEncerrantes::AbreSemana);
}

void TFConferenciaTurno::BtMesClick() {
    AbreLivro(&TAbaLivroEncerrantes::AbreMes);
}

void TFConferenciaTurno::AbreLivro(bool (TAbaLivroEncerrantes::*abre)(const QDateTime&)) {
    const THabilitaAoSair habilita = DesabilitaAteOFim();
    // Cleared so that a past cancel does not stop this opening.
    m_cancelado = false;
    // This local guard hides the bar and Cancelar on every way out, including an exception thrown
    // from the tab.
    struct TEsconde {
        TFConferenciaTurno* Tela;
        ~TEsconde() { Tela->EscondeAndamento(); }
    } esconde{this};
    // The tab's opening functions take the current time and return false when cancelled, leaving
    // the shown book as it was.
    if (!(AbaLivro->*abre)(Ambiente().Relogio->Agora())) {
        PainelRodape->setText(
            QStringLiteral("Abertura do livro cancelada: o livro mostrado não mudou."));
        return;
    }
    PainelRodape->setText(AbaLivro->Resumo());
}
