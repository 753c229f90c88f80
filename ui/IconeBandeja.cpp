/*
 * Puts the program in the system tray: an icon with an Abrir and Sair menu, a double click
 * forwarded as DuploClique, and a right click that emits AntesDoMenu before the menu pops up at
 * the cursor. DefineAlertas compares the new alert set with the previous one. It switches between
 * the normal and the alert icon only when any alert appears or clears, and shows a balloon for
 * each change of the database alert and for the onset of the price and clock alerts. Every balloon
 * is also emitted as Balao, even where no tray exists to show it.
 */
#include "ui/IconeBandeja.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include "ui/Icones.h"

TIconeBandeja::TIconeBandeja(const QIcon& icone, QObject* dono)
    : QObject(dono), m_menu(std::make_unique<QMenu>()), m_normal(icone), m_alerta(IconeAlerta()) {
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_abrir = m_menu->addAction(QStringLiteral("&Abrir"));
    m_abrir->setObjectName(QStringLiteral("Abrir1"));
    m_sair = m_menu->addAction(QStringLiteral("&Sair"));
    m_sair->setObjectName(QStringLiteral("Sair1"));
    connect(m_abrir, &QAction::triggered, this, &TIconeBandeja::Abrir);
    connect(m_sair, &QAction::triggered, this, &TIconeBandeja::Sair);

    m_icone = new QSystemTrayIcon(icone, this);
    m_icone->setObjectName(QStringLiteral("CoolTrayIcon1"));
    // The menu is shown here rather than handed to the icon, which would
    // show it before anything else could run.
    connect(m_icone, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason motivo) {
                if (motivo == QSystemTrayIcon::DoubleClick)
                    emit DuploClique();
                else if (motivo == QSystemTrayIcon::Context)
                    BotaoDireito(QCursor::pos());
            });
    // Without a tray the icon stays hidden, Visivel reports false and no balloon is shown.
    if (Disponivel())
        m_icone->show();
}

TIconeBandeja::~TIconeBandeja() {
    // The icon goes before its menu.
    delete m_icone;
    m_icone = nullptr;
}

void TIconeBandeja::BotaoDireito(const QPoint& posicao) {
    emit AntesDoMenu();
    m_menu->popup(posicao);
}

bool TIconeBandeja::Disponivel() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TIconeBandeja::DefineHint(const QString& hint) {
    m_icone->setToolTip(hint);
}

QString TIconeBandeja::Hint() const {
    return m_icone->toolTip();
}

bool TIconeBandeja::Visivel() const {
    return m_icone->isVisible();
}

QIcon TIconeBandeja::IconeAtual() const {
    return m_icone->icon();
}

void TIconeBandeja::DefineAlertas(const TAlertasBandeja& alertas) {
    const TAlertasBandeja antes = m_alertas;
    m_alertas = alertas;
    // The icon changes only on the edge of Algum: going from a price alert alone to price plus
    // clock keeps the alert icon and shows only the clock balloon.
    if (antes.Algum() != alertas.Algum())
        m_icone->setIcon(alertas.Algum() ? m_alerta : m_normal);
    // The database alert is the only one announced both when it starts and when it ends.
    if (antes.BancoInacessivel != alertas.BancoInacessivel) {
        if (alertas.BancoInacessivel)
            MostraBalao(TituloQuedaBanco(), TextoQuedaBanco(), true);
        else
            MostraBalao(TituloVoltaBanco(), TextoVoltaBanco(), false);
    }
    // Price and clock alerts show a balloon only when they go from false to true; their clearing
    // is silent.
    if (alertas.PrecoDivergente && !antes.PrecoDivergente)
        MostraBalao(TituloAvisoPreco(), TextoAvisoPreco(), true);
    if (alertas.RelogioConcentrador && !antes.RelogioConcentrador)
        MostraBalao(TituloAvisoRelogio(), TextoAvisoRelogio(), true);
}

void TIconeBandeja::MostraBalao(const QString& titulo, const QString& texto, bool aviso) {
    // The balloon needs the tray and a visible icon, but the signal is emitted in every case, so
    // listeners get every message.
    if (Disponivel() && m_icone->isVisible())
        m_icone->showMessage(titulo, texto,
                             aviso ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
    emit Balao(titulo, texto);
}

QString TIconeBandeja::TituloQuedaBanco() {
    return QStringLiteral("Banco de dados inacessível");
}

QString TIconeBandeja::TextoQuedaBanco() {
    return QStringLiteral(
        "Os abastecimentos aguardam no concentrador até a conexão com o banco de dados voltar.");
}

QString TIconeBandeja::TituloVoltaBanco() {
    return QStringLiteral("Conexão com o banco de dados restabelecida");
}

QString TIconeBandeja::TextoVoltaBanco() {
    return QStringLiteral("Os abastecimentos voltam a ser gravados.");
}

QString TIconeBandeja::TituloAvisoPreco() {
    return QStringLiteral("Preço de abastecimento diferente do cadastro");
}

QString TIconeBandeja::TextoAvisoPreco() {
    return QStringLiteral(
        "Uma bomba vendeu a um preço diferente do preço de venda do bico. Veja o log de erros e "
        "confira o preço na bomba.");
}

QString TIconeBandeja::TituloAvisoRelogio() {
    return QStringLiteral("Relógio do concentrador diferente do computador");
}

QString TIconeBandeja::TextoAvisoRelogio() {
    return QStringLiteral(
        "Os abastecimentos chegam com data ou hora erradas. Acerte o relógio do concentrador "
        "com Alterar Data/Hora, na janela do comunicador.");
}
