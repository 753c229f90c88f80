#pragma once

#include <QDateTime>

class TConcentrador;
class TDialogos;

// "Alterar &Data/Hora": asks whether to set the concentrator's clock to the
// computer's `agora`, sets it and says so. True once set: the program then
// ends, as the station's own software does after it. An error of the driver
// reaches the caller before the success box; without a driver nothing is
// set.
bool AcertaRelogioConcentrador(TConcentrador* concentrador, TDialogos& dialogos,
                               const QDateTime& agora);
