// The reconciliation screen's second tab: the book of readings over a period.

#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Erro.h"
#include "base/Relogio.h"
#include "base/Utilitarios.h"
#include "screens/GradeConferencia.h"
#include "screens/GraficoConferencia.h"
#include "screens/TelaConferenciaTurno.h"

// Builds the book tab: a row with two date fields and four buttons, then the title label, the grid
// and the chart. The grid gets three parts of the height and the chart two. Every button click
// runs its handler inside ExecutaAcao.
QWidget* TFConferenciaTurno::MontaAbaLivro() {
    auto* aba = new QWidget;
    auto* layout = new QVBoxLayout(aba);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* linha = new QHBoxLayout;
    // Each label is the buddy of its date field, so the ampersand in "&De:" or "A&té:" moves the
    // focus to that field.
    const auto campoData = [aba, linha](const char* nome, const QString& rotulo) {
        auto* l = new QLabel(rotulo, aba);
        auto* d = new QDateEdit(aba);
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
    // The member pointer lets one lambda wire any of the four handlers. With autoDefault off,
    // Enter pressed in a date field does not click a button.
    const auto botao = [this, aba, linha](const char* nome, const QString& texto,
                                          void (TFConferenciaTurno::*acao)()) {
        auto* b = new QPushButton(texto, aba);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        linha->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, acao] { ExecutaAcao([this, acao] { (this->*acao)(); }); });
        return b;
    };
    BtDia = botao("BtDia", QStringLiteral("Dia"), &TFConferenciaTurno::BtDiaClick);
    BtSemana = botao("BtSemana", QStringLiteral("Semana"), &TFConferenciaTurno::BtSemanaClick);
    BtMes = botao("BtMes", QStringLiteral("Mês"), &TFConferenciaTurno::BtMesClick);
    BtAbrirLivro =
        botao("BtAbrirLivro", QStringLiteral("&Abrir"), &TFConferenciaTurno::BtAbrirLivroClick);
    linha->addStretch(1);
    layout->addLayout(linha);

    LbLivro = new QLabel(aba);
    LbLivro->setObjectName(QStringLiteral("LbLivro"));
    layout->addWidget(LbLivro);
    GridLivro = CriaGradeConferencia(CabecalhosLivro(true),
                                     {68, 50, 32, 96, 78, 78, 88, 70, 64, 62, 140}, aba);
    GridLivro->setObjectName(QStringLiteral("GridLivro"));
    layout->addWidget(GridLivro, 3);
    GraficoLivro = new QChartView(aba);
    GraficoLivro->setObjectName(QStringLiteral("GraficoLivro"));
    GraficoLivro->setRenderHint(QPainter::Antialiasing);
    GraficoLivro->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(GraficoLivro, 2);
    return aba;
}

void TFConferenciaTurno::BtAbrirLivroClick() {
    AbreLivro(DtDe->date(), DtAte->date());
}

void TFConferenciaTurno::BtDiaClick() {
    // Dia ignores the start field: both bounds become the end field's date.
    AbreLivro(DtAte->date(), DtAte->date());
}

void TFConferenciaTurno::BtSemanaClick() {
    // Seven days ending on the end field's date, so an end on day 10 opens day 4 through day 10.
    AbreLivro(DtAte->date().addDays(-6), DtAte->date());
}

void TFConferenciaTurno::BtMesClick() {
    // The calendar month that holds the end field's date. Adding one month to the first day and
    // stepping back one day lands on that month's last day; day 15 of a leap-year February gives
    // day 1 through day 29.
    const QDate ate = DtAte->date();
    const QDate inicio(ate.year(), ate.month(), 1);
    AbreLivro(inicio, inicio.addMonths(1).addDays(-1));
}

void TFConferenciaTurno::AbreLivro(const QDate& de, const QDate& ate) {
    // The check comes before the controls are disabled and the fields are set, so a bad range
    // leaves the fields and the shown book untouched.
    if (ate < de)
        throw EErro(QStringLiteral("A data final do período é anterior à inicial."));
    // The controls stay off until this guard goes, which also happens when Abre throws.
    const THabilitaAoSair habilita = DesabilitaAteOFim();
    // The fields are set to the opened range, so the Dia, Semana and Mês buttons also show the
    // period they chose.
    DtDe->setDate(de);
    DtAte->setDate(ate);
    // If Abre throws, m_livroAberto stays false and the old grid and chart stay up without being
    // marked as open.
    m_livroAberto = false;
    QElapsedTimer tempo;
    tempo.start();
    m_livro->Abre(de, ate, Ambiente().Relogio->Agora());
    m_livroAberto = true;
    const int divergentes = m_livro->Divergentes();
    // Builds something like "3 turnos, 12 linhas, 2 com diferença (0.4 s)". It is kept in a member
    // so MostraLivro can show it again.
    m_resumoLivro = QStringLiteral("%1 turnos, %2 linhas, ")
                        .arg(m_livro->Turnos().size())
                        .arg(m_livro->Linhas().size()) +
                    (divergentes == 0 ? QStringLiteral("todas conferem")
                                      : QStringLiteral("%1 com diferença").arg(divergentes)) +
                    QStringLiteral(" (%1 s)").arg(
                        FormatFloat(QStringLiteral("0.0"), double(tempo.elapsed()) / 1000.0));
    MostraLivro();
}

void TFConferenciaTurno::MostraLivro() {
    QString texto = QStringLiteral("Livro de encerrantes de ") + DateToStr(m_livro->De()) +
                    QStringLiteral(" a ") + DateToStr(m_livro->Ate()) +
                    QStringLiteral(": cada turno conta no dia em que abriu");
    if (!m_livro->NomePosto().isEmpty())
        texto = m_livro->NomePosto() + QStringLiteral(" - ") + texto;
    LbLivro->setText(texto);
    PreencheGrade(GridLivro, TabelaLivro(m_livro->Linhas(), m_livro->Turnos()), NumericasLivro());
    // QChartView::setChart releases the previous chart without deleting it, so it is deleted here
    // once the new chart is in place.
    QChart* anterior = GraficoLivro->chart();
    GraficoLivro->setChart(GraficoPorDia(m_livro->PorDia()));
    delete anterior;
    // With no shift in the period, the footer gives that message instead of the summary.
    PainelRodape->setText(m_livro->Turnos().empty() ? QStringLiteral("Não há turno no período.")
                                                    : m_resumoLivro);
}
