/*
 * Builds a tab with a row of date edits and buttons, a title label, a grid fed by a TModeloLivro
 * and a chart view, and opens a period of the book through a single private Abre. Abre checks the
 * dates and asks the owned TLivroPeriodo to read the period. It then builds the status-bar summary
 * and calls Mostra, which refills the label, the grid and the chart from the book. The progress
 * and andamento callbacks are only passed on to the book. When the book's Abre returns false, the
 * previous open flag comes back and nothing on screen changes.
 */
#include "conferencia/TelaLivroEncerrantes.h"

#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "conferencia/ConferenciaTurno.h"
#include "conferencia/GradeConferencia.h"
#include "conferencia/GraficoConferencia.h"
#include "screens/GradeBicos.h"

// The book is created in the initialiser list, so m_livro exists before any widget that later
// reads from it.
TAbaLivroEncerrantes::TAbaLivroEncerrantes(TConexao& conexao, QString diretorioPrograma,
                                           QWidget* pai)
    : QWidget(pai),
      m_livro(std::make_unique<TLivroPeriodo>(conexao, std::move(diretorioPrograma))) {
    setObjectName(QStringLiteral("AbaLivro"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* linha = new QHBoxLayout;
    // Each date field gets a label whose buddy is the edit, so the label's & shortcut moves focus
    // to the date.
    const auto campoData = [this, linha](const char* nome, const QString& rotulo) {
        auto* l = new QLabel(rotulo, this);
        auto* d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(nome));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        l->setBuddy(d);
        linha->addWidget(l);
        linha->addWidget(d);
        return d;
    };
    DtDe = campoData("DtDe", QStringLiteral("&De:"));
    DtAte = campoData("DtAte", QStringLiteral("A&té:"));
    const auto botao = [this, linha](const char* nome, const QString& texto) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        // With auto-default off, the button is not also pressed as a default button when Enter is
        // typed in a date edit.
        b->setAutoDefault(false);
        linha->addWidget(b);
        return b;
    };
    BtDia = botao("BtDia", QStringLiteral("Dia"));
    BtSemana = botao("BtSemana", QStringLiteral("Semana"));
    BtMes = botao("BtMes", QStringLiteral("Mês"));
    BtAbrirLivro = botao("BtAbrirLivro", QStringLiteral("&Abrir"));
    linha->addStretch(1);
    layout->addLayout(linha);

    LbLivro = new QLabel(this);
    LbLivro->setObjectName(QStringLiteral("LbLivro"));
    layout->addWidget(LbLivro);
    m_modelo = new TModeloLivro(this);
    GridLivro =
        CriaGradeLivro(m_modelo, {66, 48, 30, 72, 70, 70, 78, 62, 60, 58, 58, 56, 54, 66}, this);
    GridLivro->setObjectName(QStringLiteral("GridLivro"));
    // Stretch factors 3 and 2 give the grid three fifths and the chart two fifths of the spare
    // height.
    layout->addWidget(GridLivro, 3);
    GraficoLivro = new QChartView(this);
    GraficoLivro->setObjectName(QStringLiteral("GraficoLivro"));
    GraficoLivro->setRenderHint(QPainter::Antialiasing);
    GraficoLivro->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(GraficoLivro, 2);
}

TAbaLivroEncerrantes::~TAbaLivroEncerrantes() = default;

void TAbaLivroEncerrantes::DefineProgresso(std::function<void(const QString&)> progresso) {
    m_livro->DefineProgresso(std::move(progresso));
}

void TAbaLivroEncerrantes::HabilitaControles(bool habilitados) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{DtDe, DtAte, BtDia, BtSemana, BtMes, BtAbrirLivro})
        w->setEnabled(habilitados);
}

bool TAbaLivroEncerrantes::AbreDatas(const QDateTime& agora) {
    return Abre(DtDe->date(), DtAte->date(), agora);
}

bool TAbaLivroEncerrantes::AbreDia(const QDateTime& agora) {
    // Only "Até" counts here: the period is that single day, and "De" is overwritten with it.
    return Abre(DtAte->date(), DtAte->date(), agora);
}

bool TAbaLivroEncerrantes::AbreSemana(const QDateTime& agora) {
    // Seven days ending on "Até", both ends included: Até minus 6 days through Até.
    return Abre(DtAte->date().addDays(-6), DtAte->date(), agora);
}

bool TAbaLivroEncerrantes::AbreMes(const QDateTime& agora) {
    const QDate ate = DtAte->date();
    // The whole month of "Até": day 15 of a 30-day month gives day 1 to day 30, since the first of
    // the next month minus one day is the last day of this one.
    const QDate inicio(ate.year(), ate.month(), 1);
    return Abre(inicio, inicio.addMonths(1).addDays(-1), agora);
}

void TAbaLivroEncerrantes::DefineAndamento(std::function<bool(int, int)> andamento) {
    m_livro->DefineAndamento(std::move(andamento));
}

QString TAbaLivroEncerrantes::Resumo() const {
    // An empty book overrides m_resumo, which may still hold an earlier period's summary.
    return m_livro->Turnos().empty() ? QStringLiteral("Não há turno no período.") : m_resumo;
}

QString TAbaLivroEncerrantes::CelulaLivro(int linha, int coluna) const {
    return m_modelo->index(linha, coluna).data().toString();
}

// Out-of-range rows give false before Linha is reached.
bool TAbaLivroEncerrantes::LinhaAmarela(int linha) const {
    return linha >= 0 && linha < m_modelo->rowCount() &&
           m_modelo->Linha(linha).Estilo == TEstiloLinha::Aviso;
}

// The throw happens before any state changes. The date edits are set next, so they show the asked
// period even when the read is stopped.
bool TAbaLivroEncerrantes::Abre(const QDate& de, const QDate& ate, const QDateTime& agora) {
    if (ate < de)
        throw EErro(QStringLiteral("A data final do período é anterior à inicial."));
    DtDe->setDate(de);
    DtAte->setDate(ate);
    // LivroAberto reads false while the book is being read; the earlier value is kept to restore
    // it if the read is stopped.
    const bool aberto = m_livroAberto;
    m_livroAberto = false;
    // The timer covers only the book's read, shown in the summary as seconds with one decimal
    // (1234 ms gives 1.2 in the system's format).
    QElapsedTimer tempo;
    tempo.start();
    // Stopped: the book on the screen stays.
    if (!m_livro->Abre(de, ate, agora)) {
        m_livroAberto = aberto;
        return false;
    }
    m_livroAberto = true;
    // It reads as, for example, "3 turnos, 40 linhas, todas conferem (1,2 s)", with the feminine
    // wording of ResumoSituacoes for the book's rows.
    m_resumo = QStringLiteral("%1 turnos, %2 linhas, ")
                   .arg(m_livro->Turnos().size())
                   .arg(m_livro->Linhas().size()) +
               ResumoSituacoes(m_livro->Total(), QStringLiteral("todas conferem"), true) +
               QStringLiteral(" (%1 s)").arg(
                   FormatFloat(QStringLiteral("0.0"), double(tempo.elapsed()) / 1000.0));
    Mostra();
    return true;
}

void TAbaLivroEncerrantes::Mostra() {
    QString texto = QStringLiteral("Livro de encerrantes de ") + DateToStr(m_livro->De()) +
                    QStringLiteral(" a ") + DateToStr(m_livro->Ate()) +
                    QStringLiteral(": cada turno conta no dia em que abriu");
    // The station's name, when known, goes before the title.
    if (!m_livro->NomePosto().isEmpty())
        texto = m_livro->NomePosto() + QStringLiteral(" - ") + texto;
    LbLivro->setText(texto);
    // The model receives pointers to the book's own row and shift vectors.
    m_modelo->Define(&m_livro->Linhas(), &m_livro->Turnos());
    AjustaGradeLivro(GridLivro);
    // The old chart is taken before setChart and deleted after it, because QChartView releases
    // ownership of the previous chart instead of deleting it.
    QChart* anterior = GraficoLivro->chart();
    GraficoLivro->setChart(GraficoPorDia(m_livro->PorDia()));
    delete anterior;
}
