/*
 * Tests the tray icon wrapper and the program's icon set. The offscreen platform has no tray host,
 * so checks go through the wrapper's menu actions, signals and state accessors instead of a real
 * tray. The alert test walks one shared icon through a table of alert states in order, because
 * each balloon depends on the state before it. The last test renders every icon and requires
 * visible pixels.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include "AplicacaoTeste.h"
#include "tests/ImpressaoQt.h"
#include "ui/IconeBandeja.h"
#include "ui/Icones.h"

namespace {

TEST(IconeBandeja, MenuAbrirSairHintESemHostDeBandeja) {
    GaranteAplicacao();
    TIconeBandeja icone(IconePrograma());
    // The offscreen platform has no tray host.
    EXPECT_FALSE(TIconeBandeja::Disponivel());
    EXPECT_FALSE(icone.Visivel());

    QMenu* menu = icone.PopupMenu1();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0], icone.Abrir1());
    EXPECT_EQ(menu->actions()[1], icone.Sair1());
    EXPECT_EQ(icone.Abrir1()->text(), QStringLiteral("&Abrir"));
    EXPECT_EQ(icone.Sair1()->text(), QStringLiteral("&Sair"));

    // Each spy counts emissions of one signal; triggering an action must emit only its own signal.
    QSignalSpy abrir(&icone, &TIconeBandeja::Abrir);
    QSignalSpy sair(&icone, &TIconeBandeja::Sair);
    icone.Abrir1()->trigger();
    EXPECT_EQ(abrir.count(), 1);
    EXPECT_EQ(sair.count(), 0);
    icone.Sair1()->trigger();
    EXPECT_EQ(sair.count(), 1);

    EXPECT_TRUE(icone.Hint().isEmpty());
    icone.DefineHint(QStringLiteral("Comunicação"));
    EXPECT_EQ(icone.Hint(), QStringLiteral("Comunicação"));
}

// AntesDoMenu must arrive while the menu is still hidden, so handlers can adjust it before it
// appears at the given point.
TEST(IconeBandeja, BotaoDireitoAvisaAntesDeMostrarOMenu) {
    GaranteAplicacao();
    TIconeBandeja icone(IconePrograma());
    bool menuVisivelNoAviso = true;
    int avisos = 0;
    QObject::connect(&icone, &TIconeBandeja::AntesDoMenu, [&] {
        ++avisos;
        menuVisivelNoAviso = icone.PopupMenu1()->isVisible();
    });
    icone.BotaoDireito(QPoint(40, 30));
    EXPECT_EQ(avisos, 1);
    EXPECT_FALSE(menuVisivelNoAviso);
    EXPECT_TRUE(icone.PopupMenu1()->isVisible());
    EXPECT_EQ(icone.PopupMenu1()->pos(), QPoint(40, 30));
    // Closes the popup so it does not stay visible into later tests.
    icone.PopupMenu1()->close();
}

// The icon follows the station's trouble; the balloon tells only the start
// and the end of a database outage, once each; the hint stays.
TEST(IconeBandeja, AlertaEBaloesDaQuedaEDaVoltaDoBanco) {
    GaranteAplicacao();
    TIconeBandeja icone(IconePrograma());
    icone.DefineHint(QStringLiteral("Comunicação"));
    QStringList baloes;
    QObject::connect(&icone, &TIconeBandeja::Balao,
                     [&](const QString& titulo, const QString&) { baloes << titulo; });
    const QString queda = TIconeBandeja::TituloQuedaBanco();
    const QString volta = TIconeBandeja::TituloVoltaBanco();
    const QString preco = TIconeBandeja::TituloAvisoPreco();
    const QString relogio = TIconeBandeja::TituloAvisoRelogio();
    using A = TAlertasBandeja;
    // Rows run in order on the same icon, so expected balloons depend on the row before. For
    // example, "banco cai" gives `queda` and "banco continua fora" gives none. Positional rows
    // such as A{true, true, true} fill fields in declaration order. The last row turns price and
    // clock on together and expects `preco` before `relogio`.
    const struct {
        const char* Nome;
        A Alertas;
        bool Alerta;
        QStringList Baloes;
    } passos[] = {
        {"tudo bem", A{}, false, {}},
        {"abastecimento no diário", A{.Pendentes = true}, true, {}},
        {"gravado", A{}, false, {}},
        {"registro retido", A{.Retidos = true}, true, {}},
        {"banco cai", A{.BancoInacessivel = true, .Retidos = true}, true, {queda}},
        {"banco continua fora", A{.BancoInacessivel = true, .Retidos = true}, true, {}},
        {"e um abastecimento espera", A{true, true, true}, true, {}},
        {"banco volta", A{.Pendentes = true, .Retidos = true}, true, {volta}},
        {"retidos tratados, diário gravado", A{}, false, {}},
        {"cai de novo", A{.BancoInacessivel = true}, true, {queda}},
        {"volta de novo", A{}, false, {volta}},
        {"bomba com preço velho", A{.PrecoDivergente = true}, true, {preco}},
        {"e outra", A{.PrecoDivergente = true}, true, {}},
        {"relógio também",
         A{.PrecoDivergente = true, .RelogioConcentrador = true},
         true,
         {relogio}},
        {"preço resolvido", A{.RelogioConcentrador = true}, true, {}},
        {"banco cai com o relógio errado", A{true, false, false, false, true}, true, {queda}},
        {"tudo resolvido", A{}, false, {volta}},
        {"preço e relógio juntos",
         A{.PrecoDivergente = true, .RelogioConcentrador = true},
         true,
         {preco, relogio}},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.Nome);
        baloes.clear();
        icone.DefineAlertas(p.Alertas);
        EXPECT_EQ(icone.EmAlerta(), p.Alerta);
        // Compares cacheKey, so the current icon must be the very same QIcon as the alert or
        // normal one, not just look alike.
        EXPECT_EQ(icone.IconeAtual().cacheKey(),
                  (p.Alerta ? icone.IconeDeAlerta() : icone.IconeNormal()).cacheKey());
        EXPECT_EQ(baloes, p.Baloes);
        EXPECT_EQ(icone.Hint(), QStringLiteral("Comunicação"));
    }
    // The clock's balloon says what to do.
    EXPECT_TRUE(TIconeBandeja::TextoAvisoRelogio().contains(QStringLiteral("Alterar Data/Hora")));
    // Checks that the two icons differ both by identity and by rendered 32x32 pixels.
    EXPECT_NE(icone.IconeDeAlerta().cacheKey(), icone.IconeNormal().cacheKey());
    EXPECT_NE(icone.IconeDeAlerta().pixmap(32, 32).toImage(),
              icone.IconeNormal().pixmap(32, 32).toImage());
}

// Each icon rendered at 16x16 must have more than 20 pixels with nonzero alpha, so a blank or
// fully transparent image fails; a null image stops the whole test.
TEST(Icones, TodasAsImagensTemConteudo) {
    GaranteAplicacao();
    for (const QIcon& i : {IconePrograma(), IconeAlerta(), IconeEncerrantes(), IconeAlteraPreco(),
                           IconeDataHora(), IconeBloqueio()}) {
        const QImage imagem = i.pixmap(16, 16).toImage();
        ASSERT_FALSE(imagem.isNull());
        int opacos = 0;
        for (int y = 0; y < imagem.height(); ++y)
            for (int x = 0; x < imagem.width(); ++x)
                opacos += qAlpha(imagem.pixel(x, y)) > 0;
        EXPECT_GT(opacos, 20);
    }
}

}  // namespace
