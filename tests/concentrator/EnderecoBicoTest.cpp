// The two names of a nozzle on the concentrator: the station's decimal code
// and the library's hexadecimal address, both ways.
#include <gtest/gtest.h>

#include "base/Erro.h"
#include "concentrator/EnderecoBico.h"
#include "tests/ImpressaoQt.h"

namespace {

TEST(CodigoConcentrador, HexadecimalViraTresDigitosDecimais) {
    const struct {
        const char* Hex;
        const char* Decimal;
    } casos[] = {{"1F", "031"}, {"05", "005"}, {"ff", "255"},
                 {"0A", "010"}, {"00", "000"}, {"7", "007"}};
    for (const auto& c : casos)
        EXPECT_EQ(CodigoConcentradorDe(QString::fromLatin1(c.Hex)), QString::fromLatin1(c.Decimal))
            << c.Hex;
    for (const char* invalido : {"", "G1", "1G", " 5", "-1", "0x"})
        EXPECT_THROW(CodigoConcentradorDe(QString::fromLatin1(invalido)), EErro) << invalido;
}

// What the price screen sends and what a fueling comes back with name the
// same nozzle.
TEST(EnderecoBico, IdaEVoltaDoCodigoAoEndereco) {
    const struct {
        const char* Codigo;
        const char* Endereco;
    } casos[] = {{"004", "04"}, {"031", "1F"}, {"068", "44"}, {"196", "C4"}, {"255", "FF"}};
    for (const auto& c : casos) {
        EXPECT_EQ(EnderecoBico(QString::fromLatin1(c.Codigo)), QString::fromLatin1(c.Endereco))
            << c.Codigo;
        EXPECT_EQ(CodigoConcentradorDe(EnderecoBico(QString::fromLatin1(c.Codigo))),
                  QString::fromLatin1(c.Codigo));
    }
    EXPECT_THROW(EnderecoBico(QStringLiteral("12a")), EErro);
}

}  // namespace
