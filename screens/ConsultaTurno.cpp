/*
 * Builds a filtered query on MvTurno joined with Turnos and Vendend, binding only the arguments
 * that are not empty, and finds the shift whose period covers a given moment. BuscaTurnoAberto
 * asks MontaConsultaTurno for every shift with status "N", ordered by company, opening date and
 * opening time. It then walks the rows with CobreMomento and stops on the first one that covers
 * the moment, leaving the dataset on that row. When nothing matches, the operator is told through
 * TDialogos.
 */
#include "screens/ConsultaTurno.h"

#include <QDate>
#include <QTime>
#include <array>

#include "base/Dialogos.h"
#include "base/Utilitarios.h"
#include "data/DataSet.h"

namespace {

const QString SemTurno = QStringLiteral("Não há turno aberto para este usuário!");

// One optional condition. It holds a pointer to the caller's argument it tests, its SQL text, its
// parameter name, and whether the argument is converted with StrToDate before binding.
struct TFiltro {
    const QString* Argumento;
    QString Condicao;
    QString Parametro;
    bool Data;
};

}  // namespace

bool MontaConsultaTurno(TDataSet& dataset, const QString& CodEmpresa, const QString& DtMovimento,
                        const QString& CodTurno, const QString& CodVendedor, const QString& Status,
                        const QString& DtFechamento, const QString& HrFechamento,
                        const QString& Controle, const QString& OrderBy) {
    dataset.Close();

    // The conditions go in this order, not in the order of the arguments;
    // the connector is glued to the text before it.
    const std::array<TFiltro, 8> filtros{{
        {&CodEmpresa, QStringLiteral(" (CODEMPRESA = :PCODEMPRESA) "),
         QStringLiteral("PCODEMPRESA"), false},
        {&DtMovimento, QStringLiteral(" (DTMOVIMENTO = :PDTMOVIMENTO) "),
         QStringLiteral("PDTMOVIMENTO"), true},
        {&CodTurno, QStringLiteral(" (CODTURNO = :PCODTURNO) "), QStringLiteral("PCODTURNO"),
         false},
        {&CodVendedor, QStringLiteral(" (CODVENDEDOR = :PCODVENDEDOR) "),
         QStringLiteral("PCODVENDEDOR"), false},
        {&DtFechamento, QStringLiteral(" (DTFECHAMENTO = :PDTFECHAMENTO) "),
         QStringLiteral("PDTFECHAMENTO"), true},
        {&HrFechamento, QStringLiteral(" (HRFECHAMENTO = :PHRFECHAMENTO) "),
         QStringLiteral("PHRFECHAMENTO"), false},
        {&Status, QStringLiteral(" (STATUS = :PSTATUS) "), QStringLiteral("PSTATUS"), false},
        {&Controle, QStringLiteral("(CONTROLE = :PCONTROLE) "), QStringLiteral("PCONTROLE"), false},
    }};

    QString sql =
        QStringLiteral("SELECT MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO") +
        QStringLiteral(" LEFT JOIN TURNOS  ON (MVTURNO.CODTURNO    = TURNOS.CODTURNO) ") +
        QStringLiteral(" LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) ");
    // The first condition taken gets WHERE and later ones get AND. For example, with only
    // CodEmpresa and Status given, the text becomes "WHERE (CODEMPRESA = :PCODEMPRESA) AND (STATUS
    // = :PSTATUS) ".
    QString conector = QStringLiteral("WHERE");
    for (const TFiltro& f : filtros) {
        if (f.Argumento->isEmpty())
            continue;
        sql += conector + f.Condicao;
        conector = QStringLiteral("AND");
    }
    if (!OrderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + OrderBy;

    dataset.SetSQL(sql);
    // This pass skips the same empty arguments as the first one, so each placeholder in the
    // statement gets exactly one value.
    for (const TFiltro& f : filtros) {
        if (f.Argumento->isEmpty())
            continue;
        if (f.Data)
            dataset.ParamDate(f.Parametro, StrToDate(*f.Argumento));
        else
            dataset.ParamText(f.Parametro, *f.Argumento);
    }
    dataset.Open();
    return !dataset.IsEmpty();
}

namespace {

// The date columns carry a time and the time columns a day that mean
// nothing here: each test looks only at its own part.
bool CobreMomento(const TDataSet& turno, const QDate& d, const QTime& t) {
    // A shift missing its end date or end time never covers any moment.
    if (turno.AsString(QStringLiteral("DtTermino")).isEmpty() ||
        turno.AsString(QStringLiteral("HrTermino")).isEmpty())
        return false;
    const QDate inicio = turno.AsDate(QStringLiteral("DtMovimento"));
    const QDate fim = turno.AsDate(QStringLiteral("DtTermino"));
    if (d < inicio || d > fim)
        return false;
    const QTime abertura = turno.AsDateTime(QStringLiteral("HrAbertura")).time();
    const QTime termino = turno.AsDateTime(QStringLiteral("HrTermino")).time();
    // For a shift that starts and ends on the same day, the moment must fall between the opening
    // and closing times.
    if (fim == inicio)
        return abertura <= t && t <= termino;
    // For a shift spanning days, the moment is tested against the day it falls on. Take a shift
    // opened 25/12 at 18:00 and ending 26/12 at 06:00. A moment of 26/12 at 05:00 falls on the end
    // day, and 05:00 <= 06:00, so it is covered.
    if (d == inicio)
        return abertura <= t && t <= StrToTime(QStringLiteral("23:59:59"));
    if (d == fim)
        return StrToTime(QStringLiteral("00:00:00")) <= t && t <= termino;
    return true;
}

}  // namespace

std::optional<QString> BuscaTurnoAberto(TDataSet& dataset, const QString& data, const QString& hora,
                                        TDialogos& dialogos) {
    // Only Status and OrderBy are passed, so the query returns the status "N" shifts of every
    // company.
    if (!MontaConsultaTurno(dataset, QString(), QString(), QString(), QString(),
                            QStringLiteral("N"), QString(), QString(), QString(),
                            QStringLiteral("CODEMPRESA,DTMOVIMENTO,HRABERTURA"))) {
        dialogos.Informacao(SemTurno);
        return std::nullopt;
    }
    const QDate d = StrToDate(data);
    const QTime t = StrToTime(hora);
    // The first covering row in the ORDER BY order wins, even if later rows also cover the moment.
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        if (CobreMomento(dataset, d, t))
            return dataset.AsString(QStringLiteral("Controle"));
    }
    dialogos.Informacao(SemTurno);
    return std::nullopt;
}
