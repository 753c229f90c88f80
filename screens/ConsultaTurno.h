#pragma once

#include <QString>
#include <optional>

class TDataSet;
class TDialogos;

// The open work shift the totalizer readings are filed under. Display-free:
// the lookup talks to the operator through TDialogos only.

// Replaces the dataset's statement with a query on MvTurno (joined with
// Turnos and Vendend) filtered by every argument that is not empty, opens it
// and answers whether it has a row. The two dates are short-date texts;
// raises the conversion error when one is not a date.
bool MontaConsultaTurno(TDataSet& dataset, const QString& CodEmpresa, const QString& DtMovimento,
                        const QString& CodTurno, const QString& CodVendedor, const QString& Status,
                        const QString& DtFechamento, const QString& HrFechamento,
                        const QString& Controle, const QString& OrderBy);

// Finds the first open shift, in the order of company, opening date and
// time, whose period covers the moment `data` (short date) `hora` (time of
// day), both bounds included. Returns its Controle (ControleTurno), the
// dataset standing on its row; none when there is none, and the operator
// has been told.
std::optional<QString> BuscaTurnoAberto(TDataSet& dataset, const QString& data, const QString& hora,
                                        TDialogos& dialogos);
