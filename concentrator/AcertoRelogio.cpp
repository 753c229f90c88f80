/*
 * Asks the operator whether to set the concentrator's clock, showing the date and time from
 * `agora`, and on a yes with a driver present sets it and reports success.
 */
#include "concentrator/AcertoRelogio.h"

#include "base/Dialogos.h"
#include "base/Utilitarios.h"
#include "concentrator/ClassConcentrador.h"

bool AcertaRelogioConcentrador(TConcentrador* concentrador, TDialogos& dialogos,
                               const QDateTime& agora) {
    const QString pergunta =
        QStringLiteral(
            "Deseja sincronizar a Data/Hora do Concentrador com a Data/Hora do "
            "Sistema?\rData: ") +
        DateToStr(agora.date()) + QStringLiteral("\r") + QStringLiteral("Hora: ") +
        TimeToStr(agora.time());
    // The question is asked even without a driver, and a refusal is checked first.
    if (!dialogos.Confirmacao(pergunta) || concentrador == nullptr)
        return false;
    concentrador->AcertaDataHora();
    dialogos.Informacao(QStringLiteral("Data/Hora sincronizada com sucesso!"));
    return true;
}
