// The transaction parameter block every transaction of a connection starts
// with.
#include <ibase.h>

#include "base/Utilitarios.h"
#include "data/FirebirdInterno.h"

QByteArray fb::MontaTpb(const QString& isolamento, const QString& esperaBloqueios,
                        int segundosBloqueio) {
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(isc_tpb_write));
    const QString iso = Trim(isolamento);
    if (iso.compare(QLatin1String("RepeatableRead"), Qt::CaseInsensitive) == 0) {
        tpb.append(char(isc_tpb_concurrency));
    } else {
        tpb.append(char(isc_tpb_read_committed));
        // Dirty read has no Firebird counterpart; both read the newest
        // committed version rather than wait for a pending one.
        tpb.append(char(isc_tpb_rec_version));
    }
    const bool espera =
        Trim(esperaBloqueios).compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    tpb.append(char(espera ? isc_tpb_wait : isc_tpb_nowait));
    if (espera && segundosBloqueio > 0) {
        // Waiting on a lock, but not for ever: another program's long
        // transaction must not hold the polling with it.
        tpb.append(char(isc_tpb_lock_timeout));
        tpb.append(char(4));
        for (int i = 0; i < 4; ++i) {
            tpb.append(char((segundosBloqueio >> (8 * i)) & 0xFF));
        }
    }
    return tpb;
}
