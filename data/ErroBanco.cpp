/*
 * Raises a handled error again under a caller's message, keeping a database error's cause and
 * passing an unusable-file error on unchanged, and checks caught exceptions for one database
 * cause.
 */
#include "data/ErroBanco.h"

#include "base/Arquivo.h"

void RelancaComMensagem(const QString& mensagem) {
    try {
        throw;
    } catch (const EErroBanco& e) {
        throw EErroBanco(mensagem, e);
    } catch (const EArquivoInutilizavel&) {
        // Which file, and why, is what the caller needs.
        throw;
    } catch (...) {
        throw EErro(mensagem);
    }
}

namespace {
bool TemCausa(const std::exception& erro, TCausaErroBanco causa) {
    const auto* banco = dynamic_cast<const EErroBanco*>(&erro);
    // Anything that is not an EErroBanco, such as a file error or a plain EErro, never has the
    // cause.
    return banco && banco->Causa() == causa;
}
}  // namespace

bool RegistroBloqueado(const std::exception& erro) {
    return TemCausa(erro, TCausaErroBanco::Bloqueio);
}

bool FaltaEstrutura(const std::exception& erro) {
    return TemCausa(erro, TCausaErroBanco::FaltaEstrutura);
}

bool LoginRecusado(const std::exception& erro) {
    return TemCausa(erro, TCausaErroBanco::LoginRecusado);
}
