/*
 * Converts between a nozzle's decimal station code and the library's hexadecimal address. Each
 * direction parses the whole text and raises on anything that is not a number.
 */
#include "concentrator/EnderecoBico.h"

#include "base/Erro.h"
#include "base/Utilitarios.h"

QString EnderecoBico(const QString& codigo) {
    const int numero = StrToInt(codigo);
    // A negative number comes out as its 32-bit two's complement.
    return QString::number(static_cast<quint32>(numero), 16).toUpper().rightJustified(2, u'0');
}

QString CodigoConcentradorDe(const QString& endereco) {
    // An empty address starts out as a failure, so it raises instead of giving "000".
    bool ok = !endereco.isEmpty();
    int numero = 0;
    for (QChar c : endereco) {
        // Only ASCII 0 to 9 count, because isDigit alone would also accept digits of other
        // scripts.
        const int digito = c.isDigit() && c.unicode() < 128                 ? c.unicode() - '0'
                           : c >= QLatin1Char('A') && c <= QLatin1Char('F') ? c.unicode() - 'A' + 10
                           : c >= QLatin1Char('a') && c <= QLatin1Char('f') ? c.unicode() - 'a' + 10
                                                                            : -1;
        if (digito < 0) {
            ok = false;
            break;
        }
        numero = numero * 16 + digito;
    }
    if (!ok)
        throw EErro(QStringLiteral("'%1' não é um valor inteiro válido").arg(endereco));
    return FormatFloat(QStringLiteral("000"), numero);
}
