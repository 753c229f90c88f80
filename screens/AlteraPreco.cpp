/*
 * Lets the operator change each nozzle's selling price, write it to the Bombas table and send it
 * to the pumps. PreencheGrid reads the nozzles into the grid and into m_linhas, where row i of the
 * grid is entry i. Only the price column can be edited, and Enter validates it and moves the
 * cursor on. OK runs GravaEEnvia, which validates, writes and sends every row inside one
 * transaction. BtOkClick then shows the deferred messages, records the changes and reads each
 * price back from the pumps. While the transaction is open, m_naUnidade makes Recusa keep its
 * message instead of showing it.
 */
#include "screens/AlteraPreco.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "capture/AlteracoesPreco.h"
#include "concentrator/ClassConcentrador.h"
#include "concentrator/EnderecoBico.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/Transacao.h"
#include "screens/GradeBicos.h"

namespace {

constexpr int ColPreco = 2;
// This column is hidden in the constructor; the concentrator code used for sending comes from
// m_linhas.
constexpr int ColConcentrador = 3;

// One mask for the price shown in the cell, the price validated and the price compared with what
// the pump reports.
const QString kMascaraPreco = QStringLiteral("0.000");

// The cell editor of the price grid: opens only where the screen allows,
// and hands Enter to the screen's grid handling once the cell has its text.
class TEditorPreco final : public QStyledItemDelegate {
  public:
    explicit TEditorPreco(TFAlteraPreco* tela) : QStyledItemDelegate(tela), m_tela(tela) {}

    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao,
                          const QModelIndex& indice) const override {
        // Returning nullptr keeps the Bico and Descrição cells from opening an editor at all.
        if (!m_tela->GridBombasGetEditText(indice.column(), indice.row()))
            return nullptr;
        return QStyledItemDelegate::createEditor(pai, opcao, indice);
    }

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::KeyPress) {
            auto* tecla = static_cast<QKeyEvent*>(evento);
            // The text is committed to the cell and the editor closed before the screen's Enter
            // handling, so ValidaCampo reads the typed price from the cell. Returning true keeps
            // the key from reaching the editor.
            if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
                auto* editor = static_cast<QWidget*>(objeto);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_tela->ExecutaSemEdicao(
                    [&] { m_tela->GridBombasKeyDown(Qt::Key_Return, tecla->modifiers()); });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(objeto, evento);
    }

  private:
    TFAlteraPreco* m_tela;
};

}  // namespace

TFAlteraPreco::TFAlteraPreco(TAmbienteTela ambiente, QWidget* pai)
    : TFrmBasico(std::move(ambiente), pai) {
    setObjectName(QStringLiteral("FAlteraPreco"));
    setWindowTitle(QStringLiteral("Alterar Preços das Bombas"));
    setFixedSize(429, 249);

    Bombas = new TQuery(this);
    Bombas->setObjectName(QStringLiteral("Bombas"));
    // Its rows are the nozzles read by PreencheGrid.
    Bombas->SetSQL(SqlBicosConcentrador());

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    static_cast<QFrame*>(Panel1)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(0, 0, 429, 203);

    GridBombas = CriaGridBombas(4, Panel1);
    auto* camada = new QVBoxLayout(Panel1);
    camada->setContentsMargins(1, 1, 1, 1);
    camada->addWidget(GridBombas);
    GridBombas->setColumnHidden(ColConcentrador, true);
    GridBombas->setColumnWidth(ColBico, 65);
    GridBombas->setColumnWidth(ColDescricao, 253);
    GridBombas->setColumnWidth(ColPreco, 89);
    GridBombas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridBombas->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing opens an editor at once; Tab does not move between cells.
    GridBombas->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                                QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed);
    GridBombas->setTabKeyNavigation(false);
    GridBombas->setItemDelegate(new TEditorPreco(this));

    BtOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"),
                           this);
    BtOk->setObjectName(QStringLiteral("BtOk"));
    BtOk->setGeometry(277, 207, 75, 25);
    BtCancelar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                 QStringLiteral("&Cancelar"), this);
    BtCancelar->setObjectName(QStringLiteral("BtCancelar"));
    BtCancelar->setGeometry(353, 207, 75, 25);
    connect(BtOk, &QPushButton::clicked, this, [this] { ExecutaAcao([this] { BtOkClick(); }); });
    connect(BtCancelar, &QPushButton::clicked, this,
            [this] { ExecutaFechamento([this] { BtCancelarClick(); }); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // 16 px strip on the form's bottom edge: y = 249 - 16 = 233.
    StatusBar1->setGeometry(0, 249 - 16, 429, 16);

    // Run last, after the grid and the query exist, since it fills the grid.
    FormCreate();
}

TFAlteraPreco::~TFAlteraPreco() = default;

void TFAlteraPreco::FormCreate() {
    TFrmBasico::FormCreate();
    PreencheGrid();
}

QString TFAlteraPreco::Celula(int linha, int coluna) const {
    return TextoCelula(GridBombas, linha, coluna);
}

void TFAlteraPreco::DefineCelula(int linha, int coluna, const QString& texto) {
    DefineTextoCelula(GridBombas, linha, coluna, texto);
}

void TFAlteraPreco::PreencheGrid() {
    m_linhas.clear();
    std::vector<QStringList> celulas;
    for (const TBicoTela& b : LeBicosTela(*Bombas, QStringLiteral("PrecoVenda"))) {
        // Preco and PrecoLido both start at the stored price; PrecoLido is the "before" value for
        // RegistraAlteracoes.
        m_linhas.push_back(
            TLinhaPreco{b.CodBico, b.Descricao, b.CodConcentrador, b.Valor, b.Valor});
        celulas.push_back(
            {b.CodBico, b.Descricao, FormatFloat(kMascaraPreco, b.Valor), b.CodConcentrador});
    }
    // With no nozzle one empty row stays.
    if (m_linhas.empty())
        m_linhas.emplace_back();
    PreencheGrade(
        GridBombas,
        {QStringLiteral("Bico"), QStringLiteral("Descrição"), QStringLiteral("Preço"), QString()},
        celulas);
    GridBombas->setCurrentCell(0, ColBico);
}

// Editability depends on the column alone; the row is ignored.
bool TFAlteraPreco::GridBombasGetEditText(int coluna, int) const {
    return coluna != ColBico && coluna != ColDescricao;
}

// Inside the transaction the message waits in m_recusaAdiada for MostraAdiadas. Either way the
// cursor returns to the price of the current row. It always returns false so that callers can
// return it directly.
bool TFAlteraPreco::Recusa(const QString& mensagem) {
    if (m_naUnidade)
        m_recusaAdiada = mensagem;
    else
        Ambiente().Dialogos->Informacao(mensagem);
    GridBombas->setCurrentCell(GridBombas->currentRow(), ColPreco);
    GridBombas->setFocus();
    return false;
}

// A Bico cell moves the cursor to Descrição and is accepted, and other columns that are not the
// price pass unchecked. A price is refused when it is blank, does not parse, or shows as zero at
// three decimals.
bool TFAlteraPreco::ValidaCampo(int coluna, int linha) {
    if (coluna == ColBico) {
        GridBombas->setCurrentCell(GridBombas->currentRow(), ColDescricao);
        return true;
    }
    if (coluna != ColPreco)
        return true;
    const QString texto = Celula(linha, ColPreco);
    if (Trim(texto).isEmpty())
        return Recusa(QStringLiteral("O preço não pode ficar em branco!"));
    double preco = 0;
    try {
        preco = StrToFloat(texto);
    } catch (const EErro&) {
        return Recusa(QStringLiteral("Valor Inválido!"));
    }
    // What the cell shows is what counts: a price that rounds to 0,000 is no price.
    const QString mostrado = FormatFloat(kMascaraPreco, preco);
    DefineCelula(linha, ColPreco, mostrado);
    preco = StrToFloat(mostrado);
    if (!(preco > 0))
        return Recusa(QStringLiteral("O preço tem que ser maior que zero!"));
    // The price is stored only when the row has an entry in m_linhas.
    if (linha >= 0 && size_t(linha) < m_linhas.size())
        m_linhas[size_t(linha)].Preco = preco;
    return true;
}

bool TFAlteraPreco::AceitaEdicao() {
    const int coluna = GridBombas->currentColumn();
    // A price still being typed is what the screen shows, and is judged as
    // Enter judges it before any button acts on it.
    if (!GravaEditorAberto(GridBombas) || coluna != ColPreco)
        return true;
    return ValidaCampo(coluna, GridBombas->currentRow());
}

void TFAlteraPreco::GridBombasKeyDown(int tecla, Qt::KeyboardModifiers) {
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return;
    // On a refusal the cursor stays where Recusa put it.
    if (!ValidaCampo(GridBombas->currentColumn(), GridBombas->currentRow()))
        return;
    // Read after ValidaCampo, which may have moved the current cell.
    const int coluna = GridBombas->currentColumn();
    const int linha = GridBombas->currentRow();
    if (coluna == ColBico || coluna == ColDescricao) {
        GridBombas->setCurrentCell(linha, coluna + 1);
    } else if (linha == GridBombas->rowCount() - 1) {
        BtOk->setFocus();
    } else {
        GridBombas->setCurrentCell(linha + 1, ColPreco);
    }
}

bool TFAlteraPreco::eventFilter(QObject* objeto, QEvent* evento) {
    // The form sees the key first, then the grid.
    if (TFrmBasico::eventFilter(objeto, evento))
        return true;
    // Enter is handled only while the screen is visible. Returning false still lets the grid
    // receive the key.
    if (objeto == GridBombas && evento->type() == QEvent::KeyPress && isVisible()) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)
            ExecutaSemEdicao([&] { GridBombasKeyDown(tecla->key(), tecla->modifiers()); });
    }
    return false;
}

void TFAlteraPreco::GravaPreco(TQuery& grava, int linha) {
    const TLinhaPreco& l = m_linhas[size_t(linha)];
    grava.ParamDouble(QStringLiteral("PPrecoVenda"), l.Preco);
    grava.ParamText(QStringLiteral("PCodBico"), l.CodBico);
    // A nozzle removed meanwhile must not pass for a stored price.
    if (grava.ExecSQL() == 0)
        throw EErro(QStringLiteral("O bico %1 não existe mais no banco de dados.").arg(l.CodBico));
}

void TFAlteraPreco::EnviaPreco(int linha) {
    const TLinhaPreco& l = m_linhas[size_t(linha)];
    // The row's concentrator code becomes the pump address.
    Ambiente().Driver().AlteraPrecoBico(EnderecoBico(l.CodConcentrador), 3, l.Preco);
}

void TFAlteraPreco::BtOkClick() {
    QStringList falhas;
    std::vector<int> enviadas;
    bool gravou = false;
    try {
        gravou = GravaEEnvia(falhas, enviadas);
    } catch (...) {
        // The unit of work is undone by now; what the pumps said still counts.
        MostraAdiadas(falhas);
        throw;
    }
    MostraAdiadas(falhas);
    // Changes are recorded and read back only when the unit was committed.
    if (!gravou)
        return;
    RegistraAlteracoes();
    ConferePrecosNasBombas(enviadas);
}

// Rows are handled in grid order: validate, write, send. A refused price undoes every write and
// returns false. A database error undoes them and rethrows. A pump that fails to take its price
// only adds its concentrator code to falhas; that row's price is still written and committed.
// enviadas gets the rows each pump accepted, for the read-back.
bool TFAlteraPreco::GravaEEnvia(QStringList& falhas, std::vector<int>& enviadas) {
    TConexao& conexao = Ambiente().CnVarmeno();
    TTransacao unidade(conexao, TDonoTransacao::Tela);
    m_naUnidade = true;
    // m_naUnidade is cleared on every way out, return or exception, so later refusals show at
    // once.
    const auto fim = qScopeGuard([this] { m_naUnidade = false; });
    TQuery grava;
    grava.SetConnection(&conexao);
    grava.SetSQL(
        QStringLiteral("Update Bombas Set PrecoVenda = :PPrecoVenda Where CodBico = :PCodBico"));
    for (int linha = 0; linha < GridBombas->rowCount(); ++linha) {
        if (!ValidaCampo(ColPreco, linha)) {
            unidade.Desfaz();
            return false;
        }
        try {
            GravaPreco(grava, linha);
        } catch (...) {
            // Undone before the error is reported.
            unidade.Desfaz();
            throw;
        }
        try {
            EnviaPreco(linha);
            enviadas.push_back(linha);
        } catch (...) {
            falhas.append(m_linhas[size_t(linha)].CodConcentrador);
        }
    }
    unidade.Confirma();
    return true;
}

// One dialog per failed pump, then the deferred refusal. std::exchange empties it so it is not
// shown twice.
void TFAlteraPreco::MostraAdiadas(const QStringList& falhas) {
    for (const QString& codigo : falhas)
        Ambiente().Dialogos->Informacao(QStringLiteral("Erro ao atualizar o preco na Bomba: ") +
                                        codigo);
    if (!m_recusaAdiada.isEmpty())
        Ambiente().Dialogos->Informacao(std::exchange(m_recusaAdiada, QString()));
}

void TFAlteraPreco::RegistraAlteracoes() {
    // Nothing is recorded when the screen has no change registry.
    if (Ambiente().AlteracoesPreco == nullptr)
        return;
    for (TLinhaPreco& l : m_linhas) {
        if (l.CodBico.isEmpty())
            continue;
        Ambiente().AlteracoesPreco->Registra(l.CodBico, l.PrecoLido, l.Preco);
        // A second OK on the same screen changes from this price.
        l.PrecoLido = l.Preco;
    }
}

void TFAlteraPreco::ConferePrecosNasBombas(const std::vector<int>& linhas) {
    QStringList divergentes;
    // Only rows whose send succeeded are read back.
    for (int linha : linhas) {
        const TLinhaPreco& l = m_linhas[size_t(linha)];
        const QString enviado = FormatFloat(kMascaraPreco, l.Preco);
        const QString rotulo = QStringLiteral("Bico %1 (%2): ").arg(l.CodBico, l.CodConcentrador);
        try {
            const double preco = Ambiente().Driver().PrecoUnitario(l.CodConcentrador);
            // Prices have three decimals; a fourth one in the pump's text is
            // no other price.
            if (FormatFloat(kMascaraPreco, preco) == enviado)
                continue;
            const QString lido = FormatFloat(QStringLiteral("0.000#"), preco);
            divergentes.append(rotulo + enviado + QStringLiteral(", ") + lido);
            Ambiente().LogErro(
                QStringLiteral("Preço diferente na bomba do bico %1 (%2): enviado %3, lido %4")
                    .arg(l.CodBico, l.CodConcentrador, enviado, lido));
        } catch (const std::exception& e) {
            divergentes.append(rotulo + enviado + QStringLiteral(", preço não lido (") +
                               MensagemDe(e) + QLatin1Char(')'));
            Ambiente().LogErro(
                QStringLiteral("Preço da bomba do bico %1 (%2) não lido: enviado %3, erro: %4")
                    .arg(l.CodBico, l.CodConcentrador, enviado, MensagemDe(e)));
        }
    }
    // All differing nozzles go into one alert, one per line.
    if (divergentes.isEmpty())
        return;
    Ambiente().Dialogos->Alerta(
        QStringLiteral("A bomba informa outro preço nestes bicos (enviado, lido na bomba):\r") +
        divergentes.join(QLatin1Char('\r')) +
        QStringLiteral("\rConfira as bombas: elas podem estar cobrando o preço antigo."));
}

// Closes without writing; nothing was written before OK.
void TFAlteraPreco::BtCancelarClick() {
    close();
}
