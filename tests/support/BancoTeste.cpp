/*
 * Builds and queries throwaway Firebird databases directly over the engine's OO client interface,
 * apart from the program's own access layer. Anexa creates or attaches through the dispatcher with
 * a parameter block from Dpb; Comandos splits a script into statements that Executa runs in one
 * transaction, and NaTransacao wraps a single-transaction read for ValorSql and PlanoSql. A
 * Firebird failure arrives as FbException from the throwing status wrapper and is turned by Lanca
 * into std::runtime_error with the engine's messages, the attachment being detached on the way
 * out.
 */
#include "BancoTeste.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstring>
#include <stdexcept>

#include "base/Win1252.h"
#include "data/Comando.h"
#include "data/Conexao.h"

using namespace Firebird;

namespace {

// Fetched once and kept for the process; every interface used here comes from this master.
IMaster* Master() {
    static IMaster* master = fb_get_master_interface();
    return master;
}

// Wraps a fresh status object so that each failing call throws FbException, and disposes it at
// scope end; copying is deleted so it is disposed only once.
class TStatus final : public ThrowStatusWrapper {
  public:
    TStatus() : ThrowStatusWrapper(Master()->getStatus()) {}
    ~TStatus() override { dispose(); }
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;
};

// fb_interpret advances p through the error vector and returns each message's length, 0 at the
// end; each message goes on its own line after the context.
[[noreturn]] void Lanca(const FbException& e, const QString& contexto) {
    const ISC_STATUS* p = e.getStatus()->getErrors();
    QString texto = contexto;
    char linha[1024];
    while (fb_interpret(linha, sizeof linha, &p) > 0) {
        texto += QStringLiteral("\n") + QString::fromLatin1(linha);
    }
    throw std::runtime_error(texto.toStdString());
}

// Statements of a script: comments dropped, split at ";" outside quotes.
QStringList Comandos(const QString& script) {
    QStringList comandos;
    QString atual;
    const qsizetype n = script.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = script.at(i);
        // A quoted text is copied whole up to its closing quote, so a ';' or '--' inside it
        // neither splits nor cuts the statement; an unclosed quote runs to the end.
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            qsizetype fim = script.indexOf(ch, i + 1);
            fim = fim < 0 ? n : fim + 1;
            atual += script.mid(i, fim - i);
            i = fim;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype fim = script.indexOf(QLatin1String("*/"), i + 2);
            i = fim < 0 ? n : fim + 2;
            atual += QLatin1Char(' ');
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            const qsizetype fim = script.indexOf(QLatin1Char('\n'), i);
            i = fim < 0 ? n : fim;
        } else if (ch == QLatin1Char(';')) {
            // Example: "CREATE TABLE T (A INT); COMMIT;" gives "CREATE TABLE T (A INT)" and
            // "COMMIT"; the empty pieces left by ";;" or a trailing ";" are removed below.
            comandos.append(atual.trimmed());
            atual.clear();
            ++i;
        } else {
            atual += ch;
            ++i;
        }
    }
    comandos.append(atual.trimmed());
    comandos.removeAll(QString());
    return comandos;
}

// Dialect 1 and UTF-8 file names go into every block; page size and forced writes are set only
// when creating.
QByteArray Dpb(TStatus& st, bool criar, bool escritaForcada = false) {
    IXpbBuilder* dpb =
        Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    // The embedded engine ignores it; the test server needs it.
    dpb->insertString(&st, isc_dpb_password, COMUNICADOR_FIREBIRD_SENHA);
    dpb->insertInt(&st, isc_dpb_sql_dialect, 1);
    dpb->insertInt(&st, isc_dpb_utf8_filename, 1);
    if (criar) {
        dpb->insertInt(&st, isc_dpb_page_size, 8192);
        // Throwaway files need no flush to disk at every commit.
        dpb->insertInt(&st, isc_dpb_force_write, escritaForcada ? 1 : 0);
    }
    QByteArray bytes(reinterpret_cast<const char*>(dpb->getBuffer(&st)),
                     int(dpb->getBufferLength(&st)));
    dpb->dispose();
    return bytes;
}

// The returned attachment must be detached by the caller; the dispatcher is released on both
// paths, and on failure Lanca throws before att is returned.
IAttachment* Anexa(const QString& banco, bool criar, bool escritaForcada = false) {
    TStatus st;
    IProvider* provider = Master()->getDispatcher();
    const QByteArray dpb = Dpb(st, criar, escritaForcada);
    const QByteArray caminho = banco.toUtf8();
    IAttachment* att = nullptr;
    try {
        const auto* bytes = reinterpret_cast<const unsigned char*>(dpb.constData());
        att = criar
                  ? provider->createDatabase(&st, caminho.constData(), unsigned(dpb.size()), bytes)
                  : provider->attachDatabase(&st, caminho.constData(), unsigned(dpb.size()), bytes);
    } catch (const FbException& e) {
        provider->release();
        Lanca(e, QStringLiteral("Banco de teste ") + banco);
    }
    provider->release();
    return att;
}

void Executa(IAttachment* att, const QStringList& comandos) {
    TStatus st;
    ITransaction* tra = nullptr;
    try {
        tra = att->startTransaction(&st, 0, nullptr);
        for (const QString& comando : comandos) {
            // isql directives starting with SET are skipped; the dialect comes from the parameter
            // block and the 1 passed to execute.
            if (comando.startsWith(QLatin1String("SET "), Qt::CaseInsensitive)) {
                continue;
            }
            if (comando.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
                // commitRetaining makes the work so far durable but keeps the same transaction
                // open, so later statements, such as ones using a table just created, run in it.
                tra->commitRetaining(&st);
                continue;
            }
            const QByteArray sql = Para1252(comando);
            att->execute(&st, tra, unsigned(sql.size()), sql.constData(), 1, nullptr, nullptr,
                         nullptr, nullptr);
        }
        // On error the transaction is released without this commit, so work after the last COMMIT
        // is not kept.
        tra->commit(&st);
    } catch (const FbException& e) {
        if (tra) {
            tra->release();
        }
        Lanca(e, QStringLiteral("Script de teste"));
    }
}

void Desanexa(IAttachment* att) {
    TStatus st;
    att->detach(&st);
}

QString LeArquivo(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw std::runtime_error((QStringLiteral("Não abre ") + caminho).toStdString());
    }
    return QString::fromUtf8(arquivo.readAll());
}

}  // namespace

QString ServidorTeste() {
    return QStringLiteral("127.0.0.1/%1").arg(COMUNICADOR_FIREBIRD_PORTA);
}

QString SenhaServidorTeste() {
    return QStringLiteral(COMUNICADOR_FIREBIRD_SENHA);
}

// A missing pid file gives 0, and so does text that toLongLong cannot read as a number.
qint64 PidServidorTeste() {
    QFile f(QStringLiteral(COMUNICADOR_FIREBIRD_PASTA "/firebird.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toLongLong();
}

QString PastaEsquema() {
    return QStringLiteral(COMUNICADOR_SOURCE_DIR) + QStringLiteral("/data/schema");
}

QString CriaBancoTeste(const QString& pasta, bool demo, const QString& nome, bool escritaForcada) {
    // An existing file of that name is removed first, because createDatabase fails on an existing
    // file; the demo script runs after the schema in the same transaction.
    QDir().mkpath(pasta);
    QString caminho = QDir(pasta).absoluteFilePath(nome);
    QFile::remove(caminho);
    QStringList comandos = Comandos(LeArquivo(PastaEsquema() + QStringLiteral("/estacao.sql")));
    if (demo) {
        comandos += Comandos(LeArquivo(PastaEsquema() + QStringLiteral("/demo.sql")));
    }
    IAttachment* att = Anexa(caminho, true, escritaForcada);
    try {
        // A failing script detaches before rethrowing; the half-built file stays on disk until the
        // next creation removes it.
        Executa(att, comandos);
    } catch (...) {
        Desanexa(att);
        throw;
    }
    Desanexa(att);
    return caminho;
}

void ExecutaSql(const QString& banco, const QString& script) {
    IAttachment* att = Anexa(banco, false);
    try {
        Executa(att, Comandos(script));
    } catch (...) {
        Desanexa(att);
        throw;
    }
    Desanexa(att);
}

void ExecutaComando(const QString& banco, const QString& comando) {
    IAttachment* att = Anexa(banco, false);
    try {
        Executa(att, {comando});
    } catch (...) {
        Desanexa(att);
        throw;
    }
    Desanexa(att);
}

namespace {

// `corpo` (attachment, transaction, status) -> text, in one transaction on
// an attachment of its own; a Firebird error raises with `contexto`.
template <typename TCorpo>
QString NaTransacao(const QString& banco, const QString& contexto, TCorpo corpo) {
    // The attachment is made before this status wrapper, so an attach failure leaves Anexa already
    // converted; only errors in corpo and the commit reach this handler.
    IAttachment* att = Anexa(banco, false);
    TStatus st;
    ITransaction* tra = nullptr;
    QString resultado;
    try {
        tra = att->startTransaction(&st, 0, nullptr);
        resultado = corpo(att, tra, st);
        tra->commit(&st);
    } catch (const FbException& e) {
        if (tra) {
            tra->release();
        }
        Desanexa(att);
        Lanca(e, contexto);
    }
    Desanexa(att);
    return resultado;
}

}  // namespace

QString ValorSql(const QString& banco, const QString& consulta) {
    return NaTransacao(
        banco, QStringLiteral("Consulta de teste"),
        [&](IAttachment* att, ITransaction* tra, TStatus& st) {
            const QByteArray sql = Para1252(consulta);
            IStatement* stmt = att->prepare(&st, tra, unsigned(sql.size()), sql.constData(), 1,
                                            IStatement::PREPARE_PREFETCH_METADATA);
            // Each output column is rebuilt as VARCHAR(4000) in character set 0 (NONE), so the
            // engine converts any type to text and hands back raw bytes to decode here.
            IMessageMetadata* declarada = stmt->getOutputMetadata(&st);
            IMetadataBuilder* montador = declarada->getBuilder(&st);
            const unsigned n = declarada->getCount(&st);
            for (unsigned i = 0; i < n; ++i) {
                montador->setType(&st, i, SQL_VARYING);
                montador->setLength(&st, i, 4000);
                montador->setCharSet(&st, i, 0);
                montador->setScale(&st, i, 0);
            }
            IMessageMetadata* saida = montador->getMetadata(&st);
            montador->release();
            declarada->release();
            QByteArray buffer(int(saida->getMessageLength(&st)), '\0');
            IResultSet* cursor = stmt->openCursor(&st, tra, nullptr, nullptr, saida, 0);
            QString valor;
            if (cursor->fetchNext(&st, buffer.data()) != IStatus::RESULT_OK) {
                valor = QStringLiteral("<nenhuma>");
            } else {
                // Only column 0 is read: a VARYING value is a 2-byte length followed by that many
                // bytes, and its null indicator is a separate short, nonzero for NULL; memcpy
                // avoids unaligned reads.
                const char* dado = buffer.constData() + saida->getOffset(&st, 0);
                ISC_SHORT nulo;
                std::memcpy(&nulo, buffer.constData() + saida->getNullOffset(&st, 0), sizeof nulo);
                ISC_USHORT tam;
                std::memcpy(&tam, dado, sizeof tam);
                valor = nulo ? QStringLiteral("<null>") : De1252(dado + sizeof tam, tam);
            }
            cursor->close(&st);
            saida->release();
            stmt->release();
            return valor;
        });
}

QString PlanoSql(const QString& banco, const QString& consulta) {
    return NaTransacao(banco, QStringLiteral("Plano de teste"),
                       [&](IAttachment* att, ITransaction* tra, TStatus& st) {
                           // The query goes through AnalisaParametros and its Sql is only
                           // prepared, never executed, so the plan comes without reading any rows.
                           const QByteArray sql = Para1252(AnalisaParametros(consulta).Sql);
                           IStatement* stmt =
                               att->prepare(&st, tra, unsigned(sql.size()), sql.constData(), 1, 0);
                           // getPlan with false asks for the classic plan text rather than the
                           // detailed one.
                           QString plano = QString::fromLatin1(stmt->getPlan(&st, false)).trimmed();
                           stmt->free(&st);
                           return plano;
                       });
}

void ConfiguraConexaoTeste(TConexao& conexao, const QString& banco, const QString& senha) {
    conexao.DefineParametrosPadrao();
    conexao.DefineParametro(QStringLiteral("Database"), banco);
    conexao.DefineParametro(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    conexao.DefineParametro(QStringLiteral("Password"), senha);
}
