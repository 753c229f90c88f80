#include "screens/FormBasico.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <utility>

#include "data/Bde.h"
#include "screens/GradeBicos.h"

TFrmBasico::TFrmBasico(TAmbienteTela ambiente, QWidget* pai)
    : QDialog(pai), m_ambiente(std::move(ambiente)) {
    setObjectName(QStringLiteral("FrmBasico"));
    setWindowTitle(QStringLiteral("Formulário Básico"));
    // Fixed border with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(474, 287);
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    setAttribute(Qt::WA_DeleteOnClose);
    // Key preview: the form sees the keys of all its controls first, also of
    // those created later (a grid's cell editor, a combo box's list).
    qApp->installEventFilter(this);
}

TFrmBasico::~TFrmBasico() = default;

namespace {

// Qt's keys and the virtual-key codes they stand for, beyond the letters,
// the digits and the function keys (whose codes follow from their order).
constexpr std::pair<int, quint16> kCodigos[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Backtab, 9},   {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},  {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},      {Qt::Key_Pause, 19},  {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36},     {Qt::Key_Left, 37},   {Qt::Key_Up, 38},       {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},     {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
};
constexpr quint16 kVkF1 = 112;

// The function-key hooks in key order.
bool (TFrmBasico::*const kTeclasFuncao[])(quint16&) = {
    &TFrmBasico::TeclaF1, &TFrmBasico::TeclaF2,  &TFrmBasico::TeclaF3,  &TFrmBasico::TeclaF4,
    &TFrmBasico::TeclaF5, &TFrmBasico::TeclaF6,  &TFrmBasico::TeclaF7,  &TFrmBasico::TeclaF8,
    &TFrmBasico::TeclaF9, &TFrmBasico::TeclaF10, &TFrmBasico::TeclaF11, &TFrmBasico::TeclaF12};

}  // namespace

quint16 TFrmBasico::CodigoTecla(const QKeyEvent& evento) {
    const int k = evento.key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return quint16(kVkF1 + (k - Qt::Key_F1));
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return quint16(k);
    for (const auto& [tecla, codigo] : kCodigos) {
        if (tecla == k)
            return codigo;
    }
    return 0;
}

// ---------------------------------------------------------------- hooks

bool TFrmBasico::TeclaEsc(quint16& Key) {
    if (ListaAberta(ControleAtivo()))
        return true;  // the list closes itself
    if (PodeFechar(Key))
        close();
    return true;
}

bool TFrmBasico::TeclaEnter(quint16&) {
    const QWidget* controle = ControleAtivo();
    if (ControleDonoDoTexto(controle) || ListaAberta(controle))
        return true;
    FocoVizinho(true);
    return true;
}

bool TFrmBasico::TeclaSetaAcima(quint16& Key) {
    const QWidget* controle = ControleAtivo();
    if (ControleDonoDoTexto(controle) || ListaAberta(controle))
        return true;
    Key = VkClear;
    FocoVizinho(false);
    return true;
}

// ---------------------------------------------------------------- controls

bool TFrmBasico::ControleDonoDoTexto(const QWidget* controle) const {
    for (const QWidget* w = controle; w != nullptr && w != this; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w))
            return true;
    }
    return false;
}

bool TFrmBasico::ListaAberta(const QWidget* controle) const {
    const auto* combo = qobject_cast<const QComboBox*>(controle);
    return combo != nullptr && combo->view() != nullptr && combo->view()->isVisible();
}

QWidget* TFrmBasico::ControleAtivo() const {
    // While a combo box's list is showing the keyboard is the list's; the
    // control is still the combo box.
    if (QWidget* lista = QApplication::activePopupWidget()) {
        auto* combo = qobject_cast<QComboBox*>(lista->parentWidget());
        if (combo != nullptr && isAncestorOf(combo))
            return combo;
    }
    QWidget* foco = QApplication::focusWidget();
    if (foco != nullptr && foco->window() == this)
        return foco;
    return nullptr;
}

void TFrmBasico::FocoVizinho(bool proximo) {
    // The dialog's focus chain holds the tab stops in tab order and wraps.
    focusNextPrevChild(proximo);
}

// ---------------------------------------------------------------- events

void TFrmBasico::FormCreate() {
    LigaDataSets(this, m_ambiente.CnVarmeno());
}

void TFrmBasico::FormActivate() {
    UltimaTecla = 0;
}

void TFrmBasico::FormKeyDown(const QKeyEvent& evento, quint16& Key) {
    UltimaTecla = Key;
    // The shift state does not matter: Ctrl+Enter is Enter, Shift+F5 is F5.
    switch (const int tecla = evento.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            TeclaEnter(Key);
            break;
        case Qt::Key_Escape:
            TeclaEsc(Key);
            break;
        case Qt::Key_Up:
            TeclaSetaAcima(Key);
            break;
        default:
            if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12)
                (this->*kTeclasFuncao[tecla - Qt::Key_F1])(Key);
            break;
    }
}

void TFrmBasico::FormKeyUp() {
    UltimaTecla = 0;
}

void TFrmBasico::FormClose() {
    deleteLater();
}

void TFrmBasico::done(int resultado) {
    if (m_ocupacao.Ocupada()) {
        if (!m_fechamentoPedido) {
            m_fechamentoPedido = true;
            m_ocupacao.QuandoLivre([this, resultado] {
                m_fechamentoPedido = false;
                done(resultado);
            });
        }
        return;
    }
    m_fechada = true;
    QDialog::done(resultado);
    FormClose();
}

// ---------------------------------------------------------------- actions

void TFrmBasico::ExecutaAcao(const std::function<void()>& acao) {
    // Pressed by an accelerator's timer inside a polling cycle, the action
    // waits for the cycle's end: its box would hold the cycle.
    m_ambiente.QuandoForaDoCiclo([tela = QPointer<TFrmBasico>(this), acao] {
        // A click that comes after the close (an accelerator presses its
        // button a moment later) finds nothing to act on.
        if (tela.isNull() || tela->m_fechada)
            return;
        tela->m_ocupacao.Executa([&] {
            tela->m_ambiente.Executa([&] {
                if (tela->AceitaEdicao())
                    acao();
            });
        });
    });
}

void TFrmBasico::ExecutaSemEdicao(const std::function<void()>& acao) {
    if (m_fechada)
        return;
    m_ocupacao.Executa([&] { m_ambiente.Executa(acao); });
}

void TFrmBasico::ExecutaFechamento(const std::function<void()>& acao) {
    if (m_fechada)
        return;
    m_ambiente.Executa([&] {
        for (auto* grade : findChildren<QAbstractItemView*>())
            GravaEditorAberto(grade);
        acao();
    });
}

bool TFrmBasico::AceitaEdicao() {
    for (auto* grade : findChildren<QAbstractItemView*>())
        GravaEditorAberto(grade);
    return true;
}

bool TFrmBasico::DeixaEventosRodarem() {
    const QPointer<TFrmBasico> tela(this);
    QCoreApplication::processEvents();
    return !tela.isNull();
}

QWidget* TFrmBasico::DestinoDaTecla(QObject* objeto) const {
    if (!objeto->isWidgetType())
        return nullptr;
    // A closed screen sees no more keys, also not the rest of the one that
    // closed it on its way up.
    if (!isVisible())
        return nullptr;
    auto* w = static_cast<QWidget*>(objeto);
    QWidget* janela = w->window();
    if (janela == this) {
        // A key the focused control ignores travels up to its parents;
        // the form looks at it once, when it reaches the control.
        QWidget* foco = QApplication::focusWidget();
        if (foco != nullptr && foco->window() == this)
            return w == foco ? w : nullptr;
        return w == this ? w : nullptr;
    }
    auto* combo = qobject_cast<QComboBox*>(janela->parentWidget());
    if (combo != nullptr && isAncestorOf(combo) && janela == QApplication::activePopupWidget()) {
        QWidget* primeiro = janela->focusWidget() ? janela->focusWidget() : janela;
        return w == primeiro ? w : nullptr;
    }
    return nullptr;
}

bool TFrmBasico::eventFilter(QObject* objeto, QEvent* evento) {
    const QEvent::Type tipo = evento->type();
    if (tipo != QEvent::KeyPress && tipo != QEvent::KeyRelease)
        return false;
    if (DestinoDaTecla(objeto) == nullptr)
        return false;
    auto* tecla = static_cast<QKeyEvent*>(evento);
    quint16 Key = CodigoTecla(*tecla);
    if (tipo == QEvent::KeyRelease) {
        // A held key repeats as release and press pairs; it is still down.
        if (!tecla->isAutoRepeat())
            FormKeyUp();
        return false;
    }
    // Enter on a focused button presses it, as the toolkit does, whether or
    // not the button is the dialog's default kind.
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        if (auto* botao = qobject_cast<QAbstractButton*>(objeto)) {
            UltimaTecla = Key;
            if (botao->isEnabled())
                botao->click();
            return true;
        }
    }
    const quint16 original = Key;
    bool consumida = false;
    m_ambiente.Executa([&] {
        FormKeyDown(*tecla, Key);
        consumida = Key != original;
    });
    return consumida;
}

bool TFrmBasico::event(QEvent* evento) {
    if (evento->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(evento);
}

void TFrmBasico::keyPressEvent(QKeyEvent* evento) {
    // Enter and Escape belong to the form's own convention, not to the
    // dialog's default button and its rejection.
    if (!EngoleEnterEscape(evento))
        QDialog::keyPressEvent(evento);
}

void TFrmBasico::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (!m_posicionada) {
        m_posicionada = true;
        if (const QScreen* tela = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(tela->availableGeometry().center());
            move(r.topLeft());
        }
    }
}
