/*
 * Gives each message kind the caption its box shows.
 */
#include "base/Dialogos.h"

QString Legenda(TTipoMensagem tipo) {
    switch (tipo) {
        case TTipoMensagem::Informacao:
            return QStringLiteral("Informação");
        case TTipoMensagem::Erro:
            return QStringLiteral("Erro");
        case TTipoMensagem::Alerta:
            return QStringLiteral("Alerta");
        case TTipoMensagem::Confirmacao:
            return QStringLiteral("Confirmação");
    }
    // Reached only for a value outside the four listed kinds; the caption is then empty.
    return QString();
}
