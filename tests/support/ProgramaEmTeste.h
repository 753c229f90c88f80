#pragma once

// The program's own pieces wired as main() wires them, with real message
// boxes, over a throwaway demo station and the simulated concentrator; and
// an operator at random over its windows. Shared by the operator's tests and
// the long run of every fault at once.

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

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
#include "app/LancadorTelas.h"
#include "app/Menu.h"
#include "app/Programa.h"
#include "base/FormatSettings.h"
#include "concentrator/ClassCompanyTec.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "screens/AlteraPreco.h"
#include "screens/TirarEncerrantes.h"
#include "tests/ImpressaoQt.h"

// Price addresses of the demo station's nozzles on the concentrator.
inline const std::map<QByteArray, QString> BicoDoEndereco = {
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
        TConfiguracaoPrograma cfg;
        cfg.DiretorioPrograma = Programa();
        cfg.DiretorioTrabalho = m_raiz.filePath(QStringLiteral("trab")) + u'/';
        cfg.EsperaLigaBancoMs = 0;
        cfg.FabricaConcentrador = [] {
            return std::make_unique<TCompanyTec>(TAmbienteSimulador::DiretorioPrograma());
        };
        // The reconciliation's exports land in the test's folder.
        cfg.PastaExportacao = m_raiz.filePath(QStringLiteral("conferencias"));
        cfg.UsaBandeja = false;
        cfg.Supervisor = Supervisor;
        Instancia = std::make_unique<TPrograma>(std::move(cfg));
        Instancia->Inicia();
        Instancia->DefineVersao(QStringLiteral("v15.02ad"));
        Janela = &Instancia->Janela();
        Janela->RestoreMainWindow();
        return *Janela;
    }
    // The program's screens, one of each kind at a time.
    TLancadorTelas& Telas() { return dynamic_cast<TLancadorTelas&>(Instancia->Telas()); }

    ~TProgramaEmTeste() {
        Instancia.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TProgramaEmTeste(const TProgramaEmTeste&) = delete;
    TProgramaEmTeste& operator=(const TProgramaEmTeste&) = delete;

    QString Programa() const { return m_raiz.filePath(QStringLiteral("prog")) + u'/'; }

    // The database the program uses from now on (a path or host/port:path
    // of a server that takes the test server's password); Banco follows.
    void UsaBanco(const QString& caminho) {
        Banco = caminho;
        QFile ini(m_raiz.filePath(QStringLiteral("trab/Caminho.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(
            QStringLiteral("[DATABASEESTOQUE]\r\nCAMINHO=%1\r\nUSUARIO=SYSDBA\r\nSENHA=%2\r\n")
                .arg(caminho, SenhaServidorTeste())
                .toLocal8Bit());
    }
    // Fuelings read in the form with the identification tag.
    void UsaFid() {
        QFile ini(Programa() + QStringLiteral("VarmenoECF.INI"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[POSTO]\r\nUSA_FID=S\r\n");
    }
    QString Raiz() const { return m_raiz.path() + u'/'; }

    // Each row of MvAbast as the concentrator named it: the nozzle's
    // concentrator code, the register and the final totalizer.
    template <typename F>
    void ParaCadaGravado(F&& f, const QString& senha = QStringLiteral("masterkey")) const {
        TConexao conexao;
        ConfiguraConexaoTeste(conexao, Banco, senha);
        TQuery q;
        q.SetConnection(&conexao);
        q.SetSQL(
            QStringLiteral("SELECT b.CodConcentrador, m.Id, m.EncerranteFinal FROM MvAbast m "
                           "JOIN Bombas b ON b.CodBico = m.CodBico"));
        for (q.Open(); !q.Eof(); q.Next())
            f(q.AsString(QStringLiteral("CodConcentrador")), q.AsInteger(QStringLiteral("Id")),
              q.AsFloat(QStringLiteral("EncerranteFinal")));
        q.Close();
        conexao.Close();
    }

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
        ParaCadaGravado([&](const QString& bico, int registro, double encerrante) {
            ++gravados[Chave(bico, registro, encerrante)];
        });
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
    std::unique_ptr<TPrograma> Instancia;
    TMenuPrin* Janela = nullptr;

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
          m_janela(programa.Janela),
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
    // Off, the prices and readings are checked only at the end (ConfereFim):
    // a check reads the database, which may be out of reach meanwhile.
    void DefineConfereNoCaminho(bool sim) { m_confereNoCaminho = sim; }
    // Milliseconds between two actions (2 by default: an operator in a hurry).
    void DefineIntervalo(int ms) { m_intervaloMs = ms; }
    // Paused, the operator keeps the windows as they are and does nothing.
    void Pausa(bool pausado) { m_pausado = pausado; }
    // Stops after the action in progress and closes what is open.
    void Encerra() { m_acoes = m_feitas; }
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

    // A box of the polling cycle that is showing; nobody has to answer it.
    static QWidget* AvisoDoCiclo() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("AvisoCiclo") && w->isVisible())
                return w;
        return nullptr;
    }

    QWidget* Topo() {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        // Now and then the operator answers a box the cycle left up.
        if (QWidget* aviso = AvisoDoCiclo(); aviso != nullptr && Sorteia(4) == 0)
            return aviso;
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
        QTimer::singleShot(m_intervaloMs, [this] { Tique(); });
        if (m_pausado)
            return;
        // A person's input waits for the cycle's end, as the window system
        // keeps it while the cycle lets events run; this operator acts
        // through direct calls, so it waits by itself.
        if (m_programa.Instancia && m_programa.Instancia->Comunicador().Ciclo().CicloEmAndamento())
            return;
        ++m_feitas;
        Age();
        if (m_verboso)
            std::fprintf(stderr, "%d %s\n", m_feitas, qPrintable(m_ultima));
        if (m_janela.isNull() || m_janela->FimPedido())
            Falha(QStringLiteral("o programa parou"));
        if (m_confereNoCaminho && (m_precos.Le() || m_feitas % 25 == 0))
            Confere();
    }

    // Closes what the operator left open, innermost first; then the boxes
    // the polling cycle left up without waiting for anyone.
    void Fecha() {
        QWidget* topo = QApplication::activeModalWidget();
        if (topo == nullptr)
            topo = AvisoDoCiclo();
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
        // Now and then a key without text goes through the window system's
        // queue, as a person's does: it lands whenever the program next
        // takes input, also after a cycle that was running.
        static const Qt::Key semTexto[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                                           Qt::Key_Home, Qt::Key_End,  Qt::Key_F2,   Qt::Key_F5};
        QWindow* janela = topo->window()->windowHandle();
        if (janela != nullptr && Sorteia(2) == 0 &&
            std::find(std::begin(semTexto), std::end(semTexto), k) != std::end(semTexto)) {
            using Fila = QWindowSystemInterface::AsynchronousDelivery;
            QWindowSystemInterface::handleKeyEvent<Fila>(janela, QEvent::KeyPress, k,
                                                         Qt::NoModifier);
            QWindowSystemInterface::handleKeyEvent<Fila>(janela, QEvent::KeyRelease, k,
                                                         Qt::NoModifier);
            m_ultima += QStringLiteral(" pela fila");
            return;
        }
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
    bool m_pausado = false;
    int m_intervaloMs = 2;
    bool m_confereNoCaminho = true;
    QString m_ultima;
    TPrecosEnviados m_precos;
    std::map<QString, double> m_bancoAntes;
    std::map<QString, double> m_esperado;
    std::map<QString, int> m_visitas;
    int m_gravacoesPreco = 0;
    // COMUNICADOR_VERBOSO: every action on stderr, for a seed that crashes.
    bool m_verboso = qEnvironmentVariableIsSet("COMUNICADOR_VERBOSO");
};
