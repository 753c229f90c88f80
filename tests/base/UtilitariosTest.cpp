/*
 * Tests for text, number, date and time helpers that follow the active TFormatSettings. The
 * fixture puts a comma decimal separator in force for each test through TFormatSettingsTemporario,
 * and some tests switch to a point within their own scope. Covered here are zero padding and
 * alignment, substring checks, repeated right-to-left replacement and the limits that stop it,
 * rounding half away from zero, formatting with masks, parsing floats and integers with their
 * error messages, and converting dates and times.
 */
#include <gtest/gtest.h>

#include "FormatSettingsTemporario.h"
#include "base/Erro.h"
#include "base/FormatSettings.h"
#include "base/Utilitarios.h"
#include "tests/ImpressaoQt.h"

namespace {

// Only the decimal separator is set; every other field keeps its default.
TFormatSettings Virgula() {
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char(',');
    return s;
}

TFormatSettings Ponto() {
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char('.');
    return s;
}

class Utilitarios : public ::testing::Test {
  protected:
    // This is built anew for each test, so the comma separator is in force while the test runs.
    TFormatSettingsTemporario settings{Virgula()};
};

QString S(const char* texto) {
    return QString::fromUtf8(texto);
}

TEST_F(Utilitarios, PreencheZeros) {
    struct Caso {
        const char* texto;
        int largura;
        const char* esperado;
    } casos[] = {
        {"7", 3, "007"},    {" 12 ", 3, "012"}, {"1234", 3, "234"}, {"", 3, "000"},
        {"0169", 3, "169"}, {"   ", 3, "000"},  {"\t5\n", 2, "05"}, {" 42 ", 0, "42"},
        {"42", -1, "42"},   {"9999", 3, "999"}, {"1000", 3, "000"}, {"5", 2, "05"},
    };
    // Per the table, PreencheZeros trims whitespace, pads with zeros on the left and keeps the
    // right-most digits when too long: "1234" at width 3 gives "234" and "1000" gives "000". A
    // width of 0 or less returns the trimmed text.
    for (const Caso& c : casos) {
        EXPECT_EQ(PreencheZeros(S(c.texto), c.largura), S(c.esperado))
            << c.texto << " " << c.largura;
    }
}

TEST_F(Utilitarios, DireitaEspacosPreenche) {
    EXPECT_EQ(Direita(S("abcdef"), 3), S("def"));
    EXPECT_EQ(Direita(S("ab"), 4), S("  ab"));
    EXPECT_EQ(Direita(S(""), 3), S("   "));
    EXPECT_EQ(Direita(S("abc"), 0), S("abc"));
    EXPECT_EQ(Espacos(3), S("   "));
    EXPECT_EQ(Espacos(0), S(""));
    EXPECT_EQ(Espacos(-2), S(""));
    // Trace: "5" is 1 character against a width of 3, so 2 whole copies of "ab" are added, on the
    // left when the flag is true and on the right when false. Text already at or beyond the width
    // is returned unchanged.
    EXPECT_EQ(Preenche(S("5"), S("ab"), 3, true), S("abab5"));
    EXPECT_EQ(Preenche(S("5"), S("ab"), 3, false), S("5abab"));
    EXPECT_EQ(Preenche(S("12345"), S(" "), 3, true), S("12345"));  // never cut
    EXPECT_EQ(Preenche(S("abc"), S(" "), 3, true), S("abc"));
}

TEST_F(Utilitarios, ContemTexto) {
    // The first argument is searched for in the second. An empty first argument is found in
    // non-empty text but not in empty text.
    EXPECT_TRUE(ContemTexto(S("/"), S("25/12")));
    EXPECT_FALSE(ContemTexto(S("a"), S("ABC")));  // case matters
    EXPECT_FALSE(ContemTexto(S("a"), S("")));
    EXPECT_FALSE(ContemTexto(S(""), S("")));
    EXPECT_TRUE(ContemTexto(S(""), S("x")));
}

TEST_F(Utilitarios, SubstituiTextoDaDireitaParaEsquerda) {
    struct Caso {
        const char* texto;
        const char* antigo;
        const char* novo;
        const char* esperado;
    } casos[] = {
        {"25/12/2024", "/", ".", "25.12.2024"},
        {"2/4", "/", "", "24"},
        {"12/A", "/", "", "12A"},
        {"sem barra", "/", ".", "sem barra"},
        {"", "/", ".", ""},
        {"abb", "ab", "a", "a"},    // occurrences a replacement creates are replaced too
        {"aaa", "aa", "b", "ab"},   // the right-most of overlapping ones goes first
        {"a/b", "/", "/", "a/b"},   // equal texts: one pass, unchanged
        {"abc", "", "x", "abc"},    // empty old: would never end
        {"a/b", "/", "//", "a/b"},  // new contains old: would never end
    };
    // Trace: in "abb" the only "ab" becomes "a", giving "ab", which is replaced again, giving "a".
    // In "aaa" the right-most "aa" at index 1 is replaced, giving "ab", and no "aa" is left. An
    // empty old text, or a new text containing the old one, returns the input unchanged.
    for (const Caso& c : casos) {
        EXPECT_EQ(SubstituiTexto(S(c.texto), S(c.antigo), S(c.novo)), S(c.esperado))
            << c.texto << " " << c.antigo << " -> " << c.novo;
    }
}

TEST_F(Utilitarios, SubstituiTextoDeMuitasPassagensOuQueCresceSemFim) {
    // Rewrites that end after many passes come out whole.
    EXPECT_EQ(SubstituiTexto(S("aaaab"), S("ab"), S("bba")), QString(16, u'b') + S("aaaa"));
    EXPECT_EQ(SubstituiTexto(QString(50, u'a') + QString(50, u'b'), S("ab"), S("ba")),
              QString(50, u'b') + QString(50, u'a'));
    // Rewrites that keep to the caller's rules yet regrow the old text each
    // pass end: by the number of passes, or by the length, before the passes
    // copy ever longer texts (a fuzzer's input once took 1 GB and 5 s here).
    const QString porPassos = SubstituiTexto(S("aab"), S("ab"), S("bbaa"));
    // Trace: "aab" becomes "abbaa", and each pass recreates an "ab" and adds 2 characters. The
    // result has exactly 3 + 2×10000 characters, so replacement stops after 10000 passes.
    EXPECT_EQ(porPassos.size(), 3 + 10000 * 2);
    const QString novo = QString(16, QChar(0xFF)) + S("////");
    const QString porTamanho = SubstituiTexto(S("//") + QChar(0xFF), S("/") + QChar(0xFF), novo);
    // This rewrite grows by one replacement per pass until the text is just past 65536 characters.
    // It then stops within one more replacement's length.
    EXPECT_GT(porTamanho.size(), 65536);
    EXPECT_LE(porTamanho.size(), 65536 + novo.size());
}

TEST_F(Utilitarios, ArredondaMeiosParaLongeDoZero) {
    struct Caso {
        double valor;
        double esperado;
    } casos[] = {
        {0.004, 0.0},    {0.005, 0.01},   {0.125, 0.13},    {-0.125, -0.13},
        {1.005, 1.01},   {2.675, 2.68},   {0.0049999, 0.0}, {-0.004, 0.0},
        {12.345, 12.35}, {99.995, 100.0}, {1e-300, 0.0},    {123456789.125, 123456789.13},
    };
    // 1.005 and 2.675 can't be held exactly in binary and sit just below the half, yet they round
    // up. 1e-300 and -0.004 round to 0.
    for (const Caso& c : casos) {
        EXPECT_DOUBLE_EQ(Arredonda(c.valor, 2), c.esperado) << c.valor;
    }
    // A negative value that rounds to zero comes back as +0.0, never -0.0.
    EXPECT_FALSE(std::signbit(Arredonda(-0.004, 2)));
}

TEST_F(Utilitarios, ArredondaNaoDependeDoSeparador) {
    TFormatSettingsTemporario ponto(Ponto());
    // The same result comes back under a point separator.
    EXPECT_DOUBLE_EQ(Arredonda(0.125, 2), 0.13);
}

TEST_F(Utilitarios, FormataNumeroComMascaras) {
    struct Caso {
        const char* mascara;
        double valor;
        const char* esperado;
    } casos[] = {
        {"######0.000", 12.5, "     12,500"},
        {"######0.000", 0, "      0,000"},
        {"######0.000", 0.0005, "      0,001"},
        {"######0.000", -3.25, "     -3,250"},
        {"#######0.00", 1234567.891, " 1234567,89"},
        {"#######0.00", 10000000, "10000000,00"},
        {"#######0.00", 123456789.5, "123456789,50"},  // longer than the mask, not cut
        {"#######0.00", -0.001, "       0,00"},        // no sign on a zero
        {"000", 7, "007"},
        {"000", 255, "255"},
        {"000", 1000, "1000"},
        {"0.000", 1.0005, "1,001"},
        {"0.##", 1.5, " 1,5"},
        {"0.##", 2, "   2"},
        {"#######0.00", 0.125, "       0,13"},
        {"######0.000", 99999999.9996, "100000000,000"},
    };
    // '#' prints a space when no digit falls there and '0' forces a digit. The output is padded to
    // the mask's width but never cut, as with 123456789.5. Decimals round half away from zero
    // (0.0005 gives 0,001). -0.001 rounds to zero and prints no sign. With "0.##", 1.5 gives "
    // 1,5" and 2 gives "   2", right-aligned to 4 characters.
    for (const Caso& c : casos) {
        EXPECT_EQ(FormataNumero(S(c.mascara), c.valor), S(c.esperado))
            << c.mascara << " " << c.valor;
    }
}

TEST_F(Utilitarios, FormataNumeroSegueOSeparadorDoSistema) {
    TFormatSettingsTemporario ponto(Ponto());
    // The separator in the output comes from the active settings, not the mask's '.'.
    EXPECT_EQ(FormataNumero(S("######0.000"), 12.5), S("     12.500"));
}

TEST_F(Utilitarios, FloatToStrFormaGeral) {
    struct Caso {
        double valor;
        const char* esperado;
    } casos[] = {
        {25.5, "25,5"},     {4.25, "4,25"}, {0, "0"},
        {100, "100"},       {-1.5, "-1,5"}, {0.1 + 0.2, "0,3"},
        {0.0001, "0,0001"}, {1e20, "1E20"}, {123456789012345.0, "123456789012345"},
    };
    // The general format uses the comma separator and as few digits as the value needs: 0.1 + 0.2
    // prints as "0,3". 1e20 switches to "1E20", while a 15-digit integer prints in full.
    for (const Caso& c : casos) {
        EXPECT_EQ(FloatToStr(c.valor), S(c.esperado)) << c.valor;
    }
}

TEST_F(Utilitarios, StrToFloatEStrToInt) {
    EXPECT_DOUBLE_EQ(StrToFloat(S("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloat(S(" -3 ")), -3.0);
    // Under comma settings "12.5" is rejected. Surrounding spaces are accepted, as with " -3 ".
    // The error message is in English and quotes the input.
    for (const char* ruim : {"12.5", "", "abc", "1,2,3", "12,5x"}) {
        try {
            StrToFloat(S(ruim));
            ADD_FAILURE() << ruim;
        } catch (const EErro& e) {
            EXPECT_EQ(e.Mensagem(), S("'%1' is not a valid floating point value").arg(S(ruim)));
        }
    }
    EXPECT_EQ(StrToInt(S("004")), 4);
    EXPECT_EQ(StrToInt(S("-12")), -12);
    EXPECT_EQ(StrToInt(S(" 7")), 7);
    // StrToInt accepts leading zeros and a leading space, but rejects a trailing space, hex,
    // whitespace alone and "99999999999", which is too large. Its message is in Portuguese.
    for (const char* ruim : {"12a", "", "0x1F", "99999999999", " ", "1 "}) {
        try {
            StrToInt(S(ruim));
            ADD_FAILURE() << ruim;
        } catch (const EErro& e) {
            EXPECT_EQ(e.Mensagem(), S("'%1' não é um valor inteiro válido").arg(S(ruim)));
        }
    }
}

TEST_F(Utilitarios, DatasEHoras) {
    // Dates print as dd/mm/yyyy and times as hh:mm:ss, zero-padded. StrToDate accepts single
    // digits and reads the two-digit year "24" as 2024. StrToTime accepts a time without seconds.
    EXPECT_EQ(DateToStr(QDate(2024, 3, 5)), S("05/03/2024"));
    EXPECT_EQ(TimeToStr(QTime(9, 7, 5)), S("09:07:05"));
    EXPECT_EQ(StrToDate(S("25/12/2024")), QDate(2024, 12, 25));
    EXPECT_EQ(StrToDate(S("5/3/24")), QDate(2024, 3, 5));
    EXPECT_EQ(StrToTime(S("14:35")), QTime(14, 35, 0));
    EXPECT_EQ(StrToTime(S("23:59:59")), QTime(23, 59, 59));
    // February 31, dashes, empty text and letters are rejected, as are hour 25, a missing minute,
    // letters in the minute and second 60.
    for (const char* ruim : {"31/02/2024", "25-12-2024", "", "aa/bb/cccc"}) {
        EXPECT_THROW(StrToDate(S(ruim)), EErro) << ruim;
    }
    for (const char* ruim : {"25:00", "14", "14:3x", "14:35:60"}) {
        EXPECT_THROW(StrToTime(S(ruim)), EErro) << ruim;
    }
}

}  // namespace
