#include "ui/DialogosQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
}  // namespace

TDialogosQt::~TDialogosQt() {
    // Whoever listened may be gone already.
    m_aoMudar = nullptr;
    delete m_aviso.data();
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
    QWidget* pai = QApplication::activeModalWidget();
    auto* caixa = new QMessageBox(pai ? pai : m_pai);
    caixa->setObjectName(QStringLiteral("AvisoCiclo"));
    Monta(*caixa, tipo, texto, TBotoes::Ok);
    // show() alone would still make a QMessageBox application-modal.
    caixa->setWindowModality(Qt::NonModal);
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    m_aviso = caixa;
    m_perdido = false;
    QObject::connect(caixa, &QObject::destroyed, caixa, [this] {
        m_perdido = false;
        if (m_aoMudar)
            m_aoMudar();
    });
    caixa->show();
    caixa->raise();
    if (m_aoMudar)
        m_aoMudar();
}
