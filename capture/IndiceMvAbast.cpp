/*
 * Checks whether MvAbast has an index led by Data and, when it has none, writes one error-log line
 * that carries the CREATE INDEX statement to run. TemIndiceMvAbast asks the database's system
 * tables; ConfereIndiceMvAbast wraps that check so that any failure is swallowed and start-up goes
 * on.
 */
#include "capture/IndiceMvAbast.h"

#include "base/RegistroLog.h"
#include "data/DataSet.h"

QString SqlCriaIndiceMvAbast() {
    return QStringLiteral(
        "CREATE INDEX IX_MVABAST_DATA_HORA_BICO ON MVABAST (DATA, HORA, CODBICO)");
}

// Counts the index segments at position zero named DATA that belong to active, non-expression
// indexes of MVABAST. Any count above zero means such an index exists, whatever columns follow and
// whatever the index's name.
bool TemIndiceMvAbast(TConexao& conexao) {
    TQuery q;
    q.SetConnection(&conexao);
    // Dialect 1 has no quoted names: the system tables hold them upper-case.
    q.SetSQL(QStringLiteral(
        "Select Count(*) N From RDB$INDICES i "
        "Inner Join RDB$INDEX_SEGMENTS s On s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
        "Where i.RDB$RELATION_NAME = 'MVABAST' And Coalesce(i.RDB$INDEX_INACTIVE, 0) = 0 "
        "And i.RDB$EXPRESSION_BLR Is Null "
        "And s.RDB$FIELD_POSITION = 0 And s.RDB$FIELD_NAME = 'DATA'"));
    q.Open();
    return q.AsInteger(QStringLiteral("N")) > 0;
}

QString TextoFaltaIndiceMvAbast() {
    return QStringLiteral(
               "A tabela MvAbast não tem índice que comece pela coluna Data: cada "
               "abastecimento lê a tabela inteira para achar o horário livre e fica mais lento "
               "à medida que ela cresce. Crie o índice no banco do posto: ") +
           SqlCriaIndiceMvAbast();
}

void ConfereIndiceMvAbast(TConexao& conexao, TRegistroLog& log) {
    try {
        if (!TemIndiceMvAbast(conexao))
            log.GravaLogErro(TextoFaltaIndiceMvAbast());
    } catch (...) {
        // Only advice; the fuelings are stored either way.
    }
}
