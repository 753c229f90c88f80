/*
 * Implements TConexao over one Firebird attachment held in TLigacaoFirebird, with helpers for the
 * rest of the data layer. TLigacaoFirebird keeps the attachment, the current and automatic
 * transactions, the transaction parameter block and the registered users that hold statements.
 * Firebird errors go through Falha, which throws EErroBanco and, when the link is lost, drops
 * every handle without asking the server. Server calls run under a TChamadaVigiada. Close frees
 * the registered users' statements before ending transactions and detaching.
 */
#include "data/Conexao.h"

#include <ibase.h>

#include <algorithm>

#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "data/FirebirdInterno.h"

using namespace Firebird;

using fb::TStatus;

// With a lost link the handle is only forgotten. Otherwise a rollback is tried, and a failed one
// releases the handle instead, so tra ends null on every path.
void AbandonaTransacao(ITransaction*& tra, const TLigacaoFirebird& con) {
    if (!tra) {
        return;
    }
    if (con.perdida) {
        tra = nullptr;
        return;
    }
    fb::TStatusMudo st;
    tra->rollback(&st);
    if (st.Falhou()) {
        tra->release();
    }
    tra = nullptr;
}

// ---------------------------------------------------------------------------

TLigacaoFirebird::TLigacaoFirebird() : master(fb::Master()), util(master->getUtilInterface()) {}

TLigacaoFirebird::~TLigacaoFirebird() {
    if (provider) {
        provider->release();
    }
}

ITransaction* TLigacaoFirebird::NovaTransacao() {
    TStatus st(this);
    // tpb is built by Open from the connection's parameters.
    return att->startTransaction(&st, unsigned(tpb.size()),
                                 reinterpret_cast<const unsigned char*>(tpb.constData()));
}

void TLigacaoFirebird::Descarta() {
    // Handles are dropped, not freed: freeing them would ask the server.
    perdida = true;
    // A copy is iterated so that a user leaving usuarios during its call does not break the loop.
    for (auto* u : std::vector<fb::IUsuarioConexao*>(usuarios)) {
        u->LiberaComandos();
    }
    traAuto = nullptr;
    // traPerdida records that a transaction was open. InTransaction stays true and Commit throws
    // until Rollback clears the mark.
    if (tra) {
        traPerdida = true;
    }
    tra = nullptr;
    att = nullptr;
}

void TLigacaoFirebird::ExigeTransacaoViva() const {
    if (traPerdida) {
        throw EErroBanco(fb::TextoConexaoPerdida(), TCausaErroBanco::ConexaoPerdida);
    }
}

void TLigacaoFirebird::Falha(const FbException& erro) {
    // Once the link is marked lost, every later error counts as a lost link, whatever its status
    // says.
    const TCausaErroBanco causa =
        perdida ? TCausaErroBanco::ConexaoPerdida : fb::CausaDoStatus(erro.getStatus());
    const QString texto = fb::TextoStatus(erro.getStatus());
    // Only a lost link drops handles. Other errors leave the transaction and statements as they
    // were, and every path ends by throwing.
    if (causa == TCausaErroBanco::ConexaoPerdida) {
        Descarta();
    }
    throw EErroBanco(texto, causa);
}

void TLigacaoFirebird::Registra(fb::IUsuarioConexao* usuario) {
    // Registering the same user twice leaves a single entry.
    if (std::find(usuarios.begin(), usuarios.end(), usuario) == usuarios.end()) {
        usuarios.push_back(usuario);
    }
}

void TLigacaoFirebird::Desregistra(fb::IUsuarioConexao* usuario) {
    usuarios.erase(std::remove(usuarios.begin(), usuarios.end(), usuario), usuarios.end());
}

// ---------------------------------------------------------------------------

TLigacaoFirebird& TAcessoConexao::De(TConexao& conexao) {
    return *conexao.m_impl;
}

bool ConexaoCaiu(const std::exception& erro, const TConexao& conexao) {
    const auto* banco = dynamic_cast<const EErroBanco*>(&erro);
    // Any exception counts as a lost connection once the connection is no longer attached.
    return (banco && banco->ConexaoPerdida()) || !conexao.Connected();
}

TConexao::TConexao() : m_impl(std::make_unique<Impl>()) {}

TConexao::~TConexao() {
    // Close runs first, so statements and transactions are freed while the users are still linked;
    // the users then learn the connection is gone.
    Close();
    for (auto* u : std::vector<fb::IUsuarioConexao*>(m_impl->usuarios)) {
        u->ConexaoDestruida();
    }
}

void TConexao::DefineParametrosPadrao() {
    m_parametros = TParametrosConexao::Padrao();
}

void TConexao::DefineParametro(const QString& nome, const QString& valor) {
    m_parametros.Define(nome, valor);
}

QString TConexao::Parametro(const QString& nome) const {
    return m_parametros.Valor(nome);
}

const QStringList& TConexao::Parametros() const {
    return m_parametros.Linhas();
}

void TConexao::Open() {
    Impl& c = *m_impl;
    if (c.att) {
        return;
    }
    bool ok = false;
    const int dialeto = Parametro(QStringLiteral("SQLDialect")).trimmed().toInt(&ok);
    // A missing or out-of-range dialect, such as 'abc' or 4, falls back to 1.
    c.dialeto = ok && dialeto >= 1 && dialeto <= 3 ? unsigned(dialeto) : 1u;
    c.tpb = fb::MontaTpb(Parametro(QStringLiteral("Interbase TransIsolation")),
                         Parametro(QStringLiteral("WaitOnLocks")), c.limites.BloqueioSegundos);

    // perdida is cleared so a reopened link's errors are classed by their status again.
    c.perdida = false;
    try {
        TStatus st;
        // The dispatcher is fetched once, kept across reopens, and released by the destructor.
        if (!c.provider) {
            c.provider = c.master->getDispatcher();
        }
        fb::TDescartavel<IXpbBuilder> dpb(c.util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
        const QByteArray usuario = Para1252(Parametro(QStringLiteral("User_Name")));
        const QByteArray senha = Para1252(Parametro(QStringLiteral("Password")));
        const QByteArray papel = Para1252(Trim(Parametro(QStringLiteral("RoleName"))));
        const QByteArray charset = Para1252(Trim(Parametro(QStringLiteral("ServerCharSet"))));
        // Empty values are left out of the parameter block rather than sent empty.
        if (!usuario.isEmpty()) {
            dpb->insertString(&st, isc_dpb_user_name, usuario.constData());
        }
        if (!senha.isEmpty()) {
            dpb->insertString(&st, isc_dpb_password, senha.constData());
        }
        if (!papel.isEmpty()) {
            dpb->insertString(&st, isc_dpb_sql_role_name, papel.constData());
        }
        if (!charset.isEmpty()) {
            dpb->insertString(&st, isc_dpb_lc_ctype, charset.constData());
        }
        dpb->insertInt(&st, isc_dpb_sql_dialect, int(c.dialeto));
        // A host that does not answer is given up after a few seconds.
        dpb->insertInt(&st, isc_dpb_connect_timeout, c.limites.ConexaoSegundos);
        // The path is encoded as UTF-8 to match this flag, while user, password, role and charset
        // go as Windows-1252.
        dpb->insertInt(&st, isc_dpb_utf8_filename, 1);
        const QByteArray caminho = Parametro(QStringLiteral("Database")).toUtf8();
        c.att = c.provider->attachDatabase(&st, caminho.constData(), dpb->getBufferLength(&st),
                                           dpb->getBuffer(&st));
    } catch (const FbException& e) {
        // Falha always throws, so m_ligacoes counts only successful opens.
        c.Falha(e);
    }
    ++m_ligacoes;
}

void TConexao::Close() {
    Impl& c = *m_impl;
    if (!c.att) {
        return;
    }
    TChamadaVigiada vigiada(c);
    for (auto* u : std::vector<fb::IUsuarioConexao*>(c.usuarios)) {
        u->LiberaComandos();
    }
    AbandonaTransacao(c.traAuto, c);
    AbandonaTransacao(c.tra, c);
    // Kept alive until the watchdog can no longer reach it.
    c.att->addRef();
    const fb::TRef<IAttachment> guarda(nullptr, c.att);
    fb::TStatusMudo st;
    // A failed detach is followed by release, as AbandonaTransacao does for rollback; either way
    // att is cleared below.
    c.att->detach(&st);
    if (st.Falhou()) {
        c.att->release();
    }
    c.att = nullptr;
    // The watchdog is disarmed only after the attachment is gone.
    c.vigia.Desarma();
}

bool TConexao::Connected() const {
    return m_impl->att != nullptr;
}

bool TConexao::InTransaction() const {
    // A transaction dropped with a lost link still counts as open until Rollback.
    return m_impl->tra != nullptr || m_impl->traPerdida;
}

void TConexao::DefineDonoTransacao(TDonoTransacao dono) {
    m_impl->dono = dono;
}

bool TConexao::UnidadeDeTelaAberta() const {
    return InTransaction() && m_impl->dono == TDonoTransacao::Tela;
}

void TConexao::StartTransaction() {
    Impl& c = ExigeConexao(this);
    if (c.tra) {
        throw EErroBanco(QStringLiteral("Já existe uma transação ativa nesta conexão"));
    }
    TChamadaVigiada vigiada(c);
    try {
        // The owner is set to Ciclo before the attempt, so a failed start still leaves Ciclo as
        // the owner.
        c.dono = TDonoTransacao::Ciclo;
        c.tra = c.NovaTransacao();
    } catch (const FbException& e) {
        c.Falha(e);
    }
}

void TConexao::Commit() {
    Impl& c = *m_impl;
    // Commit throws after a dropped transaction and does nothing when none is open.
    c.ExigeTransacaoViva();
    if (!c.tra) {
        return;
    }
    TChamadaVigiada vigiada(c);
    try {
        TStatus st(&c);
        c.tra->commit(&st);
        // The handle is cleared only after a successful commit.
        c.tra = nullptr;
    } catch (const FbException& e) {
        // A refused commit leaves the transaction active, for the caller's undo.
        c.Falha(e);
    }
}

void TConexao::Rollback() {
    Impl& c = *m_impl;
    // Rollback clears the lost-transaction mark first, even with no handle, so it is the way out
    // after a dropped link.
    c.traPerdida = false;
    if (!c.tra) {
        return;
    }
    TChamadaVigiada vigiada(c);
    try {
        TStatus st(&c);
        c.tra->rollback(&st);
        c.tra = nullptr;
    } catch (const FbException& e) {
        // The transaction ends here whatever the server said: a handle kept
        // would hold every later unit of work for ever.
        fb::Solta(c.tra, &c);
        c.Falha(e);
    }
}

bool TConexao::Responde() {
    Impl& c = *m_impl;
    if (!c.att) {
        return false;
    }
    TChamadaVigiada vigiada(c);
    try {
        TStatus st(&c);
        c.att->ping(&st);
        return true;
    } catch (const FbException&) {
        // A failed ping drops the handles only when the link is already marked lost; otherwise it
        // only returns false.
        if (c.perdida) {
            c.Descarta();
        }
        return false;
    }
}

void TConexao::DefineLimites(const TLimitesConexao& limites) {
    m_impl->limites = limites;
}

void TConexao::DefineInterrupcao(const std::atomic<bool>* pedido) {
    m_impl->vigia.DefineInterrupcao(pedido);
}

const TLimitesConexao& TConexao::Limites() const {
    return m_impl->limites;
}

// Sets the per-call limit for this object's lifetime and keeps the other limits as they are. For
// example, a ChamadaMs of 30000 set to 500 returns to 30000 when the object goes.
TLimiteChamada::TLimiteChamada(TConexao& conexao, int ms)
    : m_conexao(conexao), m_anterior(conexao.Limites().ChamadaMs) {
    TLimitesConexao limites = conexao.Limites();
    limites.ChamadaMs = ms;
    conexao.DefineLimites(limites);
}

TLimiteChamada::~TLimiteChamada() {
    // Only ChamadaMs is restored; other limits changed in the meantime are kept.
    TLimitesConexao limites = m_conexao.Limites();
    limites.ChamadaMs = m_anterior;
    m_conexao.DefineLimites(limites);
}
