/*
 * Text and number conversions for fixed-width output and for parsing. A number is first turned
 * into its 15-significant-digit decimal text (Decompoe), then rounded half away from zero on that
 * digit string (ArredondaDecimal). FormatFloat, FormataNumero, Arredonda and FloatToStr all build
 * on those two, so they agree on how a value like 1.005 rounds. Formatters and parsers read the
 * decimal and date separators from FormatSettings at each call, and the parsers raise EErro on
 * text they cannot read.
 */
#include "base/Utilitarios.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "base/Erro.h"
#include "base/FormatSettings.h"

namespace {

// A finite double as a decimal: its digits without leading zeros and the
// position of the decimal point among them (value = 0.D x 10^ponto).
struct TDecimal {
    bool Negativo = false;
    std::string Digitos;  // empty for zero
    // Where the point falls among the digits: 0.125 has digits "125" and Ponto 0, 1234.5 has
    // "12345" and Ponto 4.
    int Ponto = 0;
};

// The number as its 15-significant-digit decimal text reads, so that 0.125
// and 1.005 round as written, not as their binary approximations.
TDecimal Decompoe(double valor) {
    TDecimal d;
    d.Negativo = std::signbit(valor);
    char buf[64];
    // Scientific form with 14 places after the point gives 15 significant digits, e.g. 0.125
    // becomes "1.25000000000000e-01".
    auto [fim, ec] =
        std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, 14);
    (void)ec;
    const std::string s(buf, fim);
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    const int expoente = std::atoi(s.c_str() + e + 1);
    mantissa.erase(1, 1);  // the point after the first digit
    while (!mantissa.empty() && mantissa.back() == '0')
        mantissa.pop_back();
    // Zero produces only zeros, which the loop above strips to nothing; the sign is dropped so
    // that -0.0 reads as plain zero.
    if (mantissa.empty() || mantissa == "0") {
        d.Digitos.clear();
        d.Negativo = false;
        return d;
    }
    d.Digitos = mantissa;
    // One digit stood before the point, so Ponto is the exponent plus one: 1.25e-1 gives Ponto 0.
    d.Ponto = expoente + 1;
    return d;
}

// Rounds half away from zero to `decimais` places; returns the integer and
// fractional digits (the fraction exactly `decimais` long).
void ArredondaDecimal(const TDecimal& d, int decimais, std::string& inteiro, std::string& fracao,
                      bool& negativo) {
    // All digits placed on a fixed grid: integer digits, then decimais places.
    const int nInteiro = d.Ponto > 0 ? d.Ponto : 0;
    // Each slot is one power of ten, from 10^(nInteiro-1) down to 10^-decimais; slots no digit
    // reaches stay '0'.
    std::string grade(static_cast<std::size_t>(nInteiro + decimais), '0');
    bool arredondaParaCima = false;
    for (int i = 0; i < static_cast<int>(d.Digitos.size()); ++i) {
        const int pos = d.Ponto - 1 - i;  // power of ten of this digit
        // Example 1.005 to 2 places: digits "1005", Ponto 1, a grid of 3; the digits land at idx
        // 0, 1 and 2, and the final '5' reaches idx 3, just past the grid.
        const int idx = nInteiro - 1 - pos;
        if (idx < 0)
            continue;
        if (idx < static_cast<int>(grade.size())) {
            grade[static_cast<std::size_t>(idx)] = d.Digitos[static_cast<std::size_t>(i)];
        } else if (idx == static_cast<int>(grade.size())) {
            // Only the first digit past the grid decides; 5 or more rounds the magnitude up, which
            // is half away from zero because the sign is applied separately.
            arredondaParaCima = d.Digitos[static_cast<std::size_t>(i)] >= '5';
            break;
        } else {
            // A digit beyond the first dropped place means that place held a zero, so nothing
            // rounds.
            break;
        }
    }
    if (arredondaParaCima) {
        int i = static_cast<int>(grade.size()) - 1;
        // Carry leftwards from the last place: "100" becomes "101" for 1.005, giving 1.01.
        for (; i >= 0; --i) {
            if (grade[static_cast<std::size_t>(i)] == '9') {
                grade[static_cast<std::size_t>(i)] = '0';
            } else {
                ++grade[static_cast<std::size_t>(i)];
                break;
            }
        }
        // Every slot was 9: 9.995 to 2 places turns "999" into "000", and the inserted 1 makes it
        // 10.00.
        if (i < 0)
            grade.insert(grade.begin(), '1');
    }
    const std::size_t nInt = grade.size() - static_cast<std::size_t>(decimais);
    inteiro = grade.substr(0, nInt);
    fracao = grade.substr(nInt);
    const auto primeiro = inteiro.find_first_not_of('0');
    inteiro = primeiro == std::string::npos ? std::string() : inteiro.substr(primeiro);
    // A minus only on a nonzero result: -0.001 to 2 places comes back unsigned.
    negativo =
        d.Negativo && (!inteiro.empty() || fracao.find_first_not_of('0') != std::string::npos);
}

QString TextoNaoFinito(double valor) {
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Code 32 or less, so tabs, line ends and other control characters count as blanks.
bool EhBranco(QChar c) {
    return c.unicode() <= 32;
}

}  // namespace

QString Trim(const QString& texto) {
    qsizetype ini = 0, fim = texto.size();
    while (ini < fim && EhBranco(texto[ini]))
        ++ini;
    while (fim > ini && EhBranco(texto[fim - 1]))
        --fim;
    return texto.mid(ini, fim - ini);
}

// Keeps the last n characters and pads with spaces on the left to n: ("abc", 5) gives "  abc" and
// ("abcdef", 3) gives "def".
QString Direita(const QString& texto, int n) {
    if (n <= 0)
        return texto;
    QString r = texto.size() > n ? texto.right(n) : texto;
    return Espacos(n - static_cast<int>(r.size())) + r;
}

QString Espacos(int n) {
    return n > 0 ? QString(n, QLatin1Char(' ')) : QString();
}

// "  123 " at width 5 gives "00123"; "123456" at width 4 keeps the right end, "3456".
QString PreencheZeros(const QString& texto, int largura) {
    QString r = Trim(texto);
    if (largura <= 0)
        return r;
    if (r.size() > largura)
        r = Direita(r, largura);
    while (r.size() < largura)
        r.prepend(QLatin1Char('0'));
    return r;
}

// preenchimento is repeated once per missing character; a text already largura long or longer
// comes back as it is.
QString Preenche(const QString& texto, const QString& preenchimento, int largura, bool esquerda) {
    const qsizetype k = largura - texto.size();
    if (k <= 0)
        return texto;
    const QString extra = preenchimento.repeated(k);
    return esquerda ? extra + texto : texto + extra;
}

bool ContemTexto(const QString& procurado, const QString& texto) {
    // An empty texto never matches, not even an empty procurado.
    if (texto.isEmpty())
        return false;
    return texto.contains(procurado, Qt::CaseSensitive);
}

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo) {
    // Equal texts included: `novo` then contains `antigo` too.
    if (antigo.isEmpty() || novo.contains(antigo))
        return texto;
    // Some rewrites that keep to the rules above still grow forever ("ab" by
    // "bbaa"): past this many passes, or once the text has grown this long,
    // it is returned as it stands.
    constexpr int kMaxPassos = 10000;
    // The growth limit is 65,536 characters, or the input's own length when that is longer.
    const qsizetype maxTamanho = std::max<qsizetype>(texto.size(), 65536);
    QString r = texto;
    qsizetype i = r.lastIndexOf(antigo);
    for (int passo = 0; passo < kMaxPassos && i >= 0; ++passo) {
        // Example "aabb" with "ab" by "a": the occurrence at 1 gives "aab", then the search from
        // index 1 finds the "ab" just formed, giving "aa".
        r.replace(i, antigo.size(), novo);
        if (r.size() > maxTamanho)
            return r;
        // Nothing starts right of the replacement: the occurrence just
        // replaced was the right-most.
        const qsizetype fim = i + novo.size() - 1;
        // fim is negative only when novo is empty and the occurrence was at 0; a negative start
        // would make lastIndexOf count from the end, so the loop stops instead.
        i = fim < 0 ? -1 : r.lastIndexOf(antigo, fim);
    }
    return r;
}

QString FormatFloat(const QString& mascara, double valor) {
    if (!std::isfinite(valor))
        return TextoNaoFinito(valor);
    const qsizetype ponto = mascara.indexOf(QLatin1Char('.'));
    const QString parteInteira = ponto < 0 ? mascara : mascara.left(ponto);
    const QString parteDecimal = ponto < 0 ? QString() : mascara.mid(ponto + 1);
    // Only '0' and '#' are counted; any other character of the mask adds nothing to the result.
    const int minInteiro = static_cast<int>(parteInteira.count(QLatin1Char('0')));
    const int minDecimais = static_cast<int>(parteDecimal.count(QLatin1Char('0')));
    // Example mask "0.00#": minInteiro 1, minDecimais 2, maxDecimais 3; 2.5 rounds to "2" and
    // "500", the trailing zero past minDecimais goes, and with a comma separator the result is
    // "2,50".
    const int maxDecimais = minDecimais + static_cast<int>(parteDecimal.count(QLatin1Char('#')));

    std::string inteiro, fracao;
    bool negativo = false;
    ArredondaDecimal(Decompoe(valor), maxDecimais, inteiro, fracao, negativo);
    // With no '0' before the point, a value below one gets no integer digit: mask "#.##" writes
    // 0.5 as ",5" and zero as empty text.
    while (static_cast<int>(inteiro.size()) < minInteiro)
        inteiro.insert(inteiro.begin(), '0');
    while (static_cast<int>(fracao.size()) > minDecimais && fracao.back() == '0')
        fracao.pop_back();

    QString r;
    if (negativo)
        r += QLatin1Char('-');
    r += QString::fromLatin1(inteiro.data(), static_cast<qsizetype>(inteiro.size()));
    if (!fracao.empty()) {
        r += FormatSettings().DecimalSeparator;
        r += QString::fromLatin1(fracao.data(), static_cast<qsizetype>(fracao.size()));
    }
    return r;
}

QString FormataNumero(const QString& mascara, double valor) {
    // A result longer than the mask is left whole.
    return Preenche(FormatFloat(mascara, valor), QStringLiteral(" "),
                    static_cast<int>(mascara.size()), true);
}

// 2.675 to 2 places gives 2.68, because the rounding works on the 15-digit text "2675". A negative
// decimais counts as 0; NaN and infinities come back unchanged.
double Arredonda(double valor, int decimais) {
    if (!std::isfinite(valor))
        return valor;
    std::string inteiro, fracao;
    bool negativo = false;
    ArredondaDecimal(Decompoe(valor), decimais > 0 ? decimais : 0, inteiro, fracao, negativo);
    // Built with '.', whatever separator is in force, because from_chars reads only that form.
    const std::string texto = (negativo ? "-" : "") +
                              (inteiro.empty() ? std::string("0") : inteiro) +
                              (fracao.empty() ? std::string() : "." + fracao);
    double r = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), r);
    return r;
}

QString FloatToStr(double valor) {
    if (!std::isfinite(valor))
        return TextoNaoFinito(valor);
    const TDecimal d = Decompoe(valor);
    if (d.Digitos.empty())
        return QStringLiteral("0");
    const QChar sep = FormatSettings().DecimalSeparator;
    QString r = d.Negativo ? QStringLiteral("-") : QString();
    const QString digitos =
        QString::fromLatin1(d.Digitos.data(), static_cast<qsizetype>(d.Digitos.size()));
    const int expoente = d.Ponto - 1;
    // Scientific form when the exponent is 15 or more or below -5: 1e-6 gives "1E-6" and 1.5e20
    // gives "1,5E20".
    if (expoente >= 15 || expoente < -5) {
        r += digitos.left(1);
        if (digitos.size() > 1)
            r += sep + digitos.mid(1);
        return r + QLatin1Char('E') + QString::number(expoente);
    }
    if (d.Ponto <= 0) {
        // Below one: 0.00012 has digits "12" and Ponto -3, so three zeros follow "0,", giving
        // "0,00012".
        return r + QLatin1Char('0') + sep + QString(-d.Ponto, QLatin1Char('0')) + digitos;
    }
    if (d.Ponto >= digitos.size()) {
        // Integer with trailing zeros: 1500 has digits "15" and Ponto 4, padded to "1500".
        return r + digitos + QString(d.Ponto - digitos.size(), QLatin1Char('0'));
    }
    // Point inside the digits: 1234.5 gives "1234,5".
    return r + digitos.left(d.Ponto) + sep + digitos.mid(d.Ponto);
}

double StrToFloat(const QString& texto) {
    const auto erro = [&] {
        return EErro(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
    };
    const QString t = Trim(texto);
    const QChar sep = FormatSettings().DecimalSeparator;
    if (t.isEmpty())
        throw erro();
    std::string s;
    // Rewrites the text into the form from_chars reads: the separator in force becomes '.', and
    // any character other than ASCII digits, signs and e/E raises, so with ',' as separator "1.5"
    // raises.
    for (QChar c : t) {
        if (c == sep) {
            s += '.';
        } else if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+') ||
                   c == QLatin1Char('-') || c == QLatin1Char('e') || c == QLatin1Char('E')) {
            s += static_cast<char>(c.unicode());
        } else {
            throw erro();
        }
    }
    const char* ini = s.data();
    // A leading '+' is skipped because from_chars accepts none.
    if (*ini == '+')
        ++ini;
    double r = 0;
    auto [fim, ec] = std::from_chars(ini, s.data() + s.size(), r);
    // Also raises when characters are left over or the value is out of the double range.
    if (ec != std::errc() || fim != s.data() + s.size())
        throw erro();
    return r;
}

int StrToInt(const QString& texto) {
    const auto erro = [&] {
        return EErro(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    };
    qsizetype i = 0;
    // Only leading spaces are skipped: " 42" gives 42, but "42 " raises, and so does a tab
    // anywhere.
    while (i < texto.size() && texto[i] == QLatin1Char(' '))
        ++i;
    std::string s;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.unicode() >= 128)
            throw erro();
        s += static_cast<char>(c.unicode());
    }
    const char* ini = s.data();
    if (!s.empty() && s[0] == '+')
        ++ini;
    // Parsed as long long so that the explicit check below can reject values outside the 32-bit
    // range.
    long long v = 0;
    auto [fim, ec] = std::from_chars(ini, s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || fim != s.data() + s.size() || v < INT32_MIN ||
        v > INT32_MAX)
        throw erro();
    return static_cast<int>(v);
}

QString DateToStr(const QDate& data) {
    const QChar sep = FormatSettings().DateSeparator;
    // Always day, month and a four-digit year joined by the separator in force; ShortDateFormat is
    // not consulted.
    return QStringLiteral("%1%2%3%4%5")
        .arg(data.day(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(data.month(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(data.year(), 4, 10, QLatin1Char('0'));
}

QString TimeToStr(const QTime& hora) {
    return QStringLiteral("%1:%2:%3")
        .arg(hora.hour(), 2, 10, QLatin1Char('0'))
        .arg(hora.minute(), 2, 10, QLatin1Char('0'))
        .arg(hora.second(), 2, 10, QLatin1Char('0'));
}

namespace {
// Splits "a<sep>b<sep>c" into decimal parts of at most four digits each.
bool Partes(const QString& texto, QChar sep, int minimo, int maximo, int* partes, int& n) {
    const QStringList pedacos = Trim(texto).split(sep);
    // n reports the number of pieces even when the split is then rejected.
    n = static_cast<int>(pedacos.size());
    if (n < minimo || n > maximo)
        return false;
    for (int i = 0; i < n; ++i) {
        const QString& p = pedacos[i];
        // At most four ASCII digits per piece, so toInt cannot overflow; an empty piece, as in
        // "1//2", fails.
        if (p.isEmpty() || p.size() > 4)
            return false;
        for (QChar c : p) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        partes[i] = p.toInt();
    }
    return true;
}
}  // namespace

QDate StrToDate(const QString& texto) {
    int p[3] = {0, 0, 0};
    int n = 0;
    QDate data;
    if (Partes(texto, FormatSettings().DateSeparator, 3, 3, p, n)) {
        int ano = p[2];
        // Counts the year's digits as typed, so "01/02/49" means 2049 and "01/02/50" means 1950,
        // while a year of three or four digits is taken as written.
        const qsizetype digitosAno = Trim(texto).section(FormatSettings().DateSeparator, 2).size();
        if (digitosAno <= 2)
            ano += ano < 50 ? 2000 : 1900;
        // Day first, then month; QDate rejects 31/02, which then raises below.
        data = QDate(ano, p[1], p[0]);
    }
    if (!data.isValid())
        throw EErro(QStringLiteral("'%1' não é uma data válida").arg(texto));
    return data;
}

QTime StrToTime(const QString& texto) {
    int p[3] = {0, 0, 0};
    int n = 0;
    QTime hora;
    if (Partes(texto, QLatin1Char(':'), 2, 3, p, n))
        hora = QTime(p[0], p[1], n == 3 ? p[2] : 0);
    if (!hora.isValid())
        throw EErro(QStringLiteral("'%1' não é uma hora válida").arg(texto));
    return hora;
}
