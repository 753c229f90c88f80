// What waits for the end of something under way.
#include <gtest/gtest.h>

#include <QStringList>

#include "base/Adiamento.h"
#include "tests/ImpressaoQt.h"

namespace {

// With nothing under way, QuandoLivre runs its callback at once. After Inicia it queues callbacks
// instead. Termina clears the under-way state and hands the queue back in arrival order.
TEST(Adiamento, NadaEmAndamentoRodaJaSenaoEsperaOFimEmOrdem) {
    TAdiamento a;
    QStringList feitos;
    a.QuandoLivre([&] { feitos << QStringLiteral("livre"); });
    EXPECT_EQ(feitos, QStringList{QStringLiteral("livre")});

    a.Inicia();
    EXPECT_TRUE(a.EmAndamento());
    a.QuandoLivre([&] { feitos << QStringLiteral("1"); });
    a.QuandoLivre([&] { feitos << QStringLiteral("2"); });
    EXPECT_EQ(feitos.size(), 1) << "nothing runs under way";
    auto pendentes = a.Termina();
    EXPECT_FALSE(a.EmAndamento());
    ASSERT_EQ(pendentes.size(), 2u);
    // Termina only returns the callbacks and does not run them, so the caller runs them here. A
    // second Termina then finds the queue already emptied.
    for (const auto& p : pendentes)
        p();
    EXPECT_EQ(feitos,
              (QStringList{QStringLiteral("livre"), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(a.Termina().empty()) << "handed over once";
}

}  // namespace
