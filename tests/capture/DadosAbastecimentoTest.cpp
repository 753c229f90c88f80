// A record decoded once: the texts kept as read, what they say where they
// can be read, and why a record can never be stored.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <limits>

#include "EstacaoTeste.h"
#include "capture/DadosAbastecimento.h"
#include "tests/ImpressaoQt.h"

namespace {

// The default TCampos record decodes to 4.25 litres at 6.0 a litre, so Valor is their product,
// 25.5; both record forms must yield the same fields, and only the FID form carries CodFid.
TEST(AbastecimentoLido, TextosComoLidosEValoresDecodificados) {
    TCampos c;
    c.Hora = "14:35";
    c.Fid = "ABC123";
    for (const TFormaRegistro forma : {TFormaRegistro::Padrao, TFormaRegistro::Fid}) {
        const TAbastecimentoLido a = forma == TFormaRegistro::Fid
                                         ? TAbastecimentoLido::De(RegistroFid(c))
                                         : TAbastecimentoLido::De(RegistroPadrao(c));
        SCOPED_TRACE(forma == TFormaRegistro::Fid ? "FID" : "padrão");
        EXPECT_EQ(a.Forma, forma);
        EXPECT_TRUE(a.Presente);
        EXPECT_DOUBLE_EQ(a.Valor, 25.5);
        EXPECT_DOUBLE_EQ(a.Litros, 4.25);
        EXPECT_DOUBLE_EQ(a.PrecoUnit, 6.0);
        EXPECT_EQ(a.Endereco, QStringLiteral("1F"));
        // The expected "031" matches the address 1F read as hexadecimal (31), padded to three
        // digits.
        EXPECT_EQ(a.CodigoConcentrador, QStringLiteral("031"));
        EXPECT_EQ(a.Data, QStringLiteral("25/12/2024"));
        // Hora keeps the text as received, while Horario is the decoded time with zero seconds
        // filled in.
        EXPECT_EQ(a.Hora, QStringLiteral("14:35")) << "kept as read, seconds not added";
        EXPECT_EQ(a.Dia, QDate(2024, 12, 25));
        EXPECT_EQ(a.Horario, QTime(14, 35, 0));
        EXPECT_EQ(a.Registro, 42);
        EXPECT_DOUBLE_EQ(a.Encerrante, 10250.5);
        EXPECT_EQ(a.CodFid, forma == TFormaRegistro::Fid ? QStringLiteral("ABC123") : QString());
        EXPECT_TRUE(a.Defeito.isEmpty());
        // The same record from the bytes the journal keeps.
        const QByteArray bytes =
            forma == TFormaRegistro::Fid ? BytesDe(RegistroFid(c)) : BytesDe(RegistroPadrao(c));
        // Decoding from the journal's bytes takes the form as a separate argument, and must give
        // back the fields decoded from the record itself.
        const TAbastecimentoLido deBytes = TAbastecimentoLido::De(bytes, forma);
        EXPECT_EQ(deBytes.Hora, a.Hora);
        EXPECT_EQ(deBytes.CodFid, a.CodFid);
        EXPECT_EQ(deBytes.Registro, a.Registro);
    }
}

// The first reason found, in this order: numbers, address, date, time.
TEST(AbastecimentoLido, DefeitoPermanenteOPrimeiroQueAparece) {
    // A NaN litre count is what trips the numbers check, which is tested ahead of every other
    // field.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* Nome;
        double Litros;
        const char* Codigo;
        const char* Data;
        const char* Hora;
        QString Defeito;
    } casos[] = {
        {"tudo certo", 4.25, "1F", "25/12/2024", "14:35", QString()},
        {"hora", 4.25, "1F", "25/12/2024", "25:61",
         QStringLiteral("'25:61' não é uma hora válida")},
        {"data antes da hora", 4.25, "1F", "31/02/2024", "25:61",
         QStringLiteral("'31/02/2024' não é uma data válida")},
        {"endereço antes da data", 4.25, "G1", "31/02/2024", "25:61",
         QStringLiteral("'G1' não é um valor inteiro válido")},
        {"números antes de tudo", nan, "G1", "31/02/2024", "25:61",
         QStringLiteral("O registro traz litros ou encerrante que não são números (litros: nan, "
                        "encerrante: 10250.5)")},
    };
    // Each case adds a defect in an earlier field to the previous case, so the expected message
    // must move to that earlier field.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        TCampos campos;
        campos.Litros = c.Litros;
        campos.Codigo = c.Codigo;
        campos.Data = c.Data;
        campos.Hora = c.Hora;
        const TAbastecimentoLido a = TAbastecimentoLido::De(RegistroPadrao(campos));
        EXPECT_EQ(a.Defeito, c.Defeito);
        // An address that is not hexadecimal, such as G1, leaves CodigoConcentrador empty instead
        // of holding a partial value.
        EXPECT_EQ(a.CodigoConcentrador.isEmpty(),
                  QString::fromLatin1(c.Codigo) == QLatin1String("G1"));
    }
}

// The boundaries fit rounding to two decimals: 0.004 litres gives 0.00 and 0.005 gives 0.01, while
// a price of 49 ten-thousandths (0.0049) gives 0.00 and 50 gives 0.01.
TEST(AbastecimentoLido, SemVolumeOuPrecoQuandoUmArredondaAZero) {
    const struct {
        double Litros;
        // 60000 ten-thousandths is 6.0000 a litre.
        std::int64_t PrecoUnit;  // ten-thousandths
        bool Sem;
    } casos[] = {{0.004, 60000, true}, {0.005, 60000, false}, {4.25, 49, true}, {4.25, 50, false}};
    for (const auto& c : casos) {
        TCampos campos;
        campos.Litros = c.Litros;
        campos.PrecoUnit = c.PrecoUnit;
        EXPECT_EQ(TAbastecimentoLido::De(RegistroPadrao(campos)).SemVolumeOuPreco(), c.Sem)
            << c.Litros << " " << c.PrecoUnit;
    }
}

}  // namespace
