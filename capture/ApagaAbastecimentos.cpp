#include "capture/ApagaAbastecimentos.h"

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "data/Conexao.h"
#include "data/DataSet.h"

void ApagaAbastecimentosAntigos(TConexao& conexao, const TRelogio& relogio, TDialogos& dialogos,
                                TRegistroLog& log, const std::atomic<bool>* termino) {
    TQuery consulta;
    consulta.SetConnection(&conexao);
    // Dialect 1: "S" between double quotes is a string constant.
    consulta.SetSQL(
        QStringLiteral("Delete From mvabast   Where data <= :PData   and emitido = \"S\"  "));
    const QDate corte = relogio.Hoje().addDays(-30);
    consulta.ParamText(QStringLiteral("PData"), corte.toString(QStringLiteral("dd.MM.yyyy")));
    try {
        // Years of issued fuelings may go at the first run: a long delete is
        // no frozen server.
        TLimiteChamada limite(conexao, 120000);
        consulta.ExecSQL();
    } catch (const std::exception& e) {
        const QString motivo = MensagemDe(e);
        if (termino && termino->load()) {
            log.GravaLogErro(
                QStringLiteral("Limpeza dos abastecimentos antigos interrompida: o programa foi "
                               "encerrado. ") +
                motivo);
            return;
        }
        // The polling timer is on by now: a box that waits for a person
        // would hold the start, not the station.
        dialogos.Aviso(
            TTipoMensagem::Informacao,
            QStringLiteral("Erro ao tentar apagar os abastecimentos antigos. ") + motivo);
        log.GravaLogErro(QStringLiteral("Erro ao apagar os abastecimentos antigos. ") + motivo);
    }
}
