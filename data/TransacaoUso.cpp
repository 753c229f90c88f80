// The transaction one statement runs in, and the connection it needs open.
#include "base/Erro.h"
#include "data/Conexao.h"
#include "data/FirebirdInterno.h"

using namespace Firebird;

// When the connection already has a transaction in tra, the statement runs in it and m_propria
// stays false. Otherwise a new transaction is started in traAuto and this object owns it.
TTransacaoUso::TTransacaoUso(TConexao& conexao) : m_con(&TAcessoConexao::De(conexao)) {
    if (m_con->tra) {
        return;
    }
    try {
        m_con->traAuto = m_con->NovaTransacao();
        m_propria = true;
    } catch (const FbException& e) {
        m_con->Falha(e);
    }
}

// Only a transaction this object started is abandoned; a connection's own transaction is left to
// its owner.
TTransacaoUso::~TTransacaoUso() {
    if (m_propria) {
        AbandonaTransacao(m_con->traAuto, *m_con);
    }
}

ITransaction* TTransacaoUso::Transacao() const {
    ITransaction* tra = m_propria ? m_con->traAuto : m_con->tra;
    if (!tra) {
        // Only after the link was dropped under a running statement.
        throw EErroBanco(fb::TextoConexaoPerdida(), TCausaErroBanco::ConexaoPerdida);
    }
    return tra;
}

// traAuto is cleared only after commit succeeds, so a failed commit leaves it in place for the
// destructor to abandon.
void TTransacaoUso::Confirma() {
    if (!m_propria || !m_con->traAuto) {
        return;
    }
    try {
        fb::TStatus st(m_con);
        m_con->traAuto->commit(&st);
        m_con->traAuto = nullptr;
    } catch (const FbException& e) {
        m_con->Falha(e);
    }
}

// The null check comes first, then the transaction check, and the connection is opened only after
// both pass.
TLigacaoFirebird& ExigeConexao(TConexao* conexao) {
    if (!conexao) {
        throw EErroBanco(QStringLiteral("Conexão não definida"));
    }
    TLigacaoFirebird& c = TAcessoConexao::De(*conexao);
    c.ExigeTransacaoViva();
    if (!conexao->Connected()) {
        conexao->Open();
    }
    return c;
}
