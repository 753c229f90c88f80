#include "ui/DialogosQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "base/RegistroLog.h"

namespace {
QMessageBox::Icon Icone(TTipoMensagem tipo) {
    switch (tipo) {
        case TTipoMensagem::Informacao:
            return QMessageBox::Information;
        case TTipoMensagem::Erro:
            return QMessageBox::Critical;
        case TTipoMensagem::Alerta:
            return QMessageBox::Warning;
        case TTipoMensagem::Confirmacao:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct TBotoesCaixa {
    QPushButton* Ok = nullptr;
    QPushButton* Sim = nullptr;
    QPushButton* Nao = nullptr;
};

TBotoesCaixa Monta(QMessageBox& caixa, TTipoMensagem tipo, const QString& texto, TBotoes botoes) {
    caixa.setWindowTitle(Legenda(tipo));
    caixa.setIcon(Icone(tipo));
    caixa.setTextFormat(Qt::PlainText);
    caixa.setText(TDialogosQt::TextoExibido(texto));
    TBotoesCaixa b;
    if (botoes == TBotoes::Ok) {
        b.Ok = caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        caixa.setDefaultButton(b.Ok);
        caixa.setEscapeButton(b.Ok);
    } else {
        b.Sim = caixa.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        b.Nao = caixa.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        caixa.setDefaultButton(b.Sim);
        caixa.setEscapeButton(b.Nao);
    }
    return b;
}

TResposta Resposta(const QMessageBox& caixa, const TBotoesCaixa& b, TBotoes botoes) {
    if (botoes == TBotoes::Ok)
        return TResposta::Ok;
    return b.Sim && caixa.clickedButton() == b.Sim ? TResposta::Sim : TResposta::Nao;
}

// A box of the cycle raised over a modal window is that window's child, or
// nobody could reach it while the window's loop runs; but the window frees
// its children when it closes. So when it hides, the box moves on to the
// modal window below, or to the main window, and stays on screen.
class TSegueModal final : public QObject {
  public:
    TSegueModal(QMessageBox& caixa, QWidget& modal, QWidget* principal)
        : QObject(&caixa), m_caixa(caixa), m_modal(&modal), m_principal(principal) {
        modal.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        // The hide event comes before the window hides its children.
        if (objeto == m_modal && evento->type() == QEvent::Hide)
            Muda();
        return false;
    }

  private:
    void Muda() {
        m_modal->removeEventFilter(this);
        QWidget* novo = QApplication::activeModalWidget();
        if (novo == m_modal || novo == &m_caixa)
            novo = nullptr;
        m_caixa.setParent(novo ? novo : m_principal.data(), m_caixa.windowFlags());
        m_caixa.show();
        m_caixa.raise();
        m_modal = novo;
        if (novo)
            novo->installEventFilter(this);
    }

    QMessageBox& m_caixa;
    QPointer<QWidget> m_modal;
    QPointer<QWidget> m_principal;
};
}  // namespace

TDialogosQt::~TDialogosQt() {
    // Whoever listened may be gone already.
    m_aoMudar = nullptr;
    FechaAviso();
}

QString TDialogosQt::TextoExibido(const QString& texto) {
    QString t = texto;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString TDialogosQt::TextoComPrazo(const QString& botao, int segundos) {
    return botao + QStringLiteral(" (%1)").arg(segundos);
}

TResposta TDialogosQt::Mensagem(TTipoMensagem tipo, const QString& texto, TBotoes botoes) {
    QMessageBox caixa(m_pai);
    const TBotoesCaixa b = Monta(caixa, tipo, texto, botoes);
    caixa.setWindowModality(Qt::ApplicationModal);
    m_modal = &caixa;
    caixa.exec();
    return Resposta(caixa, b, botoes);
}

void TDialogosQt::InterrompeCaixa() {
    if (m_modal)
        m_modal->close();
}

TResposta TDialogosQt::MensagemComPrazo(TTipoMensagem tipo, const QString& texto, TBotoes botoes,
                                        int segundos, TResposta padrao) {
    QMessageBox caixa(m_pai);
    const TBotoesCaixa b = Monta(caixa, tipo, texto, botoes);
    caixa.setWindowModality(Qt::ApplicationModal);
    QPushButton* sozinho = padrao == TResposta::Sim   ? b.Sim
                           : padrao == TResposta::Nao ? b.Nao
                                                      : b.Ok;
    if (!sozinho)
        return Mensagem(tipo, texto, botoes);
    const QString rotulo = sozinho->text();
    int restantes = segundos;
    sozinho->setText(TextoComPrazo(rotulo, restantes));
    QTimer contagem;
    contagem.setInterval(1000);
    QObject::connect(&contagem, &QTimer::timeout, &caixa, [&] {
        if (--restantes > 0) {
            sozinho->setText(TextoComPrazo(rotulo, restantes));
            return;
        }
        contagem.stop();
        sozinho->click();
    });
    contagem.start();
    m_modal = &caixa;
    caixa.exec();
    return Resposta(caixa, b, botoes);
}

void TDialogosQt::Registra(const QString& texto) {
    RegistraErro(m_log, texto);
}

void TDialogosQt::Aviso(TTipoMensagem tipo, const QString& texto) {
    if (m_aviso) {
        Registra(texto);
        if (!m_perdido) {
            m_perdido = true;
            if (m_aoMudar)
                m_aoMudar();
        }
        return;
    }
    // Inside an operator screen's own loop only its children take input: the
    // box must be one of them to be reachable.
    QWidget* modal = QApplication::activeModalWidget();
    auto* caixa = new QMessageBox(modal ? modal : m_pai);
    caixa->setObjectName(QStringLiteral("AvisoCiclo"));
    Monta(*caixa, tipo, texto, TBotoes::Ok);
    // show() alone would still make a QMessageBox application-modal.
    caixa->setWindowModality(Qt::NonModal);
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    if (modal)
        new TSegueModal(*caixa, *modal, m_pai);
    m_aviso = caixa;
    m_perdido = false;
    // OK, Escape and the close box all press its one button: a person saw
    // it. Gone any other way (the program ends), its text is kept.
    const auto visto = std::make_shared<bool>(false);
    QObject::connect(caixa, &QMessageBox::buttonClicked, caixa, [visto] { *visto = true; });
    QObject::connect(caixa, &QObject::destroyed, caixa, [this, visto, texto] {
        if (!*visto)
            Registra(QStringLiteral("Caixa fechada sem ser vista: ") + texto);
        m_perdido = false;
        if (m_aoMudar)
            m_aoMudar();
    });
    caixa->show();
    caixa->raise();
    if (m_aoMudar)
        m_aoMudar();
}

void TDialogosQt::FechaAviso() {
    delete m_aviso.data();
}
