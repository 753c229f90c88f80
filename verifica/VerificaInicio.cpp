/*
 * Works out how the program is started for each login account and flags any account where it would
 * start twice. Contas lists the accounts from passwd under the given root. For each account whose
 * systemd user unit is enabled, either for all users or in its own home,
 * EntradaIniciaMesmoComUnidade reads the autostart entry that session would use. Any such account
 * that would start twice yields a fault; otherwise the result names the unit or the system entry,
 * or warns that nothing starts the program. All paths are resolved under a.Raiz.
 */
#include "verifica/VerificaInicio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "verifica/AmbienteVerificacao.h"
#include "verifica/Verificacao.h"

namespace {

const QString kUnidade = QStringLiteral("comunicador-posto.service");
const QString kEntrada = QStringLiteral("comunicador-posto.desktop");
// The wants folder of the graphical session target, where an enabled user unit appears as a link.
// It is used under /etc for all users and under ~/.config for a single user.
const QString kQuer = QStringLiteral("systemd/user/graphical-session.target.wants/");

struct TConta {
    QString Nome;
    QString Home;
};

// The accounts with a home of their own (uid 1000 and above), from passwd.
std::vector<TConta> Contas(const QString& raiz) {
    std::vector<TConta> contas;
    QFile passwd(QDir(raiz).filePath(QStringLiteral("etc/passwd")));
    // A passwd that cannot be opened gives no accounts, so no per-user check runs.
    if (!passwd.open(QIODevice::ReadOnly | QIODevice::Text))
        return contas;
    while (!passwd.atEnd()) {
        const QStringList campos = QString::fromLocal8Bit(passwd.readLine()).trimmed().split(u':');
        // Lines with fewer than seven fields, and uids outside 1000 to 65533, are skipped. The
        // home is re-rooted by dropping its leading slash, so /home/ana under root /tmp/r becomes
        // /tmp/r/home/ana.
        if (campos.size() >= 7 && campos.at(2).toUInt() >= 1000 && campos.at(2).toUInt() < 65534)
            contas.push_back({campos.at(0), QDir(raiz).filePath(campos.at(5).mid(1))});
    }
    return contas;
}

bool Existe(const QString& caminho) {
    // A dangling link counts as present, because QFileInfo::exists follows links and would report
    // it missing. An enabled unit is such a link whether or not its target resolves.
    return QFileInfo::exists(caminho) || QFileInfo(caminho).isSymLink();
}

// Whether the autostart entry this account's session reads (its own copy
// in ~/.config/autostart, else the system's) starts the program even with
// the unit enabled: not hidden, and not the package's session script, which
// steps aside for the unit.
bool EntradaIniciaMesmoComUnidade(const QString& home, const QString& entradaSistema) {
    QString caminho = QDir(home).filePath(QStringLiteral(".config/autostart/") + kEntrada);
    // The user's own copy replaces the system entry completely; the system entry is read only when
    // no copy exists.
    if (!QFileInfo::exists(caminho))
        caminho = entradaSistema;
    QFile entrada(caminho);
    // An entry that cannot be read is taken as not starting the program.
    if (!entrada.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool escondida = false;
    QByteArray exec;
    while (!entrada.atEnd()) {
        const QByteArray linha = entrada.readLine().trimmed();
        // Only exact lines count, and a later Exec= line replaces an earlier one.
        if (linha == "Hidden=true")
            escondida = true;
        else if (linha.startsWith("Exec="))
            exec = linha.mid(5);
    }
    // An entry whose command ends in /comunicador-sessao is the package's script, which steps
    // aside for the unit. So Exec=/usr/bin/comunicador-sessao gives false, while any other
    // non-empty command that is not hidden gives true.
    return !escondida && !exec.isEmpty() && !exec.endsWith("/comunicador-sessao");
}

}  // namespace

void VerificaInicio(const TAmbienteVerificacao& a, TVerificacao& v) {
    const QString assunto = QStringLiteral("início automático");
    const QDir raiz(a.Raiz);
    const QString entradaSistema = raiz.filePath(QStringLiteral("etc/xdg/autostart/") + kEntrada);
    const bool entrada = Existe(entradaSistema);
    const bool unidadeTodos = Existe(raiz.filePath(QStringLiteral("etc/") + kQuer + kUnidade));

    QStringList comUnidade;
    QStringList duasVezes;
    // Only accounts with the unit enabled are checked for a second start.
    for (const TConta& c : Contas(a.Raiz)) {
        const bool unidade =
            unidadeTodos ||
            Existe(QDir(c.Home).filePath(QStringLiteral(".config/") + kQuer + kUnidade));
        if (!unidade)
            continue;
        comUnidade << c.Nome;
        if (EntradaIniciaMesmoComUnidade(c.Home, entradaSistema))
            duasVezes << c.Nome;
    }

    // A double start outranks every other result. It carries no start-up code, since the first
    // copy still runs.
    if (!duasVezes.isEmpty()) {
        v.Falha(assunto,
                QStringLiteral("a unidade do systemd e a entrada de início automático iniciam "
                               "o programa para ") +
                    duasVezes.join(QStringLiteral(", ")) +
                    QStringLiteral(": a segunda cópia termina dizendo que a primeira roda"),
                QStringLiteral("apague a cópia da entrada em ~/.config/autostart desse usuário "
                               "(a do pacote se afasta sozinha quando a unidade está "
                               "habilitada) ou desligue a unidade."));
    } else if (unidadeTodos || !comUnidade.isEmpty()) {
        v.Ok(assunto, QStringLiteral("pela unidade do systemd (") +
                          (unidadeTodos ? QStringLiteral("todos os usuários")
                                        : comUnidade.join(QStringLiteral(", "))) +
                          QStringLiteral("); a entrada da sessão gráfica se afasta"));
    } else if (entrada) {
        v.Ok(assunto, QStringLiteral("pela entrada da sessão gráfica (/etc/xdg/autostart)"));
    } else {
        v.Aviso(assunto, QStringLiteral("nenhuma forma de início automático ligada"),
                QStringLiteral("reinstale o pacote ou habilite a unidade (manual, seção 9)."));
    }
}
