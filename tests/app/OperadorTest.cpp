// The program's main window and its four screens in an operator's hands:
// real message boxes, the program's launcher, capture and status publishing,
// the simulated concentrator answering slowly while it hands over fuelings.
//
// OperadorAleatorio drives them with random keys, clicks, accelerators,
// Escape and close boxes. COMUNICADOR_SEMENTE=N runs one more seed,
// COMUNICADOR_ACOES=N sets its number of actions, COMUNICADOR_VERBOSO prints
// every action. A seed that fails prints itself; it then joins the list in
// Sementes().

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "AmbienteSimulador.h"
#include "AplicacaoTeste.h"
#include "BancoTeste.h"
#include "FormatSettingsTemporario.h"
#include "SocketSupervisor.h"
#include "app/LancadorTelas.h"
#include "app/Menu.h"
#include "base/FormatSettings.h"
#include "concentrator/ClassCompanyTec.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "screens/AlteraPreco.h"
#include "screens/TirarEncerrantes.h"
#include "tests/ImpressaoQt.h"

namespace {

// Price addresses of the demo station's nozzles on the concentrator.
const std::map<QByteArray, QString> BicoDoEndereco = {
    {"04", QStringLiteral("01")}, {"05", QStringLiteral("02")}, {"44", QStringLiteral("03")}};

// The demo station run by the program's own pieces, as main() wires them,
// with real message boxes.
class TProgramaEmTeste {
  public:
    TProgramaEmTeste() {
        GaranteAplicacao();
        EXPECT_TRUE(m_raiz.isValid());
        QDir(m_raiz.path()).mkpath(QStringLiteral("prog"));
        QDir(m_raiz.path()).mkpath(QStringLiteral("trab"));
        Banco = CriaBancoTeste(m_raiz.filePath(QStringLiteral("db")), true);
        QFile ini(m_raiz.filePath(QStringLiteral("trab/Caminho.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=%1\r\nUSUARIO=SYSDBA\r\n")
                      .arg(Banco)
                      .toLocal8Bit());
    }

    TMenuPrin& Inicia() {
        TConfiguracaoMenu cfg;
        cfg.DiretorioPrograma = Programa();
        cfg.DiretorioTrabalho = m_raiz.filePath(QStringLiteral("trab")) + u'/';
        cfg.EsperaLigaBancoMs = 0;
        cfg.FabricaConcentrador = [] {
            return std::make_unique<TCompanyTec>(TAmbienteSimulador::DiretorioPrograma());
        };
        cfg.LigaCaptura = [](TComunicador& c) { c.LigaCapturaDoPrograma(); };
        auto telas = std::make_shared<TLancadorTelasPrograma>();
        // The reconciliation's exports land in the test's folder.
        telas->PastaExportacao = m_raiz.filePath(QStringLiteral("conferencias"));
        cfg.Telas = telas;
        cfg.UsaBandeja = false;
        cfg.Supervisor = Supervisor;
        Janela = std::make_unique<TMenuPrin>(std::move(cfg));
        Janela->DefineVersao(QStringLiteral("v15.02ad"));
        Janela->RestoreMainWindow();
        return *Janela;
    }

    ~TProgramaEmTeste() {
        Janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TProgramaEmTeste(const TProgramaEmTeste&) = delete;
    TProgramaEmTeste& operator=(const TProgramaEmTeste&) = delete;

    QString Programa() const { return m_raiz.filePath(QStringLiteral("prog")) + u'/'; }

    // Fuelings the concentrator handed over, against MvAbast: each one
    // stored once and nothing else. Empty when they agree.
    QStringList Desacordos() const {
        std::map<QString, int> entregues;
        for (const QByteArray& linha : Sim.Simconc({QStringLiteral("entregues")}).split('\n')) {
            const QList<QByteArray> c = linha.split(';');
            if (c.size() >= 8)  // bico;registro;...;encerrante
                ++entregues[Chave(QString::fromLatin1(c[0]), c[1].toInt(), c[7].toDouble())];
        }
        std::map<QString, int> gravados;
        TConexao conexao;
        ConfiguraConexaoTeste(conexao, Banco);
        TQuery q;
        q.SetConnection(&conexao);
        q.SetSQL(
            QStringLiteral("SELECT b.CodConcentrador, m.Id, m.EncerranteFinal FROM MvAbast m "
                           "JOIN Bombas b ON b.CodBico = m.CodBico"));
        for (q.Open(); !q.Eof(); q.Next())
            ++gravados[Chave(q.AsString(QStringLiteral("CodConcentrador")),
                             q.AsInteger(QStringLiteral("Id")),
                             q.AsFloat(QStringLiteral("EncerranteFinal")))];
        q.Close();
        conexao.Close();
        QStringList r;
        for (const auto& [chave, n] : entregues) {
            const auto it = gravados.find(chave);
            const int g = it == gravados.end() ? 0 : it->second;
            if (g != 1)
                r << QStringLiteral("%1: entregue, gravado %2 vezes").arg(chave).arg(g);
        }
        for (const auto& [chave, n] : gravados)
            if (entregues.count(chave) == 0)
                r << QStringLiteral("%1: gravado sem ter sido entregue").arg(chave);
        return r;
    }

    // Price per nozzle in the database.
    std::map<QString, double> PrecosBanco() const {
        std::map<QString, double> r;
        const QString lista = ValorSql(
            Banco, QStringLiteral("SELECT CAST(LIST(CodBico || '=' || PrecoVenda, ';') AS "
                                  "VARCHAR(1000)) FROM Bombas WHERE CodConcentrador IS NOT NULL"));
        for (const QString& par : lista.split(u';', Qt::SkipEmptyParts)) {
            const QStringList c = par.split(u'=');
            if (c.size() == 2)
                r[c[0]] = c[1].toDouble();
        }
        return r;
    }

    // What is wrong with MvEncerrantes: a committed OK stores every nozzle
    // under the shift, with its initial reading and the difference.
    QString ProblemaEncerrantes() const {
        const QString linhas =
            ValorSql(Banco, QStringLiteral("SELECT COUNT(*) FROM MvEncerrantes"));
        if (linhas != QStringLiteral("0") && linhas != QStringLiteral("4"))
            return QStringLiteral("%1 linhas em MvEncerrantes").arg(linhas);
        const QString erradas = ValorSql(
            Banco, QStringLiteral("SELECT COUNT(*) FROM MvEncerrantes m JOIN Bombas b ON "
                                  "b.CodBico = m.CodBico WHERE m.CodTurno <> '000001' OR "
                                  "m.EncerranteIni <> b.EncerranteIni OR "
                                  "ABS(m.Saida - (m.EncerranteFim - m.EncerranteIni)) > 0.0005"));
        if (erradas != QStringLiteral("0"))
            return QStringLiteral("%1 linhas incoerentes em MvEncerrantes").arg(erradas);
        return {};
    }

    // Whether every fueling handed over has left the concentrator and the
    // program's journal.
    bool Drenado() const {
        if (Sim.Simconc({QStringLiteral("pendentes")}).trimmed() != "0")
            return false;
        QFile diario(Programa() + QStringLiteral("AbastecimentosPendentes"));
        return !diario.exists() || diario.size() == 0;
    }

    // Rows in MvAbast.
    int Gravados() const {
        return ValorSql(Banco, QStringLiteral("SELECT COUNT(*) FROM MvAbast")).toInt();
    }

    TAmbienteSimulador Sim;
    QString Banco;
    // The service manager the program reports to; none by default.
    TSupervisor::TAmbiente Supervisor;
    std::unique_ptr<TMenuPrin> Janela;

  private:
    static QString Chave(const QString& bico, int registro, double encerrante) {
        return QStringLiteral("bico %1 registro %2 encerrante %3")
            .arg(bico)
            .arg(registro)
            .arg(std::llround(encerrante * 1000));
    }

    TFormatSettingsTemporario m_formato{TFormatSettings{}};
    QTemporaryDir m_raiz;
};

// The simulator's journal read as it grows: the prices sent to the pumps.
class TPrecosEnviados {
  public:
    explicit TPrecosEnviados(QString arquivo) : m_arquivo(std::move(arquivo)) {}

    // Reads what was added; true when a price went out meanwhile.
    bool Le() {
        QFile f(m_arquivo);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_lido))
            return false;
        const QByteArray novo = f.readAll();
        // Only whole lines: the library may be writing the last one.
        const qsizetype fim = novo.lastIndexOf('\n');
        if (fim < 0)
            return false;
        m_lido += fim + 1;
        bool houve = false;
        for (const QByteArray& linha : novo.left(fim).split('\n')) {
            const QList<QByteArray> c = linha.split(' ');
            if (c.size() >= 5 && c[1] == "CHAMADA" && c[2] == "RefAltPreco") {
                const auto bico = BicoDoEndereco.find(QByteArray(c[3]).replace('"', ""));
                if (bico != BicoDoEndereco.end()) {
                    Ultimo[bico->second] = c[4].toDouble();
                    houve = true;
                }
            }
        }
        return houve;
    }

    std::map<QString, double> Ultimo;

  private:
    QString m_arquivo;
    qint64 m_lido = 0;
};

// One operator at random over the program's windows. Every action is one
// tick of a timer started before the action runs, so the next action comes
// also while this one waits in a modal loop, as a real operator's would.
class TOperadorAleatorio {
  public:
    TOperadorAleatorio(TProgramaEmTeste& programa, quint32 semente, int acoes)
        : m_programa(programa),
          m_janela(programa.Janela.get()),
          m_aleatorio(semente),
          m_acoes(acoes),
          m_precos(QDir(programa.Sim.PastaEstado()).filePath(QStringLiteral("diario.txt"))) {
        m_bancoAntes = programa.PrecosBanco();
        m_esperado = m_bancoAntes;
    }

    // Runs until every action is done and every window the operator opened
    // is closed again; false when that takes longer than `limiteMs`.
    bool Roda(int limiteMs) {
        QTimer::singleShot(0, [this] { Tique(); });
        return QTest::qWaitFor([this] { return m_terminou; }, limiteMs);
    }

    int Feitas() const { return m_feitas; }
    QStringList Falhas;

    // What the run went through, for the record.
    QString Resumo() const {
        QStringList r;
        for (const auto& [onde, n] : m_visitas)
            r << QStringLiteral("%1=%2").arg(onde).arg(n);
        return QStringLiteral("ações por janela: %1; preços gravados %2 vezes")
            .arg(r.join(u' '))
            .arg(m_gravacoesPreco);
    }

    // The prices checked against what the pumps were sent, the totalizer
    // readings for half-stored OKs.
    void Confere() {
        m_precos.Le();
        const std::map<QString, double> banco = m_programa.PrecosBanco();
        for (const auto& [bico, preco] : banco) {
            if (std::abs(preco - m_bancoAntes[bico]) < 1e-9)
                continue;
            // A changed price was committed by an OK, which sent every
            // nozzle its price before committing.
            const auto enviado = m_precos.Ultimo.find(bico);
            if (enviado == m_precos.Ultimo.end() || std::abs(enviado->second - preco) > 1e-9)
                Falha(QStringLiteral("bico %1: %2 no banco, bomba recebeu %3")
                          .arg(bico)
                          .arg(preco)
                          .arg(enviado == m_precos.Ultimo.end() ? -1 : enviado->second));
            m_esperado[bico] = preco;
            ++m_gravacoesPreco;
        }
        m_bancoAntes = banco;
        const QString encerrantes = m_programa.ProblemaEncerrantes();
        if (!encerrantes.isEmpty())
            Falha(encerrantes);
    }

    // Every nozzle's price is the one its pump got from the last committed
    // OK (or the one it had).
    void ConfereFim() {
        Confere();
        for (const auto& [bico, preco] : m_programa.PrecosBanco())
            if (std::abs(preco - m_esperado[bico]) > 1e-9)
                Falha(QStringLiteral("bico %1: %2 no banco, esperado %3")
                          .arg(bico)
                          .arg(preco)
                          .arg(m_esperado[bico]));
    }

  private:
    void Falha(const QString& texto) {
        if (Falhas.size() < 20)
            Falhas
                << QStringLiteral("depois da ação %1 (%2): %3").arg(m_feitas).arg(m_ultima, texto);
    }

    int Sorteia(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_aleatorio); }

    QWidget* Topo() const {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        return m_janela;
    }

    void Tique() {
        if (m_terminou)
            return;
        if (m_janela.isNull()) {
            Falha(QStringLiteral("a janela principal sumiu"));
            m_terminou = true;
            return;
        }
        if (m_feitas >= m_acoes) {
            Fecha();
            return;
        }
        // The next one first: this action may wait in a modal loop.
        QTimer::singleShot(2, [this] { Tique(); });
        ++m_feitas;
        Age();
        if (m_verboso)
            std::fprintf(stderr, "%d %s\n", m_feitas, qPrintable(m_ultima));
        if (m_janela.isNull() || m_janela->FimPedido())
            Falha(QStringLiteral("o programa parou"));
        if (m_precos.Le() || m_feitas % 25 == 0)
            Confere();
    }

    // Closes what the operator left open, innermost first.
    void Fecha() {
        QWidget* topo = QApplication::activeModalWidget();
        if (topo == nullptr) {
            m_terminou = true;
            return;
        }
        QTimer::singleShot(20, [this] { Fecha(); });
        if (auto* caixa = qobject_cast<QMessageBox*>(topo)) {
            QAbstractButton* b =
                caixa->escapeButton() ? caixa->escapeButton() : caixa->buttons().value(0);
            if (b != nullptr)
                b->click();
        } else {
            topo->close();
        }
    }

    enum class TAcao { Tecla, Preco, Acelerador, Botao, Grade, Fechar, Espera };

    // Weighted by where the operator is: in the main window mostly the
    // toolbar, in a screen mostly the grid and the keyboard.
    TAcao SorteiaAcao(const QWidget* topo) {
        struct TPeso {
            TAcao Acao;
            int Peso;
        };
        static const TPeso janela[] = {
            {TAcao::Botao, 40}, {TAcao::Acelerador, 25}, {TAcao::Tecla, 20}, {TAcao::Espera, 15}};
        static const TPeso tela[] = {
            {TAcao::Tecla, 40}, {TAcao::Preco, 10}, {TAcao::Acelerador, 10}, {TAcao::Botao, 14},
            {TAcao::Grade, 17}, {TAcao::Fechar, 3}, {TAcao::Espera, 6}};
        static const TPeso caixa[] = {
            {TAcao::Tecla, 40}, {TAcao::Botao, 40}, {TAcao::Acelerador, 10}, {TAcao::Fechar, 10}};
        const auto sorteia = [this](const auto& pesos) {
            int total = 0;
            for (const TPeso& p : pesos)
                total += p.Peso;
            int n = Sorteia(total);
            for (const TPeso& p : pesos) {
                if (n < p.Peso)
                    return p.Acao;
                n -= p.Peso;
            }
            return TAcao::Espera;
        };
        if (topo == m_janela)
            return sorteia(janela);
        if (qobject_cast<const QMessageBox*>(topo) != nullptr)
            return sorteia(caixa);
        return sorteia(tela);
    }

    void Age() {
        QWidget* topo = Topo();
        ++m_visitas[QString::fromLatin1(topo->metaObject()->className())];
        switch (SorteiaAcao(topo)) {
            case TAcao::Tecla:
                Tecla(topo);
                break;
            case TAcao::Preco:
                Preco(topo);
                break;
            case TAcao::Acelerador:
                Acelerador(topo);
                break;
            case TAcao::Botao:
                ClicaBotao(topo);
                break;
            case TAcao::Grade:
                ClicaGrade(topo);
                break;
            case TAcao::Fechar:
                // The main window has no close box the operator reaches.
                m_ultima = QStringLiteral("fechar");
                if (topo != m_janela && topo->windowHandle() != nullptr)
                    topo->windowHandle()->close();
                break;
            case TAcao::Espera:
                m_ultima = QStringLiteral("espera");
                break;
        }
    }

    QWidget* Foco(QWidget* topo) const {
        QWidget* foco = QApplication::focusWidget();
        return foco != nullptr && foco->window() == topo ? foco : topo;
    }

    void Tecla(QWidget* topo) {
        static const Qt::Key teclas[] = {
            Qt::Key_Return, Qt::Key_Enter,   Qt::Key_Escape, Qt::Key_Space, Qt::Key_Space,
            Qt::Key_Up,     Qt::Key_Down,    Qt::Key_Down,   Qt::Key_Left,  Qt::Key_Right,
            Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_F2,     Qt::Key_F5,    Qt::Key_Backspace,
            Qt::Key_Delete, Qt::Key_Home,    Qt::Key_End,    Qt::Key_Comma, Qt::Key_Period,
            Qt::Key_0,      Qt::Key_1,       Qt::Key_5,      Qt::Key_8,     Qt::Key_9,
            Qt::Key_B,      Qt::Key_X};
        const Qt::Key k = teclas[Sorteia(int(std::size(teclas)))];
        m_ultima = QStringLiteral("tecla %1").arg(int(k), 0, 16);
        QTest::keyClick(Foco(topo), k);
    }

    // A price as an operator types it, mostly a good one.
    void Preco(QWidget* topo) {
        static const char* const precos[] = {"4,5", "5,899", "6,1", "3,999", "7", "0,0004", "5.9"};
        const char* preco = precos[Sorteia(int(std::size(precos)))];
        m_ultima = QStringLiteral("preço %1").arg(QLatin1String(preco));
        for (const char* c = preco; *c != 0; ++c)
            QTest::keyClick(Foco(topo), *c);
    }

    void Acelerador(QWidget* topo) {
        // Alt+D is left out: the clock button asks and then ends the program.
        static const Qt::Key letras[] = {Qt::Key_T, Qt::Key_A, Qt::Key_B, Qt::Key_O,
                                         Qt::Key_C, Qt::Key_S, Qt::Key_N};
        const Qt::Key k = letras[Sorteia(int(std::size(letras)))];
        m_ultima = QStringLiteral("alt %1").arg(QChar(k));
        QTest::keyClick(Foco(topo), k, Qt::AltModifier);
    }

    void ClicaBotao(QWidget* topo) {
        QList<QAbstractButton*> botoes;
        for (QAbstractButton* b : topo->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b != m_janela->SpeedButton2)
                botoes << b;
        if (botoes.isEmpty())
            return;
        QAbstractButton* b = botoes[Sorteia(int(botoes.size()))];
        m_ultima = QStringLiteral("clique %1").arg(b->objectName() + u' ' + b->text());
        QTest::mouseClick(b, Qt::LeftButton);
    }

    void ClicaGrade(QWidget* topo) {
        const QPointer<QTableWidget> grade = topo->findChild<QTableWidget*>();
        if (grade == nullptr || !grade->isVisible() || grade->rowCount() == 0)
            return;
        const int linha = Sorteia(grade->rowCount());
        const int coluna = Sorteia(3);
        const QPoint ponto = grade->visualRect(grade->model()->index(linha, coluna)).center();
        const bool duplo = Sorteia(2) == 0;
        m_ultima = QStringLiteral("%1 na grade %2,%3")
                       .arg(duplo ? u"duplo clique" : u"clique")
                       .arg(linha)
                       .arg(coluna);
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
        if (duplo && !grade.isNull())
            QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    }

    TProgramaEmTeste& m_programa;
    QPointer<TMenuPrin> m_janela;
    std::mt19937 m_aleatorio;
    int m_acoes;
    int m_feitas = 0;
    bool m_terminou = false;
    QString m_ultima;
    TPrecosEnviados m_precos;
    std::map<QString, double> m_bancoAntes;
    std::map<QString, double> m_esperado;
    std::map<QString, int> m_visitas;
    int m_gravacoesPreco = 0;
    // COMUNICADOR_VERBOSO: every action on stderr, for a seed that crashes.
    bool m_verboso = qEnvironmentVariableIsSet("COMUNICADOR_VERBOSO");
};

struct TSemente {
    quint32 Semente;
    int Acoes;
};

void PrintTo(const TSemente& s, std::ostream* os) {
    *os << s.Semente;
}

// The one CI always runs, then seeds that once found a fault, each with the
// actions it took to find it; COMUNICADOR_SEMENTE adds one, with
// COMUNICADOR_ACOES actions (1500 by default).
std::vector<TSemente> Sementes() {
    std::vector<TSemente> s = {
        {20261213u, 1500},
        // A late click of an accelerator on a price screen closed meanwhile
        // ran OK on it, and its box freed it: ExecutaAcao on a closed screen.
        {200u, 3000},
    };
    bool ok = false;
    const uint extra = qEnvironmentVariable("COMUNICADOR_SEMENTE").toUInt(&ok);
    const int acoes = qEnvironmentVariableIntValue("COMUNICADOR_ACOES");
    if (ok &&
        std::none_of(s.begin(), s.end(), [&](const TSemente& t) { return t.Semente == extra; }))
        s.push_back({extra, acoes > 0 ? acoes : 1500});
    return s;
}

class OperadorAleatorio : public ::testing::TestWithParam<TSemente> {};

TEST_P(OperadorAleatorio, ProgramaSobreviveENadaSePerde) {
    const quint32 semente = GetParam().Semente;
    const int acoes = GetParam().Acoes;
    std::printf("semente %u, %d ações (COMUNICADOR_SEMENTE=%u COMUNICADOR_ACOES=%d repete)\n",
                semente, acoes, semente, acoes);
    std::fflush(stdout);
    TProgramaEmTeste p;
    // A slow line, and a fueling every second on the three nozzles.
    p.Sim.Simconc({QStringLiteral("demora"), QStringLiteral("40")});
    p.Sim.Simconc({QStringLiteral("auto"), QStringLiteral("1"), QStringLiteral("004,005,068")});
    TMenuPrin& janela = p.Inicia();
    ASSERT_TRUE(janela.isVisible());

    TOperadorAleatorio operador(p, semente, acoes);
    ASSERT_TRUE(operador.Roda(20 * 60 * 1000)) << "semente " << semente;
    EXPECT_EQ(operador.Feitas(), acoes);

    // What the concentrator still holds is stored by the cycle.
    p.Sim.Simconc({QStringLiteral("auto"), QStringLiteral("off")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.Drenado(); }, 60000)) << "semente " << semente;
    QTest::qWait(1500);
    operador.ConfereFim();
    std::printf(
        "%s; abastecimentos gravados %s; linhas de encerrantes %s\n", qPrintable(operador.Resumo()),
        qPrintable(ValorSql(p.Banco, QStringLiteral("SELECT COUNT(*) FROM MvAbast"))),
        qPrintable(ValorSql(p.Banco, QStringLiteral("SELECT COUNT(*) FROM MvEncerrantes"))));
    EXPECT_TRUE(operador.Falhas.isEmpty()) << "semente " << semente << ":\n"
                                           << operador.Falhas.join(u'\n').toStdString();
    EXPECT_TRUE(p.Desacordos().isEmpty()) << "semente " << semente << ":\n"
                                          << p.Desacordos().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sementes, OperadorAleatorio, ::testing::ValuesIn(Sementes()),
                         [](const auto& s) { return "Semente" + std::to_string(s.param.Semente); });

// The tray's "Sair" in the middle of a reading pass: the pass ends, the
// screen closes, then the window closes the port and the program ends.
TEST(OperadorSair, SairNoMeioDaLeituraEsperaAPassagem) {
    TProgramaEmTeste p;
    p.Sim.Simconc(
        {QStringLiteral("demora"), QStringLiteral("300"), QStringLiteral("ConsultaEncerrante")});
    TMenuPrin& janela = p.Inicia();
    QPointer<TFTirarEncerrantes> tela;
    bool leu = false;
    // A screen nobody closes would keep the test waiting for ever.
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        ADD_FAILURE() << "a tela não fechou";
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guarda.start(20000);
    QTimer::singleShot(0, [&] {
        tela = FTirarEncerrantes;
        ASSERT_FALSE(tela.isNull());
        tela->BtMarcar->click();
        QTimer::singleShot(150, [&] { janela.Sair1Click(); });
        tela->BtEncerrantes->click();
        leu = true;
    });
    janela.SpEncerrantes->click();
    EXPECT_TRUE(leu);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tela.isNull());
    EXPECT_TRUE(janela.FimPedido());
    QList<QByteArray> ordem;
    for (const QByteArray& c : p.Sim.Chamadas())
        if (c.startsWith("ConsultaEncerrante") || c.startsWith("FechaSerial"))
            ordem << c.left(c.indexOf(' ') < 0 ? c.size() : c.indexOf(' '));
    EXPECT_EQ(ordem,
              (QList<QByteArray>{"ConsultaEncerrante", "ConsultaEncerrante", "ConsultaEncerrante",
                                 "ConsultaEncerrante", "FechaSerial"}));
}

}  // namespace

// A toolbar click that the cycle's own event step lets through opens its
// screen once the cycle has ended: the screen's loop then runs the cycles,
// which go on storing fuelings and keeping the service manager's watchdog
// fed for as long as the operator keeps the screen open.
TEST(OperadorCiclo, TelaAbertaDentroDeUmCicloNaoSeguraOCicloNemOWatchdog) {
    TSocketSupervisor supervisor(false);
    TProgramaEmTeste p;
    // A keep-alive is due every two seconds; a cycle every second sends one.
    constexpr int kWatchdogMs = 2000;
    p.Supervisor = TSupervisor::TAmbiente{
        .Socket = supervisor.Endereco, .WatchdogUs = qint64{kWatchdogMs} * 1000, .RelogioMs = {}};
    TMenuPrin& janela = p.Inicia();
    ASSERT_FALSE(supervisor.Espera("READY=1", 5000).isEmpty());
    p.Sim.Simconc({QStringLiteral("auto"), QStringLiteral("1"), QStringLiteral("004,005")});

    // Clicks "Alterar Preços" from inside the cycle's event step.
    bool clicouNoCiclo = false;
    QTimer sonda;
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        if (clicouNoCiclo || !janela.Comunicador().Ciclo().CicloEmAndamento())
            return;
        clicouNoCiclo = true;
        janela.SpAlteraPreco->click();
    });
    sonda.start(0);

    int gravadosAoAbrir = -1;
    int gravadosAoFechar = -1;
    QList<QByteArray> sinais;
    // Timers, not waits: the screen's own loop runs them. It stays open for
    // over two watchdog intervals.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (gravadosAoAbrir >= 0 || FAlteraPreco == nullptr || !FAlteraPreco->isVisible())
            return;
        gravadosAoAbrir = p.Gravados();
        supervisor.Recebidas();
        QTimer::singleShot(kWatchdogMs * 5 / 2, [&] {
            sinais = supervisor.Recebidas();
            gravadosAoFechar = p.Gravados();
            if (FAlteraPreco)
                FAlteraPreco->close();
        });
    });
    vigia.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicouNoCiclo; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gravadosAoFechar >= 0; }, 20000))
        << "a tela não abriu depois do ciclo";
    sonda.stop();
    vigia.stop();
    EXPECT_GE(sinais.count("WATCHDOG=1"), 4) << sinais.join(' ').toStdString();
    EXPECT_GE(gravadosAoFechar - gravadosAoAbrir, 3) << "abastecimentos gravados com a tela aberta";
    EXPECT_TRUE(QTest::qWaitFor([] { return FAlteraPreco == nullptr; }, 5000));
}
