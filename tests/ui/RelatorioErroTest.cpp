/*
 * Tests TRelatorioErro and TAplicacao against scripted dialogs, where TDialogosRoteiro records
 * every box it is asked to show in Caixas and calls AoMostrar while each box is up. The first test
 * checks that only one error box is open at a time, and that texts reported meanwhile go to the
 * log. The second checks that Executa turns each kind of escaped exception into a box. The last
 * checks that notify catches a throw from an event handler, hands it to the general report and
 * lets the event loop go on.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <stdexcept>

#include "AplicacaoTeste.h"
#include "DialogosRoteiro.h"
#include "LogFalso.h"
#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "tests/ImpressaoQt.h"
#include "ui/RelatorioErro.h"

namespace {

TEST(RelatorioErro, UmaCaixaPorVezORestoVaiAoLog) {
    TDialogosRoteiro dialogos;
    TLogFalso log;
    TRelatorioErro relatorio(dialogos, &log);
    // AoMostrar runs while the first box is up, so the two reports made inside it arrive with
    // CaixaAberta true; the size check keeps them from being repeated if another box appeared.
    dialogos.AoMostrar = [&](const TDialogosRoteiro::Caixa&) {
        EXPECT_TRUE(relatorio.CaixaAberta());
        if (dialogos.Caixas.size() == 1) {
            relatorio.Reporta(QStringLiteral("segundo"));
            relatorio.Reporta(QStringLiteral("terceiro"));
        }
    };
    relatorio.Reporta(QStringLiteral("primeiro"));
    EXPECT_FALSE(relatorio.CaixaAberta());
    ASSERT_EQ(dialogos.Caixas.size(), 1u);
    EXPECT_EQ(dialogos.Caixas[0].Tipo, TTipoMensagem::Erro);
    EXPECT_EQ(dialogos.Caixas[0].Botoes, TBotoes::Ok);
    EXPECT_EQ(dialogos.Caixas[0].Texto, QStringLiteral("primeiro"));
    // Only the first text became a box; the two raised while it was open reached the log in their
    // order.
    EXPECT_EQ(log.Erros, (QStringList{QStringLiteral("segundo"), QStringLiteral("terceiro")}));

    // Once the box has closed, a new report opens a box again.
    relatorio.Reporta(QStringLiteral("quarto"));
    EXPECT_EQ(dialogos.Caixas.size(), 2u);
}

TEST(RelatorioErro, ExecutaRelataOQueEscapa) {
    TDialogosRoteiro dialogos;
    TRelatorioErro relatorio(dialogos, nullptr);
    relatorio.Executa([] { throw EErro(QStringLiteral("Falha à vista")); });
    relatorio.Executa([] { throw std::runtime_error("sem tradução"); });
    // A thrown value that is not an exception type still produces a box, with the generic text
    // checked below.
    relatorio.Executa([] { throw 42; });
    relatorio.Executa([] {});
    // The fourth call throws nothing and adds no box: three boxes for three throws.
    ASSERT_EQ(dialogos.Caixas.size(), 3u);
    EXPECT_EQ(dialogos.Caixas[0].Texto, QStringLiteral("Falha à vista"));
    EXPECT_EQ(dialogos.Caixas[1].Texto, QStringLiteral("sem tradução"));
    EXPECT_EQ(dialogos.Caixas[2].Texto, TextoErroDesconhecido());
}

// An object whose event handler raises, as a handler of ours might.
class TLancador final : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw EErro(QStringLiteral("Erro no tratador"));
        return QObject::event(e);
    }
};

TEST(Aplicacao, ExcecaoQueEscapaDeUmTratadorVaiAoRelatorioGeralEOLacoSegue) {
    GaranteAplicacao();
    TDialogosRoteiro dialogos;
    TRelatorioErro relatorio(dialogos, nullptr);
    // DefineGeral makes this report the one notify uses; it is reset to null before the asserts,
    // so an early return from a failing assert cannot leave it pointing at this local.
    TRelatorioErro::DefineGeral(&relatorio);
    TLancador lancador;
    QEvent direto(QEvent::User);
    // sendEvent passes through notify, which catches the throw, reports it and returns false.
    EXPECT_FALSE(QCoreApplication::sendEvent(&lancador, &direto));
    // The posted event takes the queue's path through processEvents; a second box shows that the
    // loop survived the first throw.
    QCoreApplication::postEvent(&lancador, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    TRelatorioErro::DefineGeral(nullptr);
    ASSERT_EQ(dialogos.Caixas.size(), 2u);
    EXPECT_EQ(dialogos.Caixas[0].Texto, QStringLiteral("Erro no tratador"));
    EXPECT_EQ(dialogos.Caixas[1].Texto, QStringLiteral("Erro no tratador"));
}

}  // namespace
