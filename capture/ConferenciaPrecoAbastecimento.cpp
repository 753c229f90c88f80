#include "capture/ConferenciaPrecoAbastecimento.h"

#include <cmath>

#include "base/RegistroLog.h"
#include "base/Utilitarios.h"
#include "capture/AlteracoesPreco.h"
#include "data/DataSet.h"

namespace {
const QString kMascaraPreco = QStringLiteral("0.000");
}

bool PrecoDiferente(double preco, double outro) {
    return std::llround(preco * 1000) != std::llround(outro * 1000);
}

bool PrecoAbastecimentoSuspeito(const QString& codBico, double precoAbastecimento,
                                double precoVenda, const TAlteracoesPreco& alteracoes) {
    if (std::llround(precoVenda * 1000) <= 0)
        return false;
    return PrecoDiferente(precoAbastecimento, precoVenda) &&
           !alteracoes.PrecoAnteriorRecente(codBico, precoAbastecimento);
}

QString TextoPrecoDiferente(const QString& codBico, double precoAbastecimento, double precoVenda) {
    return QStringLiteral(
               "Preço do abastecimento diferente do preço de venda do bico %1: "
               "abastecimento R$ %2, cadastro R$ %3")
        .arg(codBico, FormatFloat(kMascaraPreco, precoAbastecimento),
             FormatFloat(kMascaraPreco, precoVenda));
}

TConferenciaPrecoAbastecimento::TConferenciaPrecoAbastecimento(TConexao& conexao, TRegistroLog& log,
                                                               const TAlteracoesPreco& alteracoes)
    : m_conexao(conexao), m_log(log), m_alteracoes(alteracoes) {}

void TConferenciaPrecoAbastecimento::Gravado(const TAbastecimentoGravado& abastecimento) {
    double precoVenda = 0;
    try {
        // Apart from the nozzle lookup the capture runs, which stays as it is.
        TQuery q;
        q.SetConnection(&m_conexao);
        q.SetSQL(QStringLiteral("Select PrecoVenda From Bombas Where CodBico = :PCodBico"));
        q.ParamText(QStringLiteral("PCodBico"), abastecimento.CodBico);
        q.Open();
        if (q.IsEmpty())
            return;
        precoVenda = q.AsFloat(QStringLiteral("PrecoVenda"));
    } catch (...) {
        // A link lost after the fueling's commit is the cycle's to report.
        return;
    }
    if (!PrecoAbastecimentoSuspeito(abastecimento.CodBico, abastecimento.PrecoUnit, precoVenda,
                                    m_alteracoes)) {
        m_bicosDivergentes.remove(abastecimento.CodBico);
        return;
    }
    m_bicosDivergentes.insert(abastecimento.CodBico);
    m_log.GravaLogErro(
        TextoPrecoDiferente(abastecimento.CodBico, abastecimento.PrecoUnit, precoVenda));
}
