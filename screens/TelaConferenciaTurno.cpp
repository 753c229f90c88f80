/*
 * The shift reconciliation screen. It lists the open shift and the recent ones and, for each
 * nozzle, compares the litres by totalizer with the litres recorded, showing the result as a grid,
 * a bar chart and a footer summary. TConferenciaTurno does the reconciling. The screen picks the
 * shift, runs Confere through ExecutaAcao when it is first shown and on each change of shift, can
 * read the final totalizers live from the concentrator, and writes the result to a CSV file or a
 * one-page PDF. m_conferida gates every button but Fechar, and DesabilitaAteOFim disables the
 * controls while an action runs and enables them again when it ends.
 */
#include "screens/TelaConferenciaTurno.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/Relogio.h"
#include "base/Utilitarios.h"
#include "capture/ContinuidadeAbastecimentos.h"
#include "data/DataSet.h"
#include "screens/GradeBicos.h"
#include "screens/HabilitaAoSair.h"
#include "screens/LeituraEncerrante.h"

// The open screen, cleared by FormClose; being a QPointer, it also turns null if the screen is
// deleted.
QPointer<TFConferenciaTurno> FConferenciaTurno;

namespace {

// The text colour of divergent rows; LinhaVermelha spots a red row by comparing an item's
// foreground with this exact colour.
const QColor Vermelho(176, 0, 0);
const QColor FundoVermelho(255, 226, 226);

// Returns a new chart with two bars per nozzle; the caller owns it, and the sets, series and axes
// belong to it.
QChart* CriaGrafico(const std::vector<TLinhaConferencia>& linhas) {
    auto* encerrante = new QBarSet(QStringLiteral("Litros pelo encerrante"));
    auto* gravados = new QBarSet(QStringLiteral("Litros gravados"));
    encerrante->setColor(QColor(40, 90, 170));
    gravados->setColor(QColor(90, 170, 80));
    QStringList bicos;
    double maior = 0;
    for (const TLinhaConferencia& l : linhas) {
        *encerrante << l.LitrosEncerrante;
        *gravados << l.LitrosGravados;
        // A nozzle that does not agree is marked under its bars too.
        bicos << (l.Divergente ? l.CodBico + QStringLiteral(" (!)") : l.CodBico);
        // maior ends as the tallest bar of either set and sizes the litre axis.
        maior = std::max({maior, l.LitrosEncerrante, l.LitrosGravados});
    }
    auto* serie = new QBarSeries;
    serie->append(encerrante);
    serie->append(gravados);
    auto* grafico = new QChart;
    grafico->addSeries(serie);
    auto* eixoBicos = new QBarCategoryAxis;
    eixoBicos->append(bicos);
    grafico->addAxis(eixoBicos, Qt::AlignBottom);
    serie->attachAxis(eixoBicos);
    auto* eixoLitros = new QValueAxis;
    eixoLitros->setLabelFormat(QStringLiteral("%.0f"));
    // Adds five percent of headroom, so maior 400 gives 0 to 420 before applyNiceNumbers rounds
    // the ends; with no litres at all the range is 0 to 1 so the axis still has a span.
    eixoLitros->setRange(0, maior > 0 ? maior * 1.05 : 1);
    eixoLitros->applyNiceNumbers();
    eixoLitros->setTitleText(QStringLiteral("litros"));
    grafico->addAxis(eixoLitros, Qt::AlignLeft);
    serie->attachAxis(eixoLitros);
    grafico->setTitle(QStringLiteral("Litros por bico: pelo encerrante e gravados"));
    grafico->legend()->setAlignment(Qt::AlignRight);
    grafico->setAnimationOptions(QChart::NoAnimation);
    grafico->setMargins(QMargins(4, 4, 4, 4));
    return grafico;
}

}  // namespace

// MontaTela runs before FormCreate so that MvTurno already exists when the base binds the screen's
// datasets.
TFConferenciaTurno::TFConferenciaTurno(TAmbienteTela ambiente, QWidget* pai)
    : TFrmBasico(std::move(ambiente), pai) {
    setObjectName(QStringLiteral("FConferenciaTurno"));
    MontaTela();
    FormCreate();
}

TFConferenciaTurno::~TFConferenciaTurno() = default;

void TFConferenciaTurno::MontaTela() {
    setWindowTitle(QStringLiteral("Conferência do Turno"));
    setFixedSize(940, 570);

    LbTurno = new QLabel(QStringLiteral("&Turno:"), this);
    LbTurno->setObjectName(QStringLiteral("LbTurno"));
    LbTurno->setGeometry(8, 8, 44, 22);
    CbTurno = new QComboBox(this);
    CbTurno->setObjectName(QStringLiteral("CbTurno"));
    CbTurno->setGeometry(52, 6, 640, 24);
    LbTurno->setBuddy(CbTurno);
    connect(CbTurno, &QComboBox::currentIndexChanged, this,
            [this] { ExecutaAcao([this] { CbTurnoChange(); }); });

    LbPeriodo = new QLabel(this);
    LbPeriodo->setObjectName(QStringLiteral("LbPeriodo"));
    LbPeriodo->setGeometry(8, 34, 924, 18);

    GridConferencia = CriaGridBombas(ColunasGrid, this);
    GridConferencia->setObjectName(QStringLiteral("GridConferencia"));
    GridConferencia->setGeometry(4, 56, 932, 246);
    // A long cause wraps in its cell instead of hiding behind an ellipsis.
    GridConferencia->setWordWrap(true);
    GridConferencia->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridConferencia->setFrameShape(QFrame::StyledPanel);
    GridConferencia->horizontalHeader()->setFixedHeight(32);
    GridConferencia->horizontalHeader()->setStretchLastSection(true);
    GridConferencia->setHorizontalHeaderLabels(
        {QStringLiteral("Bico"), QStringLiteral("Descrição"), QStringLiteral("Encerrante\ninicial"),
         QStringLiteral("Encerrante\nfinal"), QStringLiteral("Litros pelo\nencerrante"),
         QStringLiteral("Litros\ngravados"), QStringLiteral("Diferença\n(l)"),
         QStringLiteral("Diferença\n(R$)"), QStringLiteral("Abaste-\ncimentos"),
         QStringLiteral("Causa provável")});
    // Widths for the columns before ColCausa, read by column index; the last column stretches to
    // fill what remains.
    const int larguras[] = {36, 120, 76, 76, 70, 64, 62, 62, 58};
    for (int c = 0; c < ColCausa; ++c)
        GridConferencia->setColumnWidth(c, larguras[c]);
    GridConferencia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridConferencia->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridConferencia->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid starts empty; Mostra sets the rows after the first reconciliation.
    GridConferencia->setRowCount(0);

    GraficoConferencia = new QChartView(this);
    GraficoConferencia->setObjectName(QStringLiteral("GraficoConferencia"));
    GraficoConferencia->setGeometry(4, 306, 932, 214);
    GraficoConferencia->setRenderHint(QPainter::Antialiasing);
    // With no focus the chart stays out of the Tab order.
    GraficoConferencia->setFocusPolicy(Qt::NoFocus);

    auto botao = [this](const char* nome, const QString& texto, QRect r,
                        QStyle::StandardPixmap glifo) {
        auto* b = new QPushButton(style()->standardIcon(glifo), texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setGeometry(r);
        // No button becomes the dialog's default on focus, so Enter is left to the base form.
        b->setAutoDefault(false);
        return b;
    };
    BtLerEncerrantes = botao("BtLerEncerrantes", QStringLiteral("Ler &Encerrantes do Concentrador"),
                             QRect(4, 526, 240, 25), QStyle::SP_BrowserReload);
    BtCsv = botao("BtCsv", QStringLiteral("Exportar &CSV"), QRect(606, 526, 108, 25),
                  QStyle::SP_DialogSaveButton);
    BtPdf = botao("BtPdf", QStringLiteral("Exportar &PDF"), QRect(718, 526, 108, 25),
                  QStyle::SP_DialogSaveButton);
    BtFechar = botao("BtFechar", QStringLiteral("&Fechar"), QRect(830, 526, 106, 25),
                     QStyle::SP_DialogCloseButton);
    connect(BtLerEncerrantes, &QPushButton::clicked, this,
            [this] { ExecutaAcao([this] { BtLerEncerrantesClick(); }); });
    connect(BtCsv, &QPushButton::clicked, this, [this] { ExecutaAcao([this] { BtCsvClick(); }); });
    connect(BtPdf, &QPushButton::clicked, this, [this] { ExecutaAcao([this] { BtPdfClick(); }); });
    // Fechar goes through ExecutaFechamento so that it also works while an action runs; the close
    // then waits for that action to end.
    connect(BtFechar, &QPushButton::clicked, this,
            [this] { ExecutaFechamento([this] { BtFecharClick(); }); });

    StRodape = new QStatusBar(this);
    StRodape->setObjectName(QStringLiteral("StRodape"));
    // The status bar is placed by hand in the bottom 16 pixels of the fixed 570-pixel height.
    StRodape->setGeometry(0, 570 - 16, 940, 16);
    StRodape->setSizeGripEnabled(false);
    PainelRodape = new QLabel(StRodape);
    PainelRodape->setObjectName(QStringLiteral("PainelRodape"));
    StRodape->addWidget(PainelRodape, 1);

    setTabOrder(CbTurno, GridConferencia);
    setTabOrder(GridConferencia, BtLerEncerrantes);
    setTabOrder(BtLerEncerrantes, BtCsv);
    setTabOrder(BtCsv, BtPdf);
    setTabOrder(BtPdf, BtFechar);

    // Owned by the screen, so the base form binds it to the connection.
    MvTurno = new TDataSet(this);
    MvTurno->setObjectName(QStringLiteral("MvTurno"));
}

void TFConferenciaTurno::FormCreate() {
    TFrmBasico::FormCreate();
    // The reconciler works on the main connection and the program directory, and must exist before
    // PreencheTurnos asks it for the recent shifts.
    m_conferencia =
        std::make_unique<TConferenciaTurno>(Ambiente().CnVarmeno(), Ambiente().DiretorioPrograma);
    m_conferencia->DefineProgresso([this](const QString& texto) {
        // The screen cannot go away here: a close waits for the action.
        MostraRodape(texto);
    });
    PreencheTurnos();
    // Everything starts disabled; only Fechar, and the shift list when there is a shift, are
    // enabled again, and the rest waits for the first reconciliation.
    HabilitaControles(false);
    BtFechar->setEnabled(true);
    CbTurno->setEnabled(!m_turnos.empty());
}

void TFConferenciaTurno::FormClose() {
    TFrmBasico::FormClose();
    // The global is cleared only when it points at this screen.
    if (FConferenciaTurno == this)
        FConferenciaTurno = nullptr;
}

void TFConferenciaTurno::showEvent(QShowEvent* evento) {
    TFrmBasico::showEvent(evento);
    // Only the first showing schedules the reconciliation.
    if (!m_primeiraExibicao)
        return;
    m_primeiraExibicao = false;
    // With a large MvAbast the reconciliation takes a while: it runs once the
    // screen is up, saying what it is doing.
    QTimer::singleShot(0, this, [this] {
        // The zero timer lets the show finish first; the check skips the run when there is no
        // shift or the screen was hidden in the meantime.
        if (!m_turnos.empty() && isVisible())
            ExecutaAcao([this] { Confere(); });
    });
}

void TFConferenciaTurno::PreencheTurnos() {
    const QDateTime agora = Ambiente().Relogio->Agora();
    m_turnos.clear();
    // The open shift goes first, so combo index 0, the one reconciled on showing, is the open
    // shift; the same shift is not added again from the recent list.
    const std::optional<TTurnoConferencia> aberto = TConferenciaTurno::TurnoAberto(*MvTurno, agora);
    if (aberto)
        m_turnos.push_back(*aberto);
    for (TTurnoConferencia& t : m_conferencia->TurnosRecentes(agora)) {
        if (!aberto || t.Controle != aberto->Controle)
            m_turnos.push_back(std::move(t));
    }
    // The blocker keeps the refill from firing currentIndexChanged and starting a reconciliation.
    const QSignalBlocker bloqueio(CbTurno);
    CbTurno->clear();
    for (const TTurnoConferencia& t : m_turnos)
        CbTurno->addItem((t.Aberto ? QStringLiteral("Turno aberto ") : QStringLiteral("Turno ")) +
                         t.Texto());
    if (m_turnos.empty()) {
        // The placeholder item has no entry in m_turnos, so Confere's index check ignores it.
        CbTurno->addItem(QStringLiteral("Nenhum turno em MvTurno"));
        PainelRodape->setText(QStringLiteral("Não há turno para conferir."));
    }
}

QString TFConferenciaTurno::Celula(int linha, int coluna) const {
    return TextoCelula(GridConferencia, linha, coluna);
}

bool TFConferenciaTurno::LinhaVermelha(int linha) const {
    const QTableWidgetItem* item = GridConferencia->item(linha, ColBico);
    // A row counts as red when the foreground of its code cell is exactly Vermelho, the colour
    // Mostra gives divergent rows.
    return item != nullptr && item->foreground().color() == Vermelho;
}

void TFConferenciaTurno::HabilitaControles(bool habilitados) {
    CbTurno->setEnabled(habilitados && !m_turnos.empty());
    // Reading totalizers needs a reconciled open shift; the exports need only a reconciliation.
    BtLerEncerrantes->setEnabled(habilitados && m_conferida && m_conferencia->Turno().Aberto);
    BtCsv->setEnabled(habilitados && m_conferida);
    BtPdf->setEnabled(habilitados && m_conferida);
}

// Returns a guard whose destructor enables the controls again; through the QPointer it skips that
// step when the screen is gone by then.
THabilitaAoSair TFConferenciaTurno::DesabilitaAteOFim() {
    HabilitaControles(false);
    const QPointer<TFConferenciaTurno> tela(this);
    return THabilitaAoSair([tela] {
        if (tela)
            tela->HabilitaControles(true);
    });
}

bool TFConferenciaTurno::MostraRodape(const QString& texto) {
    PainelRodape->setText(texto);
    // False means the screen went away while events ran, and the caller must stop without touching
    // it.
    return DeixaEventosRodarem();
}

// --- Reconciling -------------------------------------------------------------

void TFConferenciaTurno::CbTurnoChange() {
    Confere();
}

void TFConferenciaTurno::Confere() {
    const int indice = CbTurno->currentIndex();
    // An index of -1 or the placeholder's index leaves the screen as it was.
    if (indice < 0 || indice >= int(m_turnos.size()))
        return;
    const THabilitaAoSair habilita = DesabilitaAteOFim();
    // Cleared first so that, if Confere raises, the exports stay disabled when the guard enables
    // the controls again.
    m_conferida = false;
    QElapsedTimer tempo;
    tempo.start();
    m_conferencia->Confere(m_turnos[std::size_t(indice)]);
    m_conferida = true;
    const int divergentes = m_conferencia->Divergentes();
    // For example, 6 nozzles with 1 divergent in 2340 ms give "6 bicos conferidos, 1 com diferença
    // (2.3 s)".
    m_resumo = QStringLiteral("%1 bicos conferidos, ").arg(m_conferencia->Linhas().size()) +
               (divergentes == 0 ? QStringLiteral("todos conferem")
                                 : QStringLiteral("%1 com diferença").arg(divergentes)) +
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
    GridConferencia->clearContents();
    // One row more than the nozzles, for the total.
    GridConferencia->setRowCount(int(linhas.size()) + 1);
    // Fills one grid row from the reconciliation's fields; the total row is bold and never red,
    // its totalizer cells are blanked and it gets no tooltips.
    const auto preenche = [this](int linha, const TLinhaConferencia& l, bool total) {
        const QStringList campos = TConferenciaTurno::Campos(l);
        for (int c = 0; c < ColunasGrid; ++c) {
            auto* item = new QTableWidgetItem(campos[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The numeric columns, from the initial totalizer to the fuelling count, are
            // right-aligned.
            if (c >= ColInicial && c <= ColAbastecimentos)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (l.Divergente && !total) {
                item->setForeground(Vermelho);
                item->setBackground(FundoVermelho);
            }
            if (total) {
                QFont negrito = item->font();
                negrito.setBold(true);
                item->setFont(negrito);
            }
            GridConferencia->setItem(linha, c, item);
        }
        if (total) {
            GridConferencia->item(linha, ColInicial)->setText(QString());
            GridConferencia->item(linha, ColFinal)->setText(QString());
            return;
        }
        // Tooltips tell where each totalizer came from and give the whole cause text, which the
        // cell may wrap.
        GridConferencia->item(linha, ColInicial)
            ->setToolTip(TConferenciaTurno::TextoOrigem(l.OrigemInicial));
        GridConferencia->item(linha, ColFinal)->setToolTip(TConferenciaTurno::TextoOrigemFinal(l));
        GridConferencia->item(linha, ColCausa)->setToolTip(campos[ColCausa]);
    };
    for (std::size_t i = 0; i < linhas.size(); ++i)
        preenche(int(i), linhas[i], false);
    preenche(int(linhas.size()), m_conferencia->Total(), true);
    MostraGrafico();
    PainelRodape->setText(m_resumo);
}

void TFConferenciaTurno::MostraGrafico() {
    // The view releases the previous chart without deleting it, so it is deleted here, and only
    // after the new one is set.
    QChart* anterior = GraficoConferencia->chart();
    GraficoConferencia->setChart(CriaGrafico(m_conferencia->Linhas()));
    delete anterior;
}

// --- Reading the totalizers now ------------------------------------------------

void TFConferenciaTurno::BtLerEncerrantesClick() {
    // The gate is checked here as well as through the button's enabled state.
    if (!m_conferida || !m_conferencia->Turno().Aberto)
        return;
    const THabilitaAoSair habilita = DesabilitaAteOFim();
    // Copied: the rows are redone once the readings are in.
    std::vector<std::pair<QString, QString>> bicos;
    for (const TLinhaConferencia& l : m_conferencia->Linhas())
        bicos.emplace_back(l.CodBico, l.CodConcentrador);
    QHash<QString, double> leituras;
    QStringList invalidas;
    for (const auto& [bico, codigo] : bicos) {
        // Each read is announced first; if the screen goes away while events run, the loop ends
        // without touching it.
        if (!MostraRodape(QStringLiteral("Aguarde, lendo o encerrante do Bico: ") + bico))
            return;
        std::optional<double> valor;
        try {
            valor = LeEncerranteBico(Ambiente().Driver(), codigo);
        } catch (const std::exception&) {
            // What was read before stays; the rest keeps the stored totalizer.
            m_conferencia->DefineLeituras(leituras);
            // The grid is redrawn with the partial readings before the message is shown.
            Mostra();
            // Only the failing nozzle is reported, by its concentrator code; the nozzles after it
            // are not read.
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
    // The readings go in keyed by nozzle code; nozzles with an invalid reading are missing from
    // the map and are named in the summary.
    m_conferencia->DefineLeituras(leituras);
    m_resumo = QStringLiteral("Encerrantes lidos do concentrador");
    if (!invalidas.isEmpty())
        m_resumo +=
            QStringLiteral("; leitura inválida nos bicos ") + invalidas.join(QStringLiteral(", "));
    const int divergentes = m_conferencia->Divergentes();
    // For example: "Encerrantes lidos do concentrador; leitura inválida nos bicos 03, 05: 2 com
    // diferença."
    m_resumo += divergentes == 0 ? QStringLiteral(": todos conferem.")
                                 : QStringLiteral(": %1 com diferença.").arg(divergentes);
    Mostra();
}

// --- Exports -------------------------------------------------------------------

QString TFConferenciaTurno::CaminhoExportacao(const QString& extensao) const {
    // With no export folder set, a Conferencias folder under the user's Documents is used; mkpath
    // creates it, and a folder that already exists passes.
    QString pasta = Ambiente().PastaExportacao;
    if (pasta.isEmpty())
        pasta = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                    .filePath(QStringLiteral("Conferencias"));
    if (!QDir().mkpath(pasta))
        throw EErro(QStringLiteral("Não foi possível criar a pasta ") + pasta);
    // Every export is kept: the books may want the shift as it stood at
    // each moment.
    const TTurnoConferencia& turno = m_conferencia->Turno();
    // The name joins the shift's Controle, its start date and the export's date and time to the
    // second.
    return QDir(pasta).filePath(
        QStringLiteral("Conferencia_%1_%2_%3.%4")
            .arg(turno.Controle, turno.Inicio.toString(QStringLiteral("yyyyMMdd")),
                 Ambiente().Relogio->Agora().toString(QStringLiteral("yyyyMMdd_HHmmss")),
                 extensao));
}

void TFConferenciaTurno::GravaArquivo(const QString& caminho, const QByteArray& conteudo) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial file behind.
    QSaveFile arquivo(caminho);
    // A short write counts as a failure too.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() ||
        !arquivo.commit())
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo ") + caminho +
                    QStringLiteral(": ") + arquivo.errorString());
}

void TFConferenciaTurno::BtCsvClick() {
    if (!m_conferida)
        return;
    const QString caminho = CaminhoExportacao(QStringLiteral("csv"));
    GravaArquivo(caminho, m_conferencia->Csv(Ambiente().Relogio->Agora()));
    Ambiente().Dialogos->Informacao(QStringLiteral("Conferência gravada em ") + caminho);
}

void TFConferenciaTurno::BtPdfClick() {
    if (!m_conferida)
        return;
    const QString caminho = CaminhoExportacao(QStringLiteral("pdf"));
    GravaPdf(caminho);
    Ambiente().Dialogos->Informacao(QStringLiteral("Conferência gravada em ") + caminho);
}

void TFConferenciaTurno::GravaPdf(const QString& caminho) {
    const TTurnoConferencia& turno = m_conferencia->Turno();
    QPdfWriter pdf(caminho);
    pdf.setTitle(QStringLiteral("Conferência do Turno ") + turno.Controle);
    pdf.setCreator(QStringLiteral("Comunicador do posto"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    // At 300 dpi the page's width and height come in device pixels, and every size below, such as
    // folga, the 20 and the 30, is in those pixels.
    pdf.setResolution(300);
    QPainter p;
    if (!p.begin(&pdf))
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo ") + caminho);
    const double largura = pdf.width();
    const double altura = pdf.height();
    double y = 0;
    // Writes one line across the page at y and then moves y down by 1.25 line heights.
    const auto escreve = [&](const QString& texto, int pontos, bool negrito) {
        QFont fonte(QStringLiteral("Liberation Sans"), pontos);
        fonte.setBold(negrito);
        p.setFont(fonte);
        const double h = QFontMetricsF(fonte, &pdf).height();
        p.drawText(QRectF(0, y, largura, h), Qt::AlignLeft | Qt::AlignVCenter, texto);
        y += h * 1.25;
    };
    escreve(QStringLiteral("Conferência do Turno"), 15, true);
    if (!m_conferencia->NomePosto().isEmpty())
        escreve(QStringLiteral("Posto: ") + m_conferencia->NomePosto(), 10, true);
    escreve(QStringLiteral("Turno ") + turno.Texto() +
                (turno.Aberto ? QStringLiteral(" (aberto)") : QString()),
            10, false);
    const QDateTime agora = Ambiente().Relogio->Agora();
    escreve(
        QStringLiteral("Conferido em ") + DateToStr(agora.date()) + QLatin1Char(' ') +
            TimeToStr(agora.time()) + QStringLiteral(". Diferença aceita: ") +
            FormatFloat(QStringLiteral("0.000"), TContinuidadeAbastecimentos::ToleranciaLitros) +
            QStringLiteral(" l por abastecimento."),
        9, false);
    y += 20;

    // The table: the cause column wraps; the font shrinks until the table
    // leaves room for the chart, so everything fits one page.
    const double proporcoes[ColunasGrid] = {5, 14, 9, 9, 8, 8, 7.5, 7.5, 9, 23};
    std::vector<QStringList> linhas;
    for (const TLinhaConferencia& l : m_conferencia->Linhas())
        linhas.push_back(TConferenciaTurno::Campos(l));
    // The total row comes last, with its totalizer fields blanked as in the grid.
    QStringList total = TConferenciaTurno::Campos(m_conferencia->Total());
    total[ColInicial].clear();
    total[ColFinal].clear();
    linhas.push_back(total);
    std::vector<double> larguras;
    for (double pr : proporcoes)
        larguras.push_back(largura * pr / 100.0);
    const double folga = 12;
    int pontos = 8;
    std::vector<double> alturas;
    double alturaTabela = 0;
    QFont fonte;
    // Starts at 8 points and steps down by one; each pass measures every row's height from its
    // wrapped cause text.
    for (;; --pontos) {
        fonte = QFont(QStringLiteral("Liberation Sans"), pontos);
        const QFontMetricsF m(fonte, &pdf);
        alturas.clear();
        const double base = m.height() + 2 * folga;
        double h = base * 2;  // header of two lines
        for (const QStringList& campos : linhas) {
            const QRectF causa = m.boundingRect(QRectF(0, 0, larguras[ColCausa] - 2 * folga, 1e6),
                                                Qt::TextWordWrap, campos[ColCausa]);
            // A row is at least one line plus padding; a cause that wraps to three lines makes its
            // row three lines tall.
            alturas.push_back(std::max(base, causa.height() + 2 * folga));
            h += alturas.back();
        }
        alturaTabela = h;
        // Stops once the table ends within 62% of the page height, leaving the rest for the chart,
        // or at 4 points whatever the height: with y 300, a table of 1000 and a page 2200 high,
        // 1300 <= 1364 and 8 points fit.
        if (y + alturaTabela <= altura * 0.62 || pontos <= 4)
            break;
    }
    p.setFont(fonte);
    const QFontMetricsF metrica(fonte, &pdf);
    // Draws a bordered cell with padded, wrapped text; it is used for the header cells.
    const auto celula = [&](double x, double top, double w, double h, const QString& texto,
                            bool direita) {
        p.drawRect(QRectF(x, top, w, h));
        p.drawText(QRectF(x + folga, top + folga, w - 2 * folga, h - 2 * folga),
                   (direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap,
                   texto);
    };
    // The same two-line header height that the sizing loop counted.
    const double alturaCabecalho = (metrica.height() + 2 * folga) * 2;
    double x = 0;
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(225, 225, 225));
    const QStringList cabecalhos = TConferenciaTurno::Cabecalhos();
    for (int c = 0; c < ColunasGrid; ++c) {
        celula(x, y, larguras[std::size_t(c)], alturaCabecalho, cabecalhos[c], false);
        x += larguras[std::size_t(c)];
    }
    y += alturaCabecalho;
    const std::vector<TLinhaConferencia>& conferidas = m_conferencia->Linhas();
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        // Rows before the total match the reconciled rows by index; the index equal to their count
        // is the total.
        const bool vermelha = i < conferidas.size() && conferidas[i].Divergente;
        const bool ehTotal = i == conferidas.size();
        QFont f = fonte;
        f.setBold(ehTotal);
        p.setFont(f);
        p.setBrush(vermelha ? FundoVermelho : QColor(Qt::white));
        x = 0;
        for (int c = 0; c < ColunasGrid; ++c) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(QRectF(x, y, larguras[std::size_t(c)], alturas[i]));
            // Borders are black; the text is red for divergent rows.
            p.setPen(vermelha ? Vermelho : QColor(Qt::black));
            p.drawText(
                QRectF(x + folga, y + folga, larguras[std::size_t(c)] - 2 * folga,
                       alturas[i] - 2 * folga),
                (c >= ColInicial && c <= ColAbastecimentos ? Qt::AlignRight : Qt::AlignLeft) |
                    Qt::AlignVCenter | Qt::TextWordWrap,
                linhas[i][c]);
            x += larguras[std::size_t(c)];
        }
        y += alturas[i];
    }
    y += 30;
    // The on-screen chart view is painted into the space left below the table, down to the bottom
    // of the page.
    GraficoConferencia->render(&p, QRectF(0, y, largura, altura - y));
    // A failure to finish the file is raised as a failed begin is.
    if (!p.end())
        throw EErro(QStringLiteral("Não foi possível gravar o arquivo ") + caminho);
}

void TFConferenciaTurno::BtFecharClick() {
    // close() ends in done(), which the base holds back until a running action ends.
    close();
}
