/*
 * Prepares program SQL for Firebird. AnalisaParametros rewrites named ':Name' parameters into
 * positional '?' markers and records their names. TComando prepares the rewritten text once and
 * keeps the statement. MontaEntrada builds the input message from values given in marker order.
 * That message does not copy the statement's declared input: each value's own type is set through
 * a metadata builder, so the server converts from the type sent. Prepara must run before
 * MontaEntrada, which reads m_stmt's input metadata.
 */
#include "data/Comando.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

#include "base/Erro.h"
#include "base/Win1252.h"

using namespace Firebird;
using fb::TRef;
using fb::TStatus;

TTextoComParametros AnalisaParametros(const QString& sql) {
    TTextoComParametros r;
    // The references write straight into the result's fields.
    QString& m_sqlFb = r.Sql;
    QStringList& m_nomes = r.Nomes;
    m_sqlFb.reserve(sql.size());
    const qsizetype n = sql.size();
    auto ehInicio = [](QChar ch) { return ch.isLetter() || ch == QLatin1Char('_'); };
    auto ehNome = [](QChar ch) {
        return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('$');
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = sql.at(i);
        // A quote runs to the next identical quote. A doubled quote, as in 'it''s', splits into
        // two pieces that are both copied unchanged, so the text still comes out whole. An
        // unclosed quote copies everything to the end.
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            qsizetype fim = sql.indexOf(ch, i + 1);
            fim = fim < 0 ? n : fim + 1;
            m_sqlFb += sql.mid(i, fim - i);
            i = fim;
        } else if (ch == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A line comment is copied with its newline; without a newline it runs to the end of
            // the text.
            qsizetype fim = sql.indexOf(QLatin1Char('\n'), i);
            fim = fim < 0 ? n : fim + 1;
            m_sqlFb += sql.mid(i, fim - i);
            i = fim;
        } else if (ch == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            // Block comments do not nest, and an unclosed one runs to the end. A ':Name' inside a
            // quote or comment therefore stays as text.
            qsizetype fim = sql.indexOf(QLatin1String("*/"), i + 2);
            fim = fim < 0 ? n : fim + 2;
            m_sqlFb += sql.mid(i, fim - i);
            i = fim;
        } else if (ch == QLatin1Char(':') && i + 1 < n && ehInicio(sql.at(i + 1))) {
            qsizetype fim = i + 1;
            while (fim < n && ehNome(sql.at(fim))) {
                ++fim;
            }
            // Each occurrence adds a name, so ':a ... :A' gives two entries, A and A, and two
            // markers.
            m_nomes.append(sql.mid(i + 1, fim - i - 1).toUpper());
            m_sqlFb += QLatin1Char('?');
            i = fim;
        } else {
            m_sqlFb += ch;
            ++i;
        }
    }
    return r;
}

IStatement* TComando::Prepara(TLigacaoFirebird& c, ITransaction* tra) {
    // The statement is prepared once. Later calls return the kept statement whatever transaction
    // they pass, until Libera or Define clears it.
    if (!m_stmt) {
        m_con = &c;
        TStatus st(&c);
        const QByteArray sql = Para1252(m_texto.Sql);
        // PREPARE_PREFETCH_METADATA has the metadata fetched together with the prepare, so the
        // getType call below and the input metadata need no further round trip.
        m_stmt = c.att->prepare(&st, tra, unsigned(sql.size()), sql.constData(), c.dialeto,
                                IStatement::PREPARE_PREFETCH_METADATA);
        // The statement type is kept for Selecao.
        m_tipo = m_stmt->getType(&st);
    }
    return m_stmt;
}

bool TComando::Selecao() const {
    return m_tipo == isc_info_sql_stmt_select;
}

void TComando::MontaEntrada(TLigacaoFirebird& c, const std::vector<const TValor*>& valores,
                            TRef<IMessageMetadata>& meta, std::vector<unsigned char>& buffer) {
    TStatus st(&c);
    TRef<IMessageMetadata> declarada(&c, m_stmt->getInputMetadata(&st));
    const unsigned n = declarada->getCount(&st);
    // Each '?' needs exactly one value. The count is checked against the prepared statement's own
    // input, not against Nomes.
    if (n != valores.size()) {
        throw EErroBanco(QStringLiteral("Número de parâmetros diferente do esperado"));
    }
    if (n == 0) {
        return;
    }
    // The encoded texts are kept between the two passes, because the builder needs each length
    // before the buffer exists.
    std::vector<QByteArray> textos(n);
    TRef<IMetadataBuilder> montador(&c, declarada->getBuilder(&st));
    for (unsigned i = 0; i < n; ++i) {
        const TValor& v = *valores[i];
        switch (v.tipo) {
            case TValor::Texto:
                // Sent as text whatever the column: the database converts
                // it, so '25.12.2024' meets a DATE column as a date.
                textos[i] = Para1252(v.texto);
                if (textos[i].size() > 32765) {
                    throw EErroBanco(QStringLiteral("Texto longo demais para um parâmetro"));
                }
                montador->setType(&st, i, SQL_VARYING);
                // The length is at least 1, so an empty string still has a slot; the 2-byte length
                // written later says 0.
                montador->setLength(&st, i, unsigned(std::max<qsizetype>(1, textos[i].size())));
                montador->setCharSet(&st, i, 0);
                montador->setScale(&st, i, 0);
                montador->setSubType(&st, i, 0);
                break;
            case TValor::Data:
            case TValor::DataHora:
                // Plain dates are also sent as TIMESTAMP, built from dataHora.
                montador->setType(&st, i, SQL_TIMESTAMP);
                montador->setLength(&st, i, sizeof(ISC_TIMESTAMP));
                montador->setScale(&st, i, 0);
                montador->setSubType(&st, i, 0);
                break;
            case TValor::Double:
                montador->setType(&st, i, SQL_DOUBLE);
                montador->setLength(&st, i, sizeof(double));
                montador->setScale(&st, i, 0);
                montador->setSubType(&st, i, 0);
                break;
            case TValor::Inteiro:
                // Inteiro is declared 32-bit, and v.i is narrowed to ISC_LONG when written below.
                montador->setType(&st, i, SQL_LONG);
                montador->setLength(&st, i, sizeof(ISC_LONG));
                montador->setScale(&st, i, 0);
                montador->setSubType(&st, i, 0);
                break;
            case TValor::Escalado:
                montador->setType(&st, i, SQL_INT64);
                montador->setLength(&st, i, sizeof(ISC_INT64));
                // The scale travels with the int64. For example, n 12345 with escala -2 means
                // 123.45.
                montador->setScale(&st, i, v.escala);
                montador->setSubType(&st, i, 0);
                break;
            case TValor::Bytes:
                montador->setType(&st, i, SQL_TEXT);
                montador->setLength(&st, i, unsigned(std::max<qsizetype>(1, v.bytes.size())));
                montador->setCharSet(&st, i, 1);  // OCTETS: compared byte for byte
                montador->setScale(&st, i, 0);
                montador->setSubType(&st, i, 0);
                break;
            case TValor::Nulo:
                break;  // the declared type, with the null flag
        }
    }
    // The built metadata fixes each value's offset. The buffer is zero-filled at its full length,
    // so unwritten bytes are zero.
    meta.reset(montador->getMetadata(&st));
    buffer.assign(meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < n; ++i) {
        const TValor& v = *valores[i];
        unsigned char* dado = buffer.data() + meta->getOffset(&st, i);
        // -1 marks NULL, and every other value clears its flag.
        const ISC_SHORT nulo = v.tipo == TValor::Nulo ? -1 : 0;
        std::memcpy(buffer.data() + meta->getNullOffset(&st, i), &nulo, sizeof nulo);
        switch (v.tipo) {
            case TValor::Texto: {
                // The length prefix comes first, then the bytes. The limit checked earlier keeps
                // the size within ISC_USHORT.
                const ISC_USHORT tam = ISC_USHORT(textos[i].size());
                std::memcpy(dado, &tam, sizeof tam);
                std::memcpy(dado + sizeof tam, textos[i].constData(), tam);
                break;
            }
            case TValor::Data:
            case TValor::DataHora: {
                const QDate d = v.dataHora.date();
                const QTime t = v.dataHora.time();
                ISC_TIMESTAMP ts;
                ts.timestamp_date =
                    c.util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
                ts.timestamp_time =
                    c.util->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                       unsigned(t.second()), unsigned(t.msec()) * 10u);
                std::memcpy(dado, &ts, sizeof ts);
                break;
            }
            case TValor::Double:
                std::memcpy(dado, &v.d, sizeof v.d);
                break;
            case TValor::Inteiro: {
                const ISC_LONG n32 = v.i;
                std::memcpy(dado, &n32, sizeof n32);
                break;
            }
            case TValor::Escalado: {
                const ISC_INT64 n64 = v.n;
                std::memcpy(dado, &n64, sizeof n64);
                break;
            }
            case TValor::Bytes:
                // Exactly the bytes are copied; for an empty array the one-byte slot stays zero.
                std::memcpy(dado, v.bytes.constData(), size_t(v.bytes.size()));
                break;
            case TValor::Nulo:
                break;
        }
    }
}
