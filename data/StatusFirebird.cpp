// Firebird's status vectors: their text and what they say went wrong.
#include <ibase.h>

#include <algorithm>
#include <iterator>

#include "base/Win1252.h"
#include "data/FirebirdInterno.h"

using namespace Firebird;

void fb::TStatus::checkException(TStatus* st) {
    // Throws only when the status was written and holds errors; warnings alone pass through.
    if (st->dirty && (st->getState() & IStatus::STATE_ERRORS)) {
        if (st->m_con && CausaDoStatus(st) == TCausaErroBanco::ConexaoPerdida) {
            // Marked before the throw so the destructors that run while the error travels see the
            // lost link and send nothing to the server.
            st->m_con->perdida = true;
        }
        throw FbException(st->status);
    }
}

QString fb::TextoConexaoPerdida() {
    return QStringLiteral("A conexão com o banco de dados foi perdida");
}

QString fb::TextoStatus(const IStatus* status) {
    const ISC_STATUS* p = status->getErrors();
    QString texto;
    char linha[1024];
    // Each fb_interpret call advances p past one message's part of the vector; messages are joined
    // one per line after decoding with De1252.
    while (fb_interpret(linha, sizeof linha, &p) > 0) {
        if (!texto.isEmpty()) {
            texto += QLatin1Char('\n');
        }
        texto += De1252(QByteArray(linha));
    }
    // A vector with no message fb_interpret can render still gives the caller a text.
    if (texto.isEmpty()) {
        texto = QStringLiteral("Erro desconhecido do banco de dados");
    }
    return texto;
}

namespace {

template <size_t N>
bool StatusContem(const IStatus* status, const ISC_STATUS (&codigos)[N]) {
    const ISC_STATUS* p = status->getErrors();
    // Walks the tagged arguments up to isc_arg_end, stepping over each one's value so that only
    // error codes are compared.
    while (*p != isc_arg_end) {
        const ISC_STATUS tipo = *p++;
        if (tipo == isc_arg_gds) {
            const ISC_STATUS codigo = *p++;
            if (std::find(std::begin(codigos), std::end(codigos), codigo) != std::end(codigos)) {
                return true;
            }
        } else if (tipo == isc_arg_cstring) {
            // A counted string takes two slots: its length and its pointer.
            p += 2;
        } else {
            // Every other argument type takes a single value slot.
            ++p;
        }
    }
    return false;
}

constexpr ISC_STATUS kConexaoPerdida[] = {
    isc_network_error, isc_net_read_err,    isc_net_write_err,       isc_lost_db_connection,
    isc_conn_lost,     isc_shutdown,        isc_att_shutdown,        isc_unavailable,
    isc_shutinprog,    isc_net_connect_err, isc_net_server_shutdown, isc_bad_db_handle,
};
constexpr ISC_STATUS kBloqueio[] = {
    isc_lock_timeout,
    isc_lock_conflict,
    isc_deadlock,
    isc_update_conflict,
};
constexpr ISC_STATUS kFaltaEstrutura[] = {
    isc_dsql_field_err,
    isc_dsql_relation_err,
};
constexpr ISC_STATUS kLoginRecusado[] = {
    isc_login,
};

}  // namespace

TCausaErroBanco fb::CausaDoStatus(const IStatus* status) {
    // A lost link explains whatever else the status says.
    if (StatusContem(status, kConexaoPerdida)) {
        return TCausaErroBanco::ConexaoPerdida;
    }
    // The checks run in order, so a status with codes from two groups gets the earlier one: a lock
    // code plus a missing-table code gives Bloqueio.
    if (StatusContem(status, kBloqueio)) {
        return TCausaErroBanco::Bloqueio;
    }
    if (StatusContem(status, kFaltaEstrutura)) {
        return TCausaErroBanco::FaltaEstrutura;
    }
    if (StatusContem(status, kLoginRecusado)) {
        return TCausaErroBanco::LoginRecusado;
    }
    return TCausaErroBanco::Recusa;
}
