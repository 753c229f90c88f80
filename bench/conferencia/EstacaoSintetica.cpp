/*
 * Fills a freshly made database with a made-up station. Carrega writes the nozzle and shift rows
 * in committed batches, then runs SqlCarga's one INSERT ... SELECT and GravaLeituras inside a
 * single transaction. Segundo, Base and Encerrante in C++ and the same formulas in the SQL yield
 * matching times and counters, so each reading equals the EncerranteFinal of the nozzle's last
 * fueling before that shift ends.
 */
#include "EstacaoSintetica.h"

#include <QElapsedTimer>
#include <cmath>

#include "BancoTeste.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/Transacao.h"

// Zero-padded to six digits: shift 80 gives "000080".
QString ControleTurno(int turno) {
    return QStringLiteral("%1").arg(turno, 6, 10, QLatin1Char('0'));
}

qint64 TEstacaoSintetica::Segundo(int k, int bico) const {
    // With 30 days and 9375 fuelings, Intervalo is 276.48 s, so fueling 0 of nozzle 1 falls at
    // second 8.
    return qint64(std::floor(k * Intervalo())) + 7 + bico;
}

qint64 TEstacaoSintetica::Base(int bico) const {
    // In centilitres: the last nozzle starts at 800,000 l so that it passes 1,000,000 l within the
    // period; nozzle 3 starts at 3,000,050.
    return bico == Bicos ? qint64(80000000) : qint64(1000000) * bico + 50;
}

qint64 TEstacaoSintetica::Encerrante(int k, int bico) const {
    const qint64 a = LitrosBase + qint64(LitrosPorBico) * bico;
    const qint64 n = k;
    // Fueling j holds a + 500 * (j mod 3). Among fuelings 0..n, (n+2)/3 have j mod 3 = 1 and
    // (n+1)/3 have j mod 3 = 2. With a = 1600 and n = 2, the sum is 4800 + 500 + 1000 = 6300.
    const qint64 soma = (n + 1) * a + 500 * ((n + 2) / 3) + 1000 * ((n + 1) / 3);
    // The counter wraps at 100,000,000 centilitres.
    return (Base(bico) + soma) % 100000000;
}

// The same formulas in the engine's SQL (dialect 1: FLOOR for whole
// divisions), one statement: a run of numbers crossed with itself three
// times, as many as there are fuelings.
QString TEstacaoSintetica::SqlCarga() const {
    const int total = Bicos * PorBico;
    // For 150,000 fuelings, lado is 54, and the triple cross join covers 157,464 numbers. The
    // WHERE keeps 0..149,999, each exactly once.
    const int lado = int(std::ceil(std::cbrt(double(total))));
    // Fueling i belongs to nozzle i mod Bicos + 1 and is that nozzle's fueling number i / Bicos.
    // Id runs 1..9999 and Sequencia counts the wraps of Id.
    return QStringLiteral(
               "INSERT INTO MvAbast (Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, "
               "CodGrade, PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal) "
               "WITH RECURSIVE n AS (SELECT 0 AS x FROM RDB$DATABASE UNION ALL "
               "  SELECT x + 1 FROM n WHERE x < %1), "
               "seq AS (SELECT a.x * %2 + b.x * %3 + c.x AS i "
               "  FROM n a CROSS JOIN n b CROSS JOIN n c "
               "  WHERE a.x * %2 + b.x * %3 + c.x < %4), "
               "f AS (SELECT i, CAST(i - FLOOR(i / %5) * %5 + 1 AS INTEGER) AS b, "
               "  CAST(FLOOR(i / %5) AS INTEGER) AS k FROM seq), "
               "g AS (SELECT i, b, k, CAST(FLOOR(k * %6) + 7 + b AS INTEGER) AS s, "
               "  %7 + %8 * b + 500 * (k - FLOOR(k / 3) * 3) AS cl, "
               "  (CASE WHEN b = %5 THEN 80000000 ELSE 1000000 * b + 50 END) "
               "  + (k + 1) * (%7 + %8 * b) "
               "  + 500 * FLOOR((k + 2) / 3) + 1000 * FLOOR((k + 1) / 3) AS e FROM f) "
               "SELECT CAST('%9' AS DATE) + FLOOR(s / 86400), "
               "  LPAD(CAST(FLOOR((s - FLOOR(s / 86400) * 86400) / 3600) AS INTEGER), 2, '0') "
               "  || ':' || "
               "  LPAD(CAST(FLOOR((s - FLOOR(s / 3600) * 3600) / 60) AS INTEGER), 2, '0') || ':' "
               "  || LPAD(CAST(s - FLOOR(s / 60) * 60 AS INTEGER), 2, '0'), "
               "  LPAD(b, 2, '0'), 'GASOLINA', cl / 100.0, FLOOR(cl * 6.19) / 100.0, '001', '01', "
               "  6.19, 0, 'N', i - FLOOR(i / 9999) * 9999 + 1, FLOOR(i / 9999) + 1, "
               "  (e - FLOOR(e / 100000000) * 100000000) / 100.0 "
               "FROM g")
        .arg(lado - 1)
        .arg(qint64(lado) * lado)
        .arg(lado)
        .arg(total)
        .arg(Bicos)
        .arg(Intervalo(), 0, 'f', 2)
        .arg(LitrosBase)
        .arg(LitrosPorBico)
        .arg(Inicio.toString(QStringLiteral("dd.MM.yyyy")));
}

double TEstacaoSintetica::Carrega(const QString& arquivo, TConexao& conexao) const {
    QString sql = QStringLiteral("DELETE FROM Bombas; DELETE FROM MvTurno;");
    // Tanks cycle 01 to 04 across the nozzles.
    for (int b = 1; b <= Bicos; ++b)
        sql += QStringLiteral(
                   "INSERT INTO Bombas (CodBico, Descricao, CodTanque, "
                   "CodConcentrador, PrecoVenda, EncerranteIni, statusbico) VALUES "
                   "('%1', 'BICO %1', '0%2', '%3', 6.19, 0, 'L');")
                   .arg(b, 2, 10, QLatin1Char('0'))
                   .arg((b - 1) % 4 + 1)
                   .arg(b + 3, 3, 10, QLatin1Char('0'));
    ExecutaSql(arquivo, sql + QStringLiteral("COMMIT;"));
    // The shift before the period, then three a day.
    sql.clear();
    // Shift t spans from (t-1)*8 h to t*8 h - 1 s after the first midnight, so shift 0 is 16:00 to
    // 23:59:59 on the day before.
    for (int t = 0; t <= 3 * Dias; ++t) {
        const QDateTime de = QDateTime(Inicio, QTime(0, 0)).addSecs(qint64(t - 1) * 8 * 3600);
        const QDateTime ate = de.addSecs(qint64{8} * 3600 - 1);
        sql += QStringLiteral(
                   "INSERT INTO MvTurno (Controle, CodEmpresa, DtMovimento, "
                   "HrAbertura, DtTermino, HrTermino, CodTurno, CodVendedor, "
                   "DtFechamento, HrFechamento, Status) VALUES ('%1', '00', '%2', "
                   "'30.12.1899 %3', '%4', '30.12.1899 %5', '1', '001', '%4', "
                   "'%5', 'F');")
                   .arg(ControleTurno(t), de.date().toString(QStringLiteral("dd.MM.yyyy")),
                        de.time().toString(QStringLiteral("HH:mm:ss")),
                        ate.date().toString(QStringLiteral("dd.MM.yyyy")),
                        ate.time().toString(QStringLiteral("HH:mm:ss")));
        // The shift rows are sent 200 at a time, each batch committed.
        if (t % 200 == 199) {
            ExecutaSql(arquivo, sql + QStringLiteral("COMMIT;"));
            sql.clear();
        }
    }
    ExecutaSql(arquivo, sql + QStringLiteral("COMMIT;"));
    ConfiguraConexaoTeste(conexao, arquivo);
    // The timer starts only after the nozzle and shift rows, so the returned seconds cover just
    // the fuelings and the readings.
    QElapsedTimer tempo;
    tempo.start();
    // The limit object lives until the function returns, so it spans both the load and the
    // readings.
    const TLimiteChamada limite(conexao, 60 * 60 * 1000);
    IniciaTransacao(conexao);
    TQuery carga;
    carga.SetConnection(&conexao);
    carga.SetSQL(SqlCarga());
    carga.ExecSQL();
    // The readings go into the same transaction as the fuelings and are confirmed together with
    // them.
    GravaLeituras(conexao);
    ConfirmaTransacao(conexao);
    return double(tempo.elapsed()) / 1000.0;
}

// Each shift's readings filed a second before its end: where the nozzle's
// counter stands after its last fueling by then.
void TEstacaoSintetica::GravaLeituras(TConexao& conexao) const {
    TQuery leitura;
    leitura.SetConnection(&conexao);
    leitura.SetSQL(QStringLiteral(
        "INSERT INTO MvEncerrantes (CodEmpresa, CodTurno, CodBico, EncerranteIni, "
        "EncerranteFim, Saida, DataLeitura, HoraLeitura) VALUES ('00', :PTurno, :PBico, 0, "
        ":PFim, :PFim, :PData, :PHora)"));
    for (int b = 1; b <= Bicos; ++b) {
        int k = -1;
        // The index k only moves forward as t grows, so each nozzle walks its fuelings once over
        // all shifts.
        for (int t = 0; t <= 3 * Dias; ++t) {
            // This is the shift's last second, the same value as the shift's end time written by
            // Carrega. For t = 0 it is -1, before any fueling, so k stays -1.
            const qint64 fim = qint64(t) * 8 * 3600 - 1;
            while (k + 1 < PorBico && Segundo(k + 1, b) <= fim)
                ++k;
            const QDateTime momento = QDateTime(Inicio, QTime(0, 0)).addSecs(fim);
            leitura.ParamText(QStringLiteral("PTurno"), ControleTurno(t));
            leitura.ParamText(QStringLiteral("PBico"),
                              QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0')));
            leitura.ParamDouble(QStringLiteral("PFim"),
                                double(k < 0 ? Base(b) : Encerrante(k, b)) / 100.0);
            leitura.ParamDateTime(QStringLiteral("PData"), momento);
            leitura.ParamText(QStringLiteral("PHora"),
                              momento.time().toString(QStringLiteral("HH:mm:ss")));
            leitura.ExecSQL();
        }
    }
}
