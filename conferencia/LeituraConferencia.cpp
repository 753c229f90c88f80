#include "conferencia/LeituraConferencia.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "conferencia/RegistrosForaDoBanco.h"
#include "data/DataSet.h"
#include "screens/ConsultaTurno.h"

namespace {

const QString SelectTurnos = QStringLiteral(
    "SELECT %1 MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO "
    "LEFT JOIN TURNOS ON (MVTURNO.CODTURNO = TURNOS.CODTURNO) "
    "LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) "
    "WHERE MVTURNO.DTMOVIMENTO IS NOT NULL AND MVTURNO.HRABERTURA IS NOT NULL ");

// The open-shift lookup tells the operator when there is none; here that is
// the usual case of a station between shifts, and the list says so.
class TSemDialogos final : public TDialogos {
  public:
    TResposta Mensagem(TTipoMensagem, const QString&, TBotoes) override { return TResposta::Nao; }
};

std::optional<TTurnoConferencia> TurnoDaLinha(const TDataSet& d, bool aberto,
                                              const QDateTime& agora) {
    if (d.IsNull(QStringLiteral("DtMovimento")) || d.IsNull(QStringLiteral("HrAbertura")))
        return std::nullopt;
    TTurnoConferencia t;
    t.Controle = Trim(d.AsString(QStringLiteral("Controle")));
    t.Descricao = Trim(d.AsString(QStringLiteral("Descricao")));
    t.Vendedor = Trim(d.AsString(QStringLiteral("Nome")));
    t.Aberto = aberto;
    t.Inicio = QDateTime(d.AsDate(QStringLiteral("DtMovimento")),
                         d.AsDateTime(QStringLiteral("HrAbertura")).time());
    // The closing time as the station closed it; else the planned end; a
    // shift with neither runs until now.
    QTime fechamento;
    const QString hrFechamento = Trim(d.AsString(QStringLiteral("HrFechamento")));
    if (!d.IsNull(QStringLiteral("DtFechamento")) && !hrFechamento.isEmpty()) {
        try {
            fechamento = StrToTime(hrFechamento);
        } catch (const EErro&) {
            fechamento = QTime();
        }
    }
    if (fechamento.isValid())
        t.Fim = QDateTime(d.AsDate(QStringLiteral("DtFechamento")), fechamento);
    else if (!d.IsNull(QStringLiteral("DtTermino")) && !d.IsNull(QStringLiteral("HrTermino")))
        t.Fim = QDateTime(d.AsDate(QStringLiteral("DtTermino")),
                          d.AsDateTime(QStringLiteral("HrTermino")).time());
    else
        t.Fim = agora;
    return t;
}

// "hh:mm:ss" as stored; anything else is the day's start. Read digit by
// digit: a month holds a few hundred thousand of them.
QTime HoraDe(const QString& texto) {
    const auto digitos = [&texto](qsizetype i) {
        const int d1 = texto[i].digitValue();
        const int d2 = texto[i + 1].digitValue();
        return d1 < 0 || d2 < 0 ? -1 : d1 * 10 + d2;
    };
    if (texto.size() < 8 || texto[2] != QLatin1Char(':') || texto[5] != QLatin1Char(':'))
        return QTime(0, 0);
    const QTime h(digitos(0), digitos(3), digitos(6));
    return h.isValid() ? h : QTime(0, 0);
}

QHash<QString, std::size_t> IndicePorBico(const std::vector<TBicoLivro>& bicos) {
    QHash<QString, std::size_t> indice;
    for (std::size_t i = 0; i < bicos.size(); ++i)
        indice.insert(bicos[i].CodBico, i);
    return indice;
}

// Field names as the dataset keeps them, so no copy is made per row.
void AcrescentaAbastecimento(const TDataSet& d, TBicoLivro& bico) {
    TAbastecimentoLivro a;
    a.Momento =
        QDateTime(d.AsDate(QStringLiteral("DATA")), HoraDe(d.AsString(QStringLiteral("HORA"))));
    a.Ordem = qint64(d.AsInteger(QStringLiteral("SEQUENCIA"))) * 10000 +
              d.AsInteger(QStringLiteral("ID"));
    a.Litros = d.AsFloat(QStringLiteral("LITRAGEM"));
    // NULL and 0 alike: no totalizer.
    const double encerrante = d.AsFloat(QStringLiteral("ENCERRANTEFINAL"));
    if (encerrante > 0 && std::isfinite(encerrante))
        a.Encerrante = encerrante;
    const double unitario = d.AsFloat(QStringLiteral("PRECOUNIT"));
    const double valor = d.AsFloat(QStringLiteral("VALOR"));
    a.Preco = unitario > 0                ? unitario
              : valor > 0 && a.Litros > 0 ? valor / a.Litros
                                          : bico.PrecoAtual;
    bico.Abastecimentos.push_back(a);
}

bool LeituraValida(const std::optional<TLeituraLivro>& l) {
    return l && l->Final > 0 &&
           (std::abs(l->Final - l->Inicial) >= 5e-4 || std::abs(l->Saida) >= 5e-4);
}

}  // namespace

TLeitorConferencia::TLeitorConferencia(TConexao& conexao, QString diretorioPrograma)
    : m_conexao(conexao), m_diretorio(std::move(diretorioPrograma)) {}

void TLeitorConferencia::Progresso(const QString& texto) const {
    if (m_progresso)
        m_progresso(texto);
}

std::optional<TTurnoConferencia> TLeitorConferencia::TurnoAberto(TDataSet& mvTurno,
                                                                 const QDateTime& agora) {
    TSemDialogos semDialogos;
    if (!BuscaTurnoAberto(mvTurno, DateToStr(agora.date()), TimeToStr(agora.time()), semDialogos))
        return std::nullopt;
    return TurnoDaLinha(mvTurno, true, agora);
}

std::vector<TTurnoConferencia> TLeitorConferencia::TurnosRecentes(const QDateTime& agora) {
    TDataSet turnos;
    turnos.SetConnection(&m_conexao);
    turnos.SetSQL(SelectTurnos.arg(QStringLiteral("FIRST %1").arg(QuantidadeTurnos)) +
                  QStringLiteral("ORDER BY MVTURNO.DTMOVIMENTO DESC, MVTURNO.HRABERTURA DESC"));
    turnos.Open();
    std::vector<TTurnoConferencia> lista;
    for (turnos.First(); !turnos.Eof(); turnos.Next()) {
        if (auto t = TurnoDaLinha(turnos, false, agora))
            lista.push_back(std::move(*t));
    }
    return lista;
}

std::optional<TTurnoConferencia> TLeitorConferencia::TurnoAnterior(const TTurnoConferencia& turno,
                                                                   const QDateTime& agora) {
    // A few of the same day or before, compared here: the opening time is a
    // time of day kept in a date column.
    TDataSet turnos;
    turnos.SetConnection(&m_conexao);
    turnos.SetSQL(SelectTurnos.arg(QStringLiteral("FIRST 10")) +
                  QStringLiteral("AND MVTURNO.DTMOVIMENTO <= :PDia "
                                 "ORDER BY MVTURNO.DTMOVIMENTO DESC, MVTURNO.HRABERTURA DESC"));
    turnos.ParamDate(QStringLiteral("PDia"), turno.Inicio.date());
    turnos.Open();
    std::optional<TTurnoConferencia> anterior;
    for (turnos.First(); !turnos.Eof(); turnos.Next()) {
        auto t = TurnoDaLinha(turnos, false, agora);
        if (t && t->Controle != turno.Controle && t->Inicio < turno.Inicio &&
            (!anterior || anterior->Inicio < t->Inicio))
            anterior = std::move(t);
    }
    return anterior;
}

TDadosLivro TLeitorConferencia::LeTurno(const TTurnoConferencia& turno, const QDateTime& agora) {
    Progresso(QStringLiteral("Aguarde, lendo os bicos e as leituras do turno..."));
    std::vector<TTurnoConferencia> turnos;
    if (auto anterior = TurnoAnterior(turno, agora))
        turnos.push_back(std::move(*anterior));
    turnos.push_back(turno);
    const int primeiro = int(turnos.size()) - 1;
    return Le(std::move(turnos), primeiro);
}

TDadosLivro TLeitorConferencia::LePeriodo(const QDate& de, const QDate& ate,
                                          const QDateTime& agora) {
    Progresso(QStringLiteral("Aguarde, lendo os turnos do período..."));
    TDataSet mvTurno;
    mvTurno.SetConnection(&m_conexao);
    mvTurno.SetSQL(SelectTurnos.arg(QString()) +
                   QStringLiteral("AND MVTURNO.DTMOVIMENTO BETWEEN :PDe AND :PAte "
                                  "ORDER BY MVTURNO.DTMOVIMENTO, MVTURNO.HRABERTURA"));
    mvTurno.ParamDate(QStringLiteral("PDe"), de);
    mvTurno.ParamDate(QStringLiteral("PAte"), ate);
    mvTurno.Open();
    std::vector<TTurnoConferencia> turnos;
    for (mvTurno.First(); !mvTurno.Eof(); mvTurno.Next()) {
        if (auto t = TurnoDaLinha(mvTurno, false, agora))
            turnos.push_back(std::move(*t));
    }
    std::stable_sort(
        turnos.begin(), turnos.end(),
        [](const TTurnoConferencia& a, const TTurnoConferencia& b) { return a.Inicio < b.Inicio; });
    if (turnos.empty())
        return {turnos, 0, LeBicos(), LeNomePosto()};
    int primeiro = 0;
    if (auto anterior = TurnoAnterior(turnos.front(), agora)) {
        turnos.insert(turnos.begin(), std::move(*anterior));
        primeiro = 1;
    }
    return Le(std::move(turnos), primeiro);
}

TDadosLivro TLeitorConferencia::Le(std::vector<TTurnoConferencia> turnos, int primeiro) {
    TDadosLivro dados;
    dados.Turnos = std::move(turnos);
    dados.Primeiro = primeiro;
    dados.Bicos = LeBicos();
    dados.NomePosto = LeNomePosto();
    for (TBicoLivro& b : dados.Bicos)
        b.Leituras.resize(dados.Turnos.size());
    LeLeituras(dados);

    // From the earliest reading that opens the first shift to the latest
    // that closes the last, with room for fuelings the totalizers move
    // across a reading.
    QDateTime de = dados.Turnos[std::size_t(primeiro)].Inicio;
    QDateTime ate = dados.Turnos.back().Fim;
    for (const TBicoLivro& b : dados.Bicos) {
        for (std::size_t k = 0; k < b.Leituras.size(); ++k) {
            const auto& l = b.Leituras[k];
            if (!l || !l->Momento.isValid())
                continue;
            if (int(k) < primeiro)
                de = std::min(de, l->Momento);
            else
                ate = std::max(ate, l->Momento);
        }
    }
    de = de.addSecs(-TLivroEncerrantes::MargemSegundos);
    ate = ate.addSecs(TLivroEncerrantes::MargemSegundos);
    Progresso(QStringLiteral("Aguarde, lendo os abastecimentos do período..."));
    LeAbastecimentos(dados, QDateTime(de.date().addDays(-DiasAntes), QTime(0, 0)), ate);
    LeUltimosAntes(dados, de.date().addDays(-DiasAntes));

    Progresso(QStringLiteral("Aguarde, lendo os abastecimentos pendentes e os retidos..."));
    if (!m_diretorio.isEmpty()) {
        const std::vector<TRegistroForaDoBanco> fora = LeRegistrosForaDoBanco(m_diretorio);
        for (TBicoLivro& b : dados.Bicos) {
            for (const TRegistroForaDoBanco& r : fora) {
                if (r.CodConcentrador == b.CodConcentrador)
                    b.ForaDoBanco.push_back(r);
            }
        }
    }
    return dados;
}

std::vector<TBicoLivro> TLeitorConferencia::LeBicos() {
    TDataSet bombas;
    bombas.SetConnection(&m_conexao);
    bombas.SetSQL(QStringLiteral(
        "Select b.CodBico, b.Descricao, b.CodConcentrador, b.PrecoVenda, b.CodTanque, "
        "t.CodProd, p.Descricao As Produto From Bombas b "
        "Left Join Tanques t On t.CodTanque = b.CodTanque "
        "Left Join Produto p On p.CodProd = t.CodProd "
        "Where Coalesce(b.CodConcentrador, '') <> '' Order By b.CodBico"));
    bombas.Open();
    std::vector<TBicoLivro> bicos;
    for (bombas.First(); !bombas.Eof(); bombas.Next()) {
        TBicoLivro b;
        b.CodBico = Trim(bombas.AsString(QStringLiteral("CodBico")));
        b.Descricao = Trim(bombas.AsString(QStringLiteral("Descricao")));
        b.CodConcentrador = Trim(bombas.AsString(QStringLiteral("CodConcentrador")));
        b.CodTanque = Trim(bombas.AsString(QStringLiteral("CodTanque")));
        b.Produto = Trim(bombas.AsString(QStringLiteral("Produto")));
        if (b.Produto.isEmpty())
            b.Produto = Trim(bombas.AsString(QStringLiteral("CodProd")));
        b.PrecoAtual = bombas.AsFloat(QStringLiteral("PrecoVenda"));
        bicos.push_back(std::move(b));
    }
    return bicos;
}

QString TLeitorConferencia::LeNomePosto() {
    // Not every station database names the station in ParaPosto.
    TDataSet paraPosto;
    paraPosto.SetConnection(&m_conexao);
    paraPosto.SetSQL(QStringLiteral("Select * From ParaPosto"));
    paraPosto.Open();
    if (!paraPosto.IsEmpty() && paraPosto.FieldExists(QStringLiteral("NomePosto")))
        return Trim(paraPosto.AsString(QStringLiteral("NomePosto")));
    return {};
}

void TLeitorConferencia::LeLeituras(TDadosLivro& dados) {
    QHash<QString, int> turnoPorControle;
    for (std::size_t k = 0; k < dados.Turnos.size(); ++k)
        turnoPorControle.insert(dados.Turnos[k].Controle, int(k));
    const QHash<QString, std::size_t> bicos = IndicePorBico(dados.Bicos);
    // The totalizer screen files every reading under company "00", with the
    // shift's Controle; a few shifts a statement keeps its text short.
    constexpr std::size_t PorVez = 100;
    for (std::size_t inicio = 0; inicio < dados.Turnos.size(); inicio += PorVez) {
        const std::size_t fim = std::min(dados.Turnos.size(), inicio + PorVez);
        QStringList parametros;
        for (std::size_t k = inicio; k < fim; ++k)
            parametros << QStringLiteral(":PT%1").arg(k - inicio);
        TDataSet leituras;
        leituras.SetConnection(&m_conexao);
        leituras.SetSQL(QStringLiteral("Select CodTurno, CodBico, EncerranteIni, EncerranteFim, "
                                       "Saida, DataLeitura, HoraLeitura From MvEncerrantes "
                                       "Where CodEmpresa = :PCodEmpresa And CodTurno In (") +
                        parametros.join(QStringLiteral(", ")) + QLatin1Char(')'));
        leituras.ParamText(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
        for (std::size_t k = inicio; k < fim; ++k)
            leituras.ParamText(QStringLiteral("PT%1").arg(k - inicio), dados.Turnos[k].Controle);
        leituras.Open();
        for (leituras.First(); !leituras.Eof(); leituras.Next()) {
            const auto turno =
                turnoPorControle.constFind(Trim(leituras.AsString(QStringLiteral("CodTurno"))));
            const auto bico = bicos.constFind(Trim(leituras.AsString(QStringLiteral("CodBico"))));
            if (turno == turnoPorControle.cend() || bico == bicos.cend())
                continue;
            TLeituraLivro l;
            l.Inicial = leituras.AsFloat(QStringLiteral("EncerranteIni"));
            l.Final = leituras.AsFloat(QStringLiteral("EncerranteFim"));
            l.Saida = leituras.AsFloat(QStringLiteral("Saida"));
            if (!leituras.IsNull(QStringLiteral("DataLeitura"))) {
                l.Momento = leituras.AsDateTime(QStringLiteral("DataLeitura"));
                const QString hora = Trim(leituras.AsString(QStringLiteral("HoraLeitura")));
                if (!hora.isEmpty())
                    l.Momento.setTime(HoraDe(hora));
            }
            // No key on the table: of two rows, the later reading.
            auto& lugar = dados.Bicos[*bico].Leituras[std::size_t(*turno)];
            if (!lugar || !lugar->Momento.isValid() || lugar->Momento <= l.Momento)
                lugar = l;
        }
    }
}

void TLeitorConferencia::LeAbastecimentos(TDadosLivro& dados, const QDateTime& de,
                                          const QDateTime& ate) {
    // Data first, so an index on it serves; the time is text "hh:mm:ss",
    // compared as such on the last day. No order: the book sorts.
    TDataSet abastecimentos;
    abastecimentos.SetConnection(&m_conexao);
    abastecimentos.SetSQL(QStringLiteral(
        "Select CodBico, Data, Hora, Litragem, Valor, PrecoUnit, EncerranteFinal, Sequencia, Id "
        "From MvAbast Where Data Between :PDe And :PAte And (Data < :PAte Or Hora <= :PHoraAte)"));
    abastecimentos.ParamDate(QStringLiteral("PDe"), de.date());
    abastecimentos.ParamDate(QStringLiteral("PAte"), ate.date());
    abastecimentos.ParamText(QStringLiteral("PHoraAte"),
                             ate.time().toString(QStringLiteral("HH:mm:ss")));
    abastecimentos.Open();
    const QHash<QString, std::size_t> bicos = IndicePorBico(dados.Bicos);
    for (abastecimentos.First(); !abastecimentos.Eof(); abastecimentos.Next()) {
        const auto bico = bicos.constFind(Trim(abastecimentos.AsString(QStringLiteral("CODBICO"))));
        if (bico != bicos.cend())
            AcrescentaAbastecimento(abastecimentos, dados.Bicos[*bico]);
    }
}

void TLeitorConferencia::LeUltimosAntes(TDadosLivro& dados, const QDate& antesDe) {
    const std::size_t primeiro = std::size_t(dados.Primeiro);
    const QDateTime inicio = dados.Turnos[primeiro].Inicio;
    QStringList faltam;
    for (const TBicoLivro& b : dados.Bicos) {
        // A reading before the shift opens it; nothing else is needed.
        if (primeiro > 0 && LeituraValida(b.Leituras[primeiro - 1]))
            continue;
        const bool tem = std::any_of(
            b.Abastecimentos.begin(), b.Abastecimentos.end(),
            [&](const TAbastecimentoLivro& a) { return a.Encerrante && a.Momento < inicio; });
        if (!tem)
            faltam << b.CodBico;
    }
    if (faltam.isEmpty())
        return;
    Progresso(QStringLiteral("Aguarde, procurando o último abastecimento antes do turno dos "
                             "bicos ") +
              faltam.join(QStringLiteral(", ")) + QStringLiteral("..."));
    // One column per nozzle: a GROUP BY would sort every row of MvAbast,
    // which costs more than the pass itself where there is no index.
    QStringList colunas;
    for (qsizetype i = 0; i < faltam.size(); ++i)
        colunas << QStringLiteral("Max(Case When CodBico = :PBico%1 Then Data End) As U%1").arg(i);
    TDataSet ultimos;
    ultimos.SetConnection(&m_conexao);
    ultimos.SetSQL(QStringLiteral("Select ") + colunas.join(QStringLiteral(", ")) +
                   QStringLiteral(" From MvAbast Where Data < :PAntes And EncerranteFinal > 0"));
    for (qsizetype i = 0; i < faltam.size(); ++i)
        ultimos.ParamText(QStringLiteral("PBico%1").arg(i), faltam[i]);
    ultimos.ParamDate(QStringLiteral("PAntes"), antesDe);
    ultimos.Open();
    QStringList dias;
    for (qsizetype i = 0; i < faltam.size(); ++i) {
        if (!ultimos.IsEmpty() && !ultimos.IsNull(QStringLiteral("U%1").arg(i)))
            dias << QStringLiteral("(CodBico = :PBico%1 And Data = :PDia%1)").arg(i);
    }
    if (dias.isEmpty())
        return;
    TDataSet doDia;
    doDia.SetConnection(&m_conexao);
    doDia.SetSQL(QStringLiteral("Select CodBico, Data, Hora, Litragem, Valor, PrecoUnit, "
                                "EncerranteFinal, Sequencia, Id From MvAbast Where ") +
                 dias.join(QStringLiteral(" Or ")));
    for (qsizetype i = 0; i < faltam.size(); ++i) {
        const QString coluna = QStringLiteral("U%1").arg(i);
        if (ultimos.IsNull(coluna))
            continue;
        doDia.ParamText(QStringLiteral("PBico%1").arg(i), faltam[i]);
        doDia.ParamDate(QStringLiteral("PDia%1").arg(i), ultimos.AsDate(coluna));
    }
    doDia.Open();
    const QHash<QString, std::size_t> bicos = IndicePorBico(dados.Bicos);
    for (doDia.First(); !doDia.Eof(); doDia.Next()) {
        const auto bico = bicos.constFind(Trim(doDia.AsString(QStringLiteral("CodBico"))));
        if (bico != bicos.cend())
            AcrescentaAbastecimento(doDia, dados.Bicos[*bico]);
    }
}
