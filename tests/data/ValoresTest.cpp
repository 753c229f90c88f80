/*
 * Checks the value helpers on their own. NumeroEscalado turns an integer and a power-of-ten
 * exponent into the nearest double; a positive exponent multiplies, so 12 with 2 gives 1200.
 * ComoNumero, ComoTexto and ComoInteiro convert QVariants using the current format settings. For
 * the last test, TFormatSettingsTemporario swaps these to a comma separator.
 */
#include <gtest/gtest.h>

#include "FormatSettingsTemporario.h"
#include "base/Erro.h"
#include "base/FormatSettings.h"
#include "data/Valores.h"
#include "tests/ImpressaoQt.h"

namespace {

TEST(Valores, NumeroEscaladoEOMaisProximoDoDecimal) {
    struct Caso {
        qint64 n;
        int escala;
        double esperado;
    };
    const Caso casos[] = {{35, -2, 0.35},
                          {1235, -3, 1.235},
                          {-7, -2, -0.07},
                          {123456789, -4, 12345.6789},
                          {3, 0, 3.0},
                          {12, 2, 1200.0},
                          {999999999, -9, 0.999999999}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NumeroEscalado(c.n, c.escala), c.esperado);
    }
}

TEST(Valores, CampoLeTextoComAsConfiguracoes) {
    TFormatSettings virgula;
    virgula.DecimalSeparator = QLatin1Char(',');
    TFormatSettingsTemporario formato(virgula);
    EXPECT_EQ(ComoNumero(QVariant(QStringLiteral("123,5"))), 123.5);
    EXPECT_EQ(ComoNumero(QVariant()), 0) << "NULL reads as 0";
    EXPECT_EQ(ComoTexto(QVariant(12.5)), QStringLiteral("12,5"));
    // 2.5 reads as 3, not the 2 that rounding half to even would give.
    EXPECT_EQ(ComoInteiro(QVariant(2.5)), 3);
    EXPECT_THROW(ComoNumero(QVariant(QStringLiteral("1.2.3"))), EErro);
}

}  // namespace
