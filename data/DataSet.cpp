/*
 * Runs a dataset's statement on the shared Firebird connection and keeps every fetched row in
 * memory, so navigation and field reads never go back to the server. Impl holds the statement
 * text, the prepared TComando, the parameter values keyed by upper-cased name and one flat block
 * of values. It also registers with the connection, which can then release or drop the prepared
 * statement. The order the code needs is SetSQL, then the Param calls, then Open or
 * TQuery::ExecSQL: SetSQL forgets every value, and a parameter the statement names without a value
 * raises before any call. Field reads go through Impl::Valor, which checks that the dataset is
 * open and that the field exists.
 */
#include "data/DataSet.h"

#include <QHash>
#include <QVariant>
#include <map>
#include <vector>

#include "base/Erro.h"
#include "data/Coluna.h"
#include "data/Comando.h"
#include "data/Conexao.h"

// The state of a dataset: its statement, its parameters and the rows read.
struct TDataSet::Impl final : fb::IUsuarioConexao {
    explicit Impl(TDataSet* d) : dono(d) {}

    // The connection calls this through IUsuarioConexao; only the prepared statement is dropped,
    // and the cached rows stay readable.
    void LiberaComandos() override { comando.Libera(); }
    // Clearing conexao here keeps the destructor and SetConnection from unregistering with a
    // connection that no longer exists.
    void ConexaoDestruida() override {
        comando.Libera();
        conexao = nullptr;
    }

    void DefineColunas(std::vector<TColuna> lidas);
    int Indice(const QString& nome) const;
    int IndiceExigido(const QString& nome) const;
    const QVariant& Valor(const QString& nome) const;
    const QVariant& Valor(int campo) const;
    void DefineParametro(const QString& nome, TValor valor);
    std::vector<const TValor*> ValoresParametros() const;

    TDataSet* dono;
    TConexao* conexao = nullptr;
    QString sql;
    bool ativo = false;
    TComando comando;
    // Keyed by upper-cased name and emptied by SetSQL, so values never carry over to a new text.
    std::map<QString, TValor> parametros;
    std::vector<TColuna> colunas;
    // Upper-cased column name to position, filled by DefineColunas.
    QHash<QString, int> indices;
    // Row after row in one block: a row of its own each would cost an
    // allocation per row, and a long period holds millions.
    std::vector<QVariant> valores;
    // Rows held in valores: field f of row r sits at r * colunas.size() + f.
    std::size_t linhas = 0;
    // Current row; Next leaves it on the last row when it reaches the end.
    int atual = 0;
    bool eof = true;
};

using namespace Firebird;
using fb::TRef;
using fb::TStatus;

namespace {

QString ErroAberto() {
    return QStringLiteral("Não é possível executar esta operação com o conjunto de dados aberto");
}

QString ErroDataSetFechado() {
    return QStringLiteral("Não é possível executar esta operação com o conjunto de dados fechado");
}

}  // namespace

// ---------------------------------------------------------------------------

void TDataSet::Impl::DefineColunas(std::vector<TColuna> lidas) {
    colunas = std::move(lidas);
    indices.clear();
    // QHash::insert replaces an existing key, so of two columns whose names differ only by case,
    // or are equal, the later position is kept.
    for (size_t i = 0; i < colunas.size(); ++i) {
        indices.insert(colunas[i].nome.toUpper(), int(i));
    }
}

// Keys are stored upper-cased, so the first lookup hits only when the caller already writes upper
// case, which saves the toUpper. Returns -1 when the name is absent.
int TDataSet::Impl::Indice(const QString& nome) const {
    // Most callers write the name as the engine gives it.
    auto it = indices.constFind(nome);
    if (it == indices.constEnd())
        it = indices.constFind(nome.toUpper());
    return it == indices.constEnd() ? -1 : it.value();
}

// Same lookup as Indice, but an absent name raises with the FaltaEstrutura cause.
int TDataSet::Impl::IndiceExigido(const QString& nome) const {
    const int i = Indice(nome);
    if (i < 0) {
        throw EErroBanco(QStringLiteral("Campo '%1' não encontrado").arg(nome),
                         TCausaErroBanco::FaltaEstrutura);
    }
    return i;
}

const QVariant& TDataSet::Impl::Valor(const QString& nome) const {
    if (!ativo) {
        throw EErroBanco(ErroDataSetFechado());
    }
    return Valor(IndiceExigido(nome));
}

const QVariant& TDataSet::Impl::Valor(int campo) const {
    static const QVariant kNulo;
    if (!ativo) {
        throw EErroBanco(ErroDataSetFechado());
    }
    if (campo < 0 || size_t(campo) >= colunas.size()) {
        throw EErroBanco(QStringLiteral("Campo %1 não encontrado").arg(campo),
                         TCausaErroBanco::FaltaEstrutura);
    }
    // An open but empty dataset yields a static invalid QVariant instead of raising, so its fields
    // read as null; ExigeLinha is the check that refuses an empty set.
    if (linhas == 0) {
        return kNulo;
    }
    // Example: with 3 columns, field 1 of row 2 is valores[2 * 3 + 1], that is valores[7].
    return valores[size_t(atual) * colunas.size() + size_t(campo)];
}

void TDataSet::Impl::DefineParametro(const QString& nome, TValor valor) {
    const QString chave = nome.toUpper();
    // A name the statement does not use raises at once, rather than being stored and ignored.
    if (!comando.Contem(chave)) {
        throw EErroBanco(QStringLiteral("Parâmetro '%1' não encontrado").arg(nome));
    }
    parametros[chave] = std::move(valor);
}

// Builds the positional list the statement expects, one pointer per name from comando.Nomes(), in
// that order. The pointers into the std::map stay valid only while parametros is left unchanged.
std::vector<const TValor*> TDataSet::Impl::ValoresParametros() const {
    std::vector<const TValor*> lista;
    for (const QString& nome : comando.Nomes()) {
        const auto it = parametros.find(nome);
        // Every name the statement uses must have a value since the last SetSQL, ParamNull
        // included; otherwise this raises.
        if (it == parametros.end()) {
            throw EErroBanco(QStringLiteral("Parâmetro '%1' sem valor").arg(nome));
        }
        lista.push_back(&it->second);
    }
    return lista;
}

// ---------------------------------------------------------------------------

TDataSet::TDataSet(QObject* dono) : QObject(dono), m_impl(std::make_unique<Impl>(this)) {}

// Unregisters so the connection never calls back into a destroyed Impl; it is skipped when
// ConexaoDestruida has already cleared conexao.
TDataSet::~TDataSet() {
    if (m_impl->conexao) {
        TAcessoConexao::De(*m_impl->conexao).Desregistra(m_impl.get());
    }
}

TConexao* TDataSet::Connection() const {
    return m_impl->conexao;
}

const QString& TDataSet::SQL() const {
    return m_impl->sql;
}

bool TDataSet::Active() const {
    return m_impl->ativo;
}

QString TDataSet::TextoParaAbrir() const {
    return m_impl->sql;
}

void TDataSet::SetConnection(TConexao* conexao) {
    Impl& d = *m_impl;
    if (d.ativo) {
        throw EErroBanco(ErroAberto());
    }
    // Rebinding to the same connection keeps the prepared statement.
    if (conexao == d.conexao) {
        return;
    }
    // The prepared statement belongs to the old connection, so it is released before the switch.
    d.comando.Libera();
    if (d.conexao) {
        TAcessoConexao::De(*d.conexao).Desregistra(&d);
    }
    d.conexao = conexao;
    if (d.conexao) {
        TAcessoConexao::De(*d.conexao).Registra(&d);
    }
}

void TDataSet::SetSQL(const QString& sql) {
    // Closes first, and clears the parameter values even when the text is unchanged.
    Close();
    Impl& d = *m_impl;
    d.parametros.clear();
    // TComando is redefined only for a new text, so setting the same text again keeps the prepared
    // statement. The text it gets is TextoParaAbrir(), which a subclass may extend.
    if (sql != d.sql) {
        d.sql = sql;
        d.comando.Define(TextoParaAbrir());
    }
}

void TDataSet::ParamText(const QString& nome, const QString& valor) {
    TValor v;
    v.tipo = TValor::Texto;
    v.texto = valor;
    m_impl->DefineParametro(nome, std::move(v));
}

void TDataSet::ParamDate(const QString& nome, const QDate& valor) {
    // The date is bound as a date-time at midnight.
    ParamDateTime(nome, QDateTime(valor, QTime(0, 0)));
}

void TDataSet::ParamDateTime(const QString& nome, const QDateTime& valor) {
    // Bound as NULL it would match nothing, or store nothing, without a word.
    if (!valor.isValid()) {
        throw EErroBanco(QStringLiteral("Data inválida no parâmetro '%1'").arg(nome));
    }
    TValor v;
    v.tipo = TValor::DataHora;
    v.dataHora = valor;
    m_impl->DefineParametro(nome, std::move(v));
}

void TDataSet::ParamDouble(const QString& nome, double valor) {
    TValor v;
    v.tipo = TValor::Double;
    v.d = valor;
    m_impl->DefineParametro(nome, std::move(v));
}

void TDataSet::ParamInteger(const QString& nome, int valor) {
    TValor v;
    v.tipo = TValor::Inteiro;
    v.i = valor;
    m_impl->DefineParametro(nome, std::move(v));
}

void TDataSet::ParamNull(const QString& nome) {
    m_impl->DefineParametro(nome, TValor());
}

void TDataSet::Open() {
    Impl& d = *m_impl;
    // An open dataset is not read again; Close it first to fetch fresh rows.
    if (d.ativo) {
        return;
    }
    TLigacaoFirebird& c = ExigeConexao(d.conexao);
    // A missing parameter value raises here, before any round trip.
    const std::vector<const TValor*> valores = d.ValoresParametros();
    std::vector<QVariant> lidos;
    std::size_t linhas = 0;
    TChamadaVigiada vigiada(c);
    std::vector<TColuna> colunas;
    // Rows, columns and the count go into locals, and the dataset's state changes only after the
    // try block. An exception that leaves Open therefore leaves the dataset closed.
    try {
        TStatus st(&c);
        TTransacaoUso uso(*d.conexao);
        ITransaction* tra = uso.Transacao();
        IStatement* stmt = d.comando.Prepara(c, tra);
        TRef<IMessageMetadata> saida(&c, stmt->getOutputMetadata(&st));
        // A statement that is not a selection, or has no output columns, raises here after being
        // prepared; ExecSQL runs those.
        if (!d.comando.Selecao() || saida->getCount(&st) == 0) {
            throw EErroBanco(QStringLiteral("A instrução não retornou registros"));
        }
        TRef<IMessageMetadata> entrada(&c);
        std::vector<unsigned char> bufEntrada;
        d.comando.MontaEntrada(c, valores, entrada, bufEntrada);
        colunas = LeColunas(saida.get());
        std::vector<unsigned char> buffer(saida->getMessageLength(&st));
        // A null input buffer is passed when the statement has no parameters.
        TRef<IResultSet> cursor(
            &c, stmt->openCursor(&st, tra, entrada.get(),
                                 bufEntrada.empty() ? nullptr : bufEntrada.data(), saida.get(), 0));
        // Appends each row's values in column order; for example, 2 columns and 3 rows give 6
        // values and linhas = 3.
        while (cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            for (const TColuna& col : colunas) {
                lidos.push_back(LeValor(c, tra, col, buffer.data()));
            }
            ++linhas;
        }
        // Closing explicitly lets a close error reach the catch; take() then removes the handle
        // from the TRef.
        cursor->close(&st);
        cursor.take();
        // Reached only after every fetch has succeeded.
        uso.Confirma();
    } catch (const FbException& e) {
        // Firebird's exceptions go to the connection's Falha; other exceptions, such as the
        // EErroBanco above, pass through untouched.
        c.Falha(e);
    }
    d.DefineColunas(std::move(colunas));
    d.valores = std::move(lidos);
    d.linhas = linhas;
    d.atual = 0;
    // An empty result still opens the dataset, with Eof true and RecordCount 0.
    d.eof = d.linhas == 0;
    d.ativo = true;
    // Hook for subclasses, called only once the cache is complete.
    Aberto();
}

void TDataSet::Close() {
    Impl& d = *m_impl;
    // The columns and their index are kept, so FieldNames and FieldExists still answer for the
    // last result, and the statement stays prepared.
    d.ativo = false;
    d.valores.clear();
    // shrink_to_fit gives back the block's memory, which can be large for a long period.
    d.valores.shrink_to_fit();
    d.linhas = 0;
    d.atual = 0;
    d.eof = true;
    Fechado();
}

bool TDataSet::IsEmpty() const {
    return m_impl->linhas == 0;
}

int TDataSet::RecordCount() const {
    return int(m_impl->linhas);
}

bool TDataSet::Eof() const {
    return m_impl->eof;
}

void TDataSet::First() {
    if (!m_impl->ativo) {
        throw EErroBanco(ErroDataSetFechado());
    }
    m_impl->atual = 0;
    m_impl->eof = m_impl->linhas == 0;
}

void TDataSet::Next() {
    if (!m_impl->ativo) {
        throw EErroBanco(ErroDataSetFechado());
    }
    // Example: with 3 rows, Next from row 2 sets Eof and stays on row 2; with no rows it only sets
    // Eof.
    if (size_t(m_impl->atual) + 1 < m_impl->linhas) {
        ++m_impl->atual;
    } else {
        m_impl->eof = true;
    }
}

void TDataSet::ExigeLinha() const {
    if (!m_impl->ativo) {
        throw EErroBanco(ErroDataSetFechado());
    }
    if (m_impl->linhas == 0) {
        throw EErroBanco(QStringLiteral("O conjunto de dados está vazio"));
    }
}

// Does not require an open dataset; it answers from the last columns read.
bool TDataSet::FieldExists(const QString& nome) const {
    return m_impl->Indice(nome) >= 0;
}

bool TDataSet::IsNull(const QString& nome) const {
    const QVariant& v = m_impl->Valor(nome);
    // Both an invalid QVariant (an empty dataset) and a null one (an SQL NULL) count as null.
    return !v.isValid() || v.isNull();
}

QString TDataSet::AsString(const QString& nome) const {
    return ComoTexto(m_impl->Valor(nome));
}

double TDataSet::AsFloat(const QString& nome) const {
    return ComoNumero(m_impl->Valor(nome));
}

int TDataSet::AsInteger(const QString& nome) const {
    return ComoInteiro(m_impl->Valor(nome));
}

QDate TDataSet::AsDate(const QString& nome) const {
    return ComoData(m_impl->Valor(nome));
}

QDateTime TDataSet::AsDateTime(const QString& nome) const {
    return ComoDataHora(m_impl->Valor(nome));
}

// Resolves the name once, so a loop can then read fields by position without a name lookup per
// row.
int TDataSet::FieldIndex(const QString& nome) const {
    if (!m_impl->ativo) {
        throw EErroBanco(ErroDataSetFechado());
    }
    return m_impl->IndiceExigido(nome);
}

bool TDataSet::IsNull(int campo) const {
    const QVariant& v = m_impl->Valor(campo);
    return !v.isValid() || v.isNull();
}

QString TDataSet::AsString(int campo) const {
    return ComoTexto(m_impl->Valor(campo));
}

double TDataSet::AsFloat(int campo) const {
    return ComoNumero(m_impl->Valor(campo));
}

int TDataSet::AsInteger(int campo) const {
    return ComoInteiro(m_impl->Valor(campo));
}

QDate TDataSet::AsDate(int campo) const {
    return ComoData(m_impl->Valor(campo));
}

// Names as the engine gave them, not upper-cased; still filled after Close.
QStringList TDataSet::FieldNames() const {
    QStringList nomes;
    for (const TColuna& col : m_impl->colunas) {
        nomes.append(col.nome);
    }
    return nomes;
}

// ---------------------------------------------------------------------------

TQuery::TQuery(QObject* dono) : TDataSet(dono) {}
TQuery::~TQuery() = default;

int TQuery::ExecSQL() {
    Impl& d = Dados();
    TLigacaoFirebird& c = ExigeConexao(d.conexao);
    // Fails on a missing parameter before the statement runs.
    const std::vector<const TValor*> valores = d.ValoresParametros();
    ISC_UINT64 afetadas = 0;
    TChamadaVigiada vigiada(c);
    try {
        TStatus st(&c);
        TTransacaoUso uso(*d.conexao);
        ITransaction* tra = uso.Transacao();
        IStatement* stmt = d.comando.Prepara(c, tra);
        TRef<IMessageMetadata> entrada(&c);
        std::vector<unsigned char> bufEntrada;
        d.comando.MontaEntrada(c, valores, entrada, bufEntrada);
        unsigned char* in = bufEntrada.empty() ? nullptr : bufEntrada.data();
        // A selection is opened and closed at once, and its rows are never fetched.
        if (d.comando.Selecao()) {
            TRef<IResultSet> cursor(&c, stmt->openCursor(&st, tra, entrada.get(), in, nullptr, 0));
            cursor->close(&st);
            cursor.take();
        } else {
            // A statement with output columns gets a buffer so that execute has somewhere to write
            // them; those values are discarded.
            TRef<IMessageMetadata> saida(&c, stmt->getOutputMetadata(&st));
            std::vector<unsigned char> bufSaida;
            const bool temSaida = saida->getCount(&st) > 0;
            if (temSaida) {
                bufSaida.resize(saida->getMessageLength(&st));
            }
            stmt->execute(&st, tra, entrada.get(), in, temSaida ? saida.get() : nullptr,
                          temSaida ? bufSaida.data() : nullptr);
        }
        // The count comes from the statement and is cast to int for the return.
        afetadas = stmt->getAffectedRecords(&st);
        uso.Confirma();
    } catch (const FbException& e) {
        c.Falha(e);
    }
    return int(afetadas);
}
