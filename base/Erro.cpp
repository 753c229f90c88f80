/*
 * Returns the message of any caught exception, preferring the QString an EErro carries.
 */
#include "base/Erro.h"

QString MensagemDe(const std::exception& e) {
    if (auto* erro = dynamic_cast<const EErro*>(&e)) {
        return erro->Mensagem();
    }
    return QString::fromUtf8(e.what());
}
