/*
 * Turns a Firebird statement's output metadata into column descriptions and reads typed values out
 * of fetched row buffers. LeColunas records each column's name, SQL type, scale, charset and
 * buffer offsets once. LeValor then uses those offsets on each fetched row to build a QVariant: it
 * decodes text as Windows-1252, keeps scaled integers exact, and reads text blobs through the
 * attachment. TipoDe maps Firebird's SQL types onto the program's coarser TipoCampo.
 */
#include "data/Coluna.h"

#include <ibase.h>

#include <QDate>
#include <QStringList>
#include <cstring>

#include "base/Win1252.h"

using namespace Firebird;
using fb::TRef;
using fb::TStatus;

namespace {

// A value of a fetched row's buffer, which need not be aligned for it.
template <typename T>
T Le(const unsigned char* p) {
    // memcpy reads the value at any byte offset, where dereferencing a cast pointer would need
    // alignment.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

TipoCampo TipoDe(unsigned tipoSql, int escala, unsigned subtipo) {
    switch (tipoSql) {
        case SQL_TEXT:
        case SQL_VARYING:
            return TipoCampo::Texto;
        case SQL_BLOB:
            // Blob subtype 1 is text; every other blob subtype is Outro.
            return subtipo == 1 ? TipoCampo::Texto : TipoCampo::Outro;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A nonzero scale marks a fixed-point decimal. For example, NUMERIC(15,2) arrives as
            // SQL_INT64 with scale -2.
            return escala == 0 ? TipoCampo::Inteiro : TipoCampo::Numero;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return TipoCampo::Numero;
        case SQL_TIMESTAMP:
            return TipoCampo::DataHora;
        case SQL_TYPE_DATE:
            return TipoCampo::Data;
        case SQL_TYPE_TIME:
            return TipoCampo::Hora;
        case SQL_BOOLEAN:
            return TipoCampo::Logico;
        default:
            return TipoCampo::Outro;
    }
}

}  // namespace

std::vector<TColuna> LeColunas(IMessageMetadata* meta) {
    TStatus st;
    std::vector<TColuna> colunas;
    QStringList chaves;
    const unsigned n = meta->getCount(&st);
    for (unsigned i = 0; i < n; ++i) {
        TColuna col;
        // The alias is the output name, and an empty alias falls back to the source field name.
        col.nome = De1252(QByteArray(meta->getAlias(&st, i)));
        if (col.nome.isEmpty()) {
            col.nome = De1252(QByteArray(meta->getField(&st, i)));
        }
        // campo is always the source field, even when an alias renames the column.
        col.campo = De1252(QByteArray(meta->getField(&st, i)));
        col.tipoSql = meta->getType(&st, i);
        col.escala = meta->getScale(&st, i);
        col.tamanho = meta->getLength(&st, i);
        col.subtipo = unsigned(meta->getSubType(&st, i));
        col.charset = meta->getCharSet(&st, i);
        col.offset = meta->getOffset(&st, i);
        col.offsetNulo = meta->getNullOffset(&st, i);
        col.tipo = TipoDe(col.tipoSql, col.escala, col.subtipo);
        QString chave = col.nome.toUpper();
        // Names compare in upper case. A second ID becomes ID_1 and a third ID_2; if a real column
        // already holds ID_1, the counter moves on to ID_2.
        for (int k = 1; chaves.contains(chave); ++k) {
            chave = col.nome.toUpper() + QStringLiteral("_%1").arg(k);
        }
        // Only a renamed column takes the upper-case key; a unique name keeps its original case.
        if (chave != col.nome.toUpper()) {
            col.nome = chave;
        }
        chaves.append(chave);
        colunas.push_back(col);
    }
    return colunas;
}

namespace {

// Reads the whole blob segment by segment, up to 16 KiB at a time. Every result other than no-data
// appends what was read and continues, so partial segments join up before the bytes are decoded.
QString TextoBlob(TLigacaoFirebird& c, ITransaction* tra, ISC_QUAD id) {
    TStatus st(&c);
    TRef<IBlob> blob(&c, c.att->openBlob(&st, tra, &id, 0, nullptr));
    QByteArray bytes;
    char pedaco[16384];
    for (;;) {
        unsigned lidos = 0;
        const int r = blob->getSegment(&st, sizeof pedaco, pedaco, &lidos);
        if (r == IStatus::RESULT_NO_DATA) {
            break;
        }
        bytes.append(pedaco, lidos);
    }
    blob->close(&st);
    blob.take();
    return De1252(bytes);
}

}  // namespace

QVariant LeValor(TLigacaoFirebird& c, ITransaction* tra, const TColuna& col,
                 const unsigned char* buffer) {
    // The null indicator is a short stored apart from the value. Nonzero means NULL, and the value
    // bytes are then not read.
    if (Le<ISC_SHORT>(buffer + col.offsetNulo)) {
        return QVariant();
    }
    const unsigned char* p = buffer + col.offset;
    auto escalado = [&](qint64 n) -> QVariant {
        if (col.escala == 0) {
            return QVariant(qlonglong(n));
        }
        // The integer keeps its scale instead of becoming a double. For example, 12345 with scale
        // -2 stands for 123.45.
        return QVariant(NumeroEscalado(n, col.escala));
    };
    switch (col.tipoSql) {
        case SQL_TEXT:
            // Charset 1 is OCTETS, as in the builder in Comando.cpp. Such columns, RDB$DB_KEY for
            // instance, are returned as raw bytes of the full declared length.
            if (col.charset == 1) {
                return QVariant(QByteArray(reinterpret_cast<const char*>(p), int(col.tamanho)));
            }
            // Fixed-length CHAR is decoded at its full declared length, so the server's trailing
            // pad spaces stay in the text.
            return De1252(reinterpret_cast<const char*>(p), col.tamanho);
        case SQL_VARYING:
            // A VARCHAR starts with a 2-byte length, and only that many bytes of text follow it.
            return De1252(reinterpret_cast<const char*>(p + sizeof(ISC_USHORT)), Le<ISC_USHORT>(p));
        case SQL_SHORT:
            return escalado(Le<ISC_SHORT>(p));
        case SQL_LONG:
            return escalado(Le<ISC_LONG>(p));
        case SQL_INT64:
            return escalado(Le<ISC_INT64>(p));
        case SQL_FLOAT:
            return QVariant(double(Le<float>(p)));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return QVariant(Le<double>(p));
        case SQL_TIMESTAMP: {
            const auto ts = Le<ISC_TIMESTAMP>(p);
            unsigned a, m, d, h, mi, s, fr;
            c.util->decodeDate(ts.timestamp_date, &a, &m, &d);
            c.util->decodeTime(ts.timestamp_time, &h, &mi, &s, &fr);
            // A midnight is kept as the day: it reads the same every way
            // (text, number, date-time), and a local date-time asks the
            // system for its time zone, a cost at every row of a long period.
            if (ts.timestamp_time == 0)
                return QVariant(QDate(int(a), int(m), int(d)));
            // Firebird time fractions are ten-thousandths of a second, so dividing by 10 gives
            // milliseconds. For example, 12345 becomes 1234 ms, dropping the last digit.
            return QVariant(QDateTime(QDate(int(a), int(m), int(d)),
                                      QTime(int(h), int(mi), int(s), int(fr / 10))));
        }
        case SQL_TYPE_DATE: {
            unsigned a, m, d;
            c.util->decodeDate(Le<ISC_DATE>(p), &a, &m, &d);
            return QVariant(QDate(int(a), int(m), int(d)));
        }
        case SQL_TYPE_TIME: {
            unsigned h, mi, s, fr;
            c.util->decodeTime(Le<ISC_TIME>(p), &h, &mi, &s, &fr);
            return QVariant(QTime(int(h), int(mi), int(s), int(fr / 10)));
        }
        case SQL_BOOLEAN:
            // A boolean is one byte, and any nonzero value reads as true.
            return QVariant(*p != 0);
        case SQL_BLOB: {
            // Binary blobs read as null, matching TipoDe, which marks them Outro.
            if (col.subtipo != 1) {
                return QVariant();
            }
            return TextoBlob(c, tra, Le<ISC_QUAD>(p));
        }
        default:
            return QVariant();
    }
}
