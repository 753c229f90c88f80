/*
 * Reads nozzle totalizers through the concentrator driver and files them per shift in
 * MvEncerrantes. LeEncerranteBico asks the driver for one nozzle and checks that the answer is
 * usable, and TLinhaEncerrante keeps its numbers rounded as the grid shows them.
 * TGravacaoEncerrantes prepares an update and an insert statement once, on the connection given;
 * for each nozzle it tries the update first and runs the insert only when no row changed.
 */
#include "screens/LeituraEncerrante.h"

#include <string>

#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "concentrator/ClassConcentrador.h"

std::optional<double> LeEncerranteBico(TConcentrador& driver, const QString& codigoConcentrador) {
    // The answer is taken from driver.Encerrante after the call; the test below turns down a zero
    // reading or one that names another nozzle.
    driver.LerEncerrante(static_cast<char>(companytec::ModoEncerranteL), codigoConcentrador);
    const std::string codigo = driver.Encerrante.Codigo();
    const double valor = driver.Encerrante.Valor();
    // The driver's code is Windows-1252 bytes, converted to a QString before it is compared with
    // the code asked for.
    if (valor > 0 && De1252(codigo.data(), qsizetype(codigo.size())) == codigoConcentrador)
        return valor;
    return std::nullopt;
}

double ComoMostrado(double valor) {
    // Passing through the text mask rounds to three decimals: 1234.5678 is written as 1234.568 and
    // read back as that number.
    return StrToFloat(FormataNumero(QStringLiteral("0.000"), valor));
}

void TLinhaEncerrante::DefineFinal(double final) {
    Final = ComoMostrado(final);
    // Saida is worked out from the already rounded Final and rounded again: Inicial 100.000 and a
    // reading of 150.2346 give Final 150.235 and Saida 50.235.
    Saida = ComoMostrado(Final - Inicial);
}

TGravacaoEncerrantes::TGravacaoEncerrantes(TConexao& conexao) {
    m_atualiza.SetConnection(&conexao);
    m_atualiza.SetSQL(SqlAtualizaEncerrante());
    m_insere.SetConnection(&conexao);
    m_insere.SetSQL(SqlInsereEncerrante());
}

QString TGravacaoEncerrantes::SqlAtualizaEncerrante() {
    // The table has no key of its own: only the first row of the three
    // columns is the nozzle's, as it was read.
    return QStringLiteral(
        "Update MvEncerrantes Set EncerranteIni = :PEncerranteIni, "
        "EncerranteFim = :PEncerranteFim, Saida = :PSaida, DataLeitura = :PDataLeitura, "
        "HoraLeitura = :PHoraLeitura Where CodEmpresa = :PCodEmpresa "
        "And CodTurno = :PCodTurno And CodBico = :PCodBico Rows 1");
}

QString TGravacaoEncerrantes::SqlInsereEncerrante() {
    return QStringLiteral(
        "Insert Into MvEncerrantes (CodEmpresa, CodTurno, CodBico, EncerranteIni, "
        "EncerranteFim, Saida, DataLeitura, HoraLeitura) Values (:PCodEmpresa, :PCodTurno, "
        ":PCodBico, :PEncerranteIni, :PEncerranteFim, :PSaida, :PDataLeitura, :PHoraLeitura)");
}

void TGravacaoEncerrantes::Parametros(TQuery& q, const QString& controleTurno,
                                      const TLinhaEncerrante& linha, const QDateTime& agora) {
    q.ParamText(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
    q.ParamText(QStringLiteral("PCodTurno"), controleTurno);
    q.ParamText(QStringLiteral("PCodBico"), linha.CodBico);
    q.ParamDouble(QStringLiteral("PEncerranteIni"), linha.Inicial);
    q.ParamDouble(QStringLiteral("PEncerranteFim"), linha.Final);
    q.ParamDouble(QStringLiteral("PSaida"), linha.Saida);
    q.ParamDateTime(QStringLiteral("PDataLeitura"), agora);
    // DataLeitura receives the whole date and time, while HoraLeitura stores the time as
    // "hh:mm:ss" text.
    q.ParamText(QStringLiteral("PHoraLeitura"), agora.time().toString(QStringLiteral("hh:mm:ss")));
}

void TGravacaoEncerrantes::Grava(const QString& controleTurno, const TLinhaEncerrante& linha,
                                 const QDateTime& agora) {
    Parametros(m_atualiza, controleTurno, linha, agora);
    // The count of changed rows chooses the path: one or more means the nozzle's row was there and
    // has been updated, so no insert follows.
    if (m_atualiza.ExecSQL() > 0)
        return;
    Parametros(m_insere, controleTurno, linha, agora);
    // A row that was not written must never pass for stored.
    if (m_insere.ExecSQL() < 1)
        throw EErro(QStringLiteral("O encerrante do bico %1 não foi gravado.").arg(linha.CodBico));
}
