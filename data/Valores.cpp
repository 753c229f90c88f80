/*
 * Converts the values the datasets keep (QVariant) into the text, number, integer and date-time a
 * field is read as, and turns scaled integers into doubles. Dates and numbers meet through one day
 * count from kDataZero: DataHoraParaNumero turns a date-time into that count and ComoDataHora
 * turns a number back into a date-time. Both treat the fraction of a day the same way. A NULL or
 * invalid value reads as empty text, 0 or an invalid date-time.
 */
#include "data/Valores.h"

#include <cmath>

#include "base/Utilitarios.h"

namespace {

// Dates as the program's date-time numbers count them: days since 30/12/1899.
const QDate kDataZero(1899, 12, 30);

// Whole days plus the time as a fraction of 86400000 ms; below day zero the fraction is taken
// away, not added: 31/12/1899 12:00 gives 1 + 0.5 = 1.5, while 29/12/1899 06:00 gives -1 - 0.25 =
// -1.25.
double DataHoraParaNumero(const QDateTime& dt) {
    const double dias = double(kDataZero.daysTo(dt.date()));
    const double fracao = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return dias >= 0 ? dias + fracao : dias - fracao;
}

bool HoraZero(const QTime& t) {
    return t.msecsSinceStartOfDay() == 0;
}

// Text before the first space is the date and the rest is the time; with no space the time is
// midnight, so "25/12/2024" and "25/12/2024 00:00" read the same.
QDateTime TextoParaDataHora(const QString& texto) {
    const QString t = Trim(texto);
    const qsizetype espaco = t.indexOf(QLatin1Char(' '));
    if (espaco < 0) {
        return QDateTime(StrToDate(t), QTime(0, 0));
    }
    return QDateTime(StrToDate(t.left(espaco)), StrToTime(t.mid(espaco + 1).trimmed()));
}

}  // namespace

// A positive scale multiplies (35 at 2 is 3500); a negative one divides by the matching positive
// power (35 at -2 is 35 / 100 = 0.35).
double NumeroEscalado(qint64 n, int escala) {
    // Dividing by the exact power of ten rounds once; multiplying by its
    // inexact inverse would not (35 * 0.01 is 0.35000000000000003).
    if (escala >= 0)
        return double(n) * std::pow(10.0, escala);
    return double(n) / std::pow(10.0, -escala);
}

QString ComoTexto(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        return QString();
    }
    switch (v.typeId()) {
        case QMetaType::QString:
            // The kept text itself, shared: no conversion machinery per field.
            return *static_cast<const QString*>(v.constData());
        case QMetaType::LongLong:
        case QMetaType::Int:
            return QString::number(v.toLongLong());
        case QMetaType::Double:
            return FloatToStr(v.toDouble());
        // A time of exactly midnight is left out, so a plain date shows as a date alone.
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            QString texto = DateToStr(dt.date());
            if (!HoraZero(dt.time())) {
                texto += QLatin1Char(' ') + TimeToStr(dt.time());
            }
            return texto;
        }
        case QMetaType::QDate:
            return DateToStr(v.toDate());
        case QMetaType::QTime:
            return TimeToStr(v.toTime());
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return v.toString();
    }
}

double ComoNumero(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        return 0;
    }
    switch (v.typeId()) {
        case QMetaType::QString:
            return StrToFloat(v.toString());
        case QMetaType::QDateTime:
            return DataHoraParaNumero(v.toDateTime());
        case QMetaType::QDate:
            return DataHoraParaNumero(QDateTime(v.toDate(), QTime(0, 0)));
        // A time alone is its fraction of a day: 18:00 gives 64800000 / 86400000 = 0.75.
        case QMetaType::QTime:
            return v.toTime().msecsSinceStartOfDay() / 86400000.0;
        default:
            return v.toDouble();
    }
}

int ComoInteiro(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        return 0;
    }
    switch (v.typeId()) {
        case QMetaType::QString:
            return StrToInt(v.toString());
        case QMetaType::Double:
            // Doubles round to the nearest integer, halves away from zero (2.5 gives 3); dates are
            // truncated instead, so 1.75 (31/12/1899 18:00) gives 1.
            return int(std::lround(v.toDouble()));
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            return int(std::trunc(ComoNumero(v)));
        default:
            return int(v.toLongLong());
    }
}

QDate ComoData(const QVariant& v) {
    // A QDate is returned as it is, without being turned into a date-time at midnight first.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return ComoDataHora(v).date();
}

QDateTime ComoDataHora(const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        return QDateTime();
    }
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            return v.toDateTime();
        case QMetaType::QDate:
            return QDateTime(v.toDate(), QTime(0, 0));
        case QMetaType::QTime:
            // A time alone is placed on day zero, the day whose number is 0.
            return QDateTime(kDataZero, v.toTime());
        case QMetaType::QString:
            return TextoParaDataHora(v.toString());
        // Any other kind is taken as a day number: the whole part counts days from kDataZero and
        // the absolute fraction is the time, matching DataHoraParaNumero, so -1.25 gives
        // 29/12/1899 06:00.
        default: {
            const double n = v.toDouble();
            const double dias = std::trunc(n);
            const qint64 ms = std::llround(std::fabs(n - dias) * 86400000.0);
            return QDateTime(kDataZero.addDays(qint64(dias)), QTime(0, 0).addMSecs(int(ms)));
        }
    }
}
