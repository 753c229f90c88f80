/*
 * Builds the book's input from the station database: the shifts to check, the nozzles, their
 * totalizer readings and their fuelings, plus the stored records kept outside the database.
 * TurnoAberto, TurnosRecentes, TurnoAnterior and InicioDoSeguinte pick shifts from MVTURNO, and
 * LeTurno or LePeriodo turn a choice into a list of shifts whose index `primeiro` marks the first
 * one under check. Le then fills a TDadosLivro in a fixed order: nozzles, readings, the time span
 * those readings reach, fuelings over that span, and the last fueling before it. For a long period
 * read in parts, Continuacao reads every reading once, and each LeParte both feeds it to Le and
 * records each nozzle's last fueling with a totalizer in the shared TContinuacao for the next
 * part.
 */
#include "conferencia/LeituraConferencia.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "conferencia/CamposBanco.h"
#include "conferencia/RegistrosForaDoBanco.h"
#include "data/DataSet.h"
#include "screens/ConsultaTurno.h"

namespace {

// `%1` takes a row limit such as "FIRST 10", or nothing; the trailing space lets each caller
// append an "AND" condition or an "ORDER BY" directly.
const QString SelectTurnos = QStringLiteral(
    "SELECT %1 MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO "
    "LEFT JOIN TURNOS ON (MVTURNO.CODTURNO = TURNOS.CODTURNO) "
    "LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) "
    "WHERE MVTURNO.DTMOVIMENTO IS NOT NULL AND MVTURNO.HRABERTURA IS NOT NULL ");

// The open-shift lookup tells the operator when there is none; here that is
// the usual case of a station between shifts, and the list says so.
class TSemDialogos final : public TDialogos {
  public:
    // Every message is answered Nao without being shown, so the lookup's own prompts never reach
    // the operator.
    TResposta Mensagem(TTipoMensagem, const QString&, TBotoes) override { return TResposta::Nao; }
};

// Position of each nozzle by code. On a duplicated code QHash::insert replaces the earlier entry,
// so the last such nozzle in the list receives that code's rows.
QHash<QString, std::size_t> IndicePorBico(const std::vector<TBicoLivro>& bicos) {
    QHash<QString, std::size_t> indice;
    for (std::size_t i = 0; i < bicos.size(); ++i)
        indice.insert(bicos[i].CodBico, i);
    return indice;
}

// The fueling's fields by position, found once per statement: a year holds
// millions of rows.
struct TCamposAbastecimento {
    // Each index is resolved once here, so the per-row reads in AcrescentaAbastecimento go by
    // position instead of by name.
    explicit TCamposAbastecimento(const TDataSet& d)
        : CodBico(d.FieldIndex(QStringLiteral("CODBICO"))),
          Data(d.FieldIndex(QStringLiteral("DATA"))),
          Hora(d.FieldIndex(QStringLiteral("HORA"))),
          Litragem(d.FieldIndex(QStringLiteral("LITRAGEM"))),
          Valor(d.FieldIndex(QStringLiteral("VALOR"))),
          PrecoUnit(d.FieldIndex(QStringLiteral("PRECOUNIT"))),
          EncerranteFinal(d.FieldIndex(QStringLiteral("ENCERRANTEFINAL"))),
          Sequencia(d.FieldIndex(QStringLiteral("SEQUENCIA"))),
          Id(d.FieldIndex(QStringLiteral("ID"))) {}
    int CodBico, Data, Hora, Litragem, Valor, PrecoUnit, EncerranteFinal, Sequencia, Id;
};

void AcrescentaAbastecimento(const TDataSet& d, const TCamposAbastecimento& c, TBicoLivro& bico) {
    TAbastecimentoLivro a;
    // As the concentrator's clock read it, with no time zone: the book only
    // compares clock readings (TLivroEncerrantes::Segundos), and a local time
    // asks the system for its zone, a file lookup, at every row.
    a.Momento = QDateTime(d.AsDate(c.Data), HoraAbastecimento(d.AsString(c.Hora)), Qt::UTC);
    a.Registro = d.AsInteger(c.Id);
    // An order key that is finer than the sequence alone: Sequencia 12 and Id 345 give 120345.
    // LeParte uses it to break ties between fuelings in the same second.
    a.Ordem = qint64(d.AsInteger(c.Sequencia)) * 10000 + a.Registro;
    a.Litros = d.AsFloat(c.Litragem);
    // NULL and 0 alike: no totalizer.
    const double encerrante = d.AsFloat(c.EncerranteFinal);
    if (encerrante > 0 && std::isfinite(encerrante))
        a.Encerrante = encerrante;
    const double unitario = d.AsFloat(c.PrecoUnit);
    const double valor = d.AsFloat(c.Valor);
    // First the stored unit price, then value divided by litres, then the nozzle's current price.
    // With PrecoUnit 0, Valor 50 and 10 litres, the price is 5.
    a.Preco = unitario > 0                ? unitario
              : valor > 0 && a.Litros > 0 ? valor / a.Litros
                                          : bico.PrecoAtual;
    // The charged amount is kept in cents, rounded: 50.0 becomes 5000. A non-finite value leaves
    // Cobrado as default-initialized.
    if (std::isfinite(valor))
        a.Cobrado = std::llround(valor * 100);
    bico.Abastecimentos.push_back(a);
}

// Each fueling of the open dataset onto its nozzle; one of a nozzle the book
// does not list is left out.
void AcrescentaAbastecimentos(TDataSet& d, std::vector<TBicoLivro>& bicos) {
    const QHash<QString, std::size_t> indice = IndicePorBico(bicos);
    const TCamposAbastecimento campos(d);
    for (d.First(); !d.Eof(); d.Next()) {
        // The code is trimmed because LeBicos trims the codes it indexes; a padded code would
        // otherwise never match.
        const auto bico = indice.constFind(Trim(d.AsString(campos.CodBico)));
        if (bico != indice.cend())
            AcrescentaAbastecimento(d, campos, bicos[*bico]);
    }
}

// A reading counts only with a positive final total, a known moment, and a movement of at least
// 0.0005, either between its totals or in its output. Initial 1000, final 1000 and output 0 fail.
bool LeituraValida(const TLeituraLivro& l) {
    return l.Final > 0 && l.Momento.isValid() &&
           (std::abs(l.Final - l.Inicial) >= 5e-4 || std::abs(l.Saida) >= 5e-4);
}

}  // namespace

TLeitorConferencia::TLeitorConferencia(TConexao& conexao, QString diretorioPrograma)
    : m_conexao(conexao), m_diretorio(std::move(diretorioPrograma)) {}

// Without a program directory the default digit count is used, since DigitosEncerrante reads from
// that directory.
double TLeitorConferencia::Capacidade() const {
    return TLivroEncerrantes::Capacidade(m_diretorio.isEmpty() ? TLivroEncerrantes::DigitosPadrao
                                                               : DigitosEncerrante(m_diretorio));
}

// The progress callback is optional; with none set, messages are dropped.
void TLeitorConferencia::Progresso(const QString& texto) const {
    if (m_progresso)
        m_progresso(texto);
}

// Returns nothing when the open-shift lookup fails. Otherwise the shift is built from the row that
// `mvTurno` holds after the lookup.
std::optional<TTurnoConferencia> TLeitorConferencia::TurnoAberto(TDataSet& mvTurno,
                                                                 const QDateTime& agora) {
    TSemDialogos semDialogos;
    if (!BuscaTurnoAberto(mvTurno, DateToStr(agora.date()), TimeToStr(agora.time()), semDialogos))
        return std::nullopt;
    return TurnoDaLinha(mvTurno, true);
}

// The newest QuantidadeTurnos shifts, queried newest first. They are reversed so FechaTurnosSemFim
// gets them oldest first, the same order TurnosDoPeriodo passes it, and then reversed back.
std::vector<TTurnoConferencia> TLeitorConferencia::TurnosRecentes(const QDateTime& agora) {
    TDataSet turnos;
    turnos.SetConnection(&m_conexao);
    turnos.SetSQL(SelectTurnos.arg(QStringLiteral("FIRST %1").arg(QuantidadeTurnos)) +
                  QStringLiteral("ORDER BY MVTURNO.DTMOVIMENTO DESC, MVTURNO.HRABERTURA DESC"));
    turnos.Open();
    std::vector<TTurnoConferencia> lista;
    for (turnos.First(); !turnos.Eof(); turnos.Next()) {
        if (auto t = TurnoDaLinha(turnos, false))
            lista.push_back(std::move(*t));
    }
    std::reverse(lista.begin(), lista.end());
    FechaTurnosSemFim(lista, agora);
    std::reverse(lista.begin(), lista.end());
    return lista;
}

// Among at most ten rows on or before the shift's day, the latest whose start is strictly earlier
// and whose Controle differs. Equal starts never qualify.
std::optional<TTurnoConferencia> TLeitorConferencia::TurnoAnterior(const TTurnoConferencia& turno) {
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
        auto t = TurnoDaLinha(turnos, false);
        if (t && t->Controle != turno.Controle && t->Inicio < turno.Inicio &&
            (!anterior || anterior->Inicio < t->Inicio))
            anterior = std::move(t);
    }
    // A previous shift left open is taken to end where this one starts.
    if (anterior && !anterior->Fim.isValid())
        anterior->Fim = turno.Inicio;
    return anterior;
}

// The earliest start that is after this shift's start and not after `agora`, among at most ten
// rows from the shift's day on. Returns empty when there is none, and callers then fall back to
// `agora`.
std::optional<QDateTime> TLeitorConferencia::InicioDoSeguinte(const TTurnoConferencia& turno,
                                                              const QDateTime& agora) {
    TDataSet turnos;
    turnos.SetConnection(&m_conexao);
    turnos.SetSQL(SelectTurnos.arg(QStringLiteral("FIRST 10")) +
                  QStringLiteral("AND MVTURNO.DTMOVIMENTO >= :PDia "
                                 "ORDER BY MVTURNO.DTMOVIMENTO, MVTURNO.HRABERTURA"));
    turnos.ParamDate(QStringLiteral("PDia"), turno.Inicio.date());
    turnos.Open();
    std::optional<QDateTime> seguinte;
    for (turnos.First(); !turnos.Eof(); turnos.Next()) {
        const auto t = TurnoDaLinha(turnos, false);
        if (t && t->Controle != turno.Controle && t->Inicio > turno.Inicio && t->Inicio <= agora &&
            (!seguinte || t->Inicio < *seguinte))
            seguinte = t->Inicio;
    }
    return seguinte;
}

// Turns one chosen shift into the list Le expects: the previous shift first, when one exists, so
// readings that open the checked shift can be found.
TDadosLivro TLeitorConferencia::LeTurno(const TTurnoConferencia& turno, const QDateTime& agora) {
    Progresso(QStringLiteral("Aguarde, lendo os bicos e as leituras do turno..."));
    std::vector<TTurnoConferencia> turnos;
    if (auto anterior = TurnoAnterior(turno))
        turnos.push_back(std::move(*anterior));
    turnos.push_back(turno);
    // A shift with no end runs until the next one opens, or until `agora` when none has opened
    // yet.
    if (!turnos.back().Fim.isValid())
        turnos.back().Fim = InicioDoSeguinte(turno, agora).value_or(agora);
    // Index of the checked shift: 1 when a previous shift was put in front, 0 otherwise.
    const int primeiro = int(turnos.size()) - 1;
    return Le(std::move(turnos), primeiro);
}

// Le indexes `Turnos.front()`, so an empty period returns at once: nozzles, station name and
// capacity, with no readings or fuelings.
TDadosLivro TLeitorConferencia::LePeriodo(const QDate& de, const QDate& ate,
                                          const QDateTime& agora) {
    int primeiro = 0;
    std::vector<TTurnoConferencia> turnos = TurnosDoPeriodo(de, ate, agora, primeiro);
    if (turnos.empty())
        return {turnos, 0, LeBicos(), LeNomePosto(), Capacidade()};
    return Le(std::move(turnos), primeiro);
}

// Shifts of the inclusive date range, in opening order, with their ends filled in. The shift
// before the range is put in front, and `primeiro` says where the range starts.
std::vector<TTurnoConferencia> TLeitorConferencia::TurnosDoPeriodo(const QDate& de,
                                                                   const QDate& ate,
                                                                   const QDateTime& agora,
                                                                   int& primeiro) {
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
        if (auto t = TurnoDaLinha(mvTurno, false))
            turnos.push_back(std::move(*t));
    }
    // The query orders by date and by the opening text. Sorting by Inicio puts them in true time
    // order, and a stable sort keeps the query's order for equal starts.
    std::stable_sort(
        turnos.begin(), turnos.end(),
        [](const TTurnoConferencia& a, const TTurnoConferencia& b) { return a.Inicio < b.Inicio; });
    primeiro = 0;
    if (turnos.empty())
        return turnos;
    // The last shift's end is filled here from the next shift or `agora`. FechaTurnosSemFim then
    // works on the others.
    if (!turnos.back().Fim.isValid())
        turnos.back().Fim = InicioDoSeguinte(turnos.back(), agora).value_or(agora);
    FechaTurnosSemFim(turnos, agora);
    if (auto anterior = TurnoAnterior(turnos.front())) {
        turnos.insert(turnos.begin(), std::move(*anterior));
        primeiro = 1;
    }
    return turnos;
}

// Reads one part of a long period. Continuacao must have filled `continuacao` first, and the parts
// must be read in order, since each one leaves its state in `continuacao` for the next.
TDadosLivro TLeitorConferencia::LeParte(std::vector<TTurnoConferencia> turnos, int primeiro,
                                        TContinuacao& continuacao, const QDateTime& proximo) {
    TDadosLivro dados = Le(std::move(turnos), primeiro, &continuacao);
    // Cleared after the read, so only the first part looks further back than its own days.
    continuacao.Primeira = false;
    // Where each nozzle stands before the next part: its last fueling with a
    // totalizer by the clock, from this part or from before it.
    const qint64 limite = TLivroEncerrantes::Segundos(proximo);
    // For each nozzle: the latest fueling with a totalizer strictly before `proximo`, by second
    // and then by Ordem. The search starts from the one kept after the previous part, so a nozzle
    // idle in this part keeps its earlier point.
    for (const TBicoLivro& b : dados.Bicos) {
        continuacao.Conhecidos.insert(b.CodBico);
        const TAbastecimentoLivro* ultimo = nullptr;
        auto anterior = continuacao.Ultimos.constFind(b.CodBico);
        if (anterior != continuacao.Ultimos.cend())
            ultimo = &*anterior;
        for (const TAbastecimentoLivro& a : b.Abastecimentos) {
            const qint64 s = TLivroEncerrantes::Segundos(a.Momento);
            if (a.Encerrante && s < limite &&
                (!ultimo || s > TLivroEncerrantes::Segundos(ultimo->Momento) ||
                 (s == TLivroEncerrantes::Segundos(ultimo->Momento) && a.Ordem > ultimo->Ordem)))
                ultimo = &a;
        }
        // The copy is made before the insert, because `ultimo` may point into `Ultimos` itself and
        // the insert replaces that entry.
        if (ultimo)
            continuacao.Ultimos.insert(b.CodBico, TAbastecimentoLivro(*ultimo));
    }
    return dados;
}

// Fills a TDadosLivro from `turnos`, which must not be empty, with `primeiro` a valid index into
// it. Without a continuation, readings come from the database; with one, they come from the
// continuation, already read.
TDadosLivro TLeitorConferencia::Le(std::vector<TTurnoConferencia> turnos, int primeiro,
                                   TContinuacao* continuacao) {
    TDadosLivro dados;
    dados.Turnos = std::move(turnos);
    dados.Primeiro = primeiro;
    dados.Bicos = LeBicos();
    dados.NomePosto = LeNomePosto();
    dados.Capacidade = Capacidade();
    // A changeover's reading may come up to the window after it, filed under
    // any shift.
    const qint64 janela = TLivroEncerrantes::JanelaLeituraSegundos;
    if (continuacao)
        PoeLeituras(dados, *continuacao);
    else
        LeLeituras(dados, dados.Turnos.front().Inicio.addSecs(-janela),
                   dados.Turnos.back().Fim.addSecs(janela));

    // From the earliest reading that opens the first shift to the latest
    // that closes the last, with room for fuelings the totalizers move
    // across a reading.
    QDateTime de = dados.Turnos[std::size_t(primeiro)].Inicio.addSecs(-janela);
    QDateTime ate = dados.Turnos.back().Fim.addSecs(janela);
    for (const TBicoLivro& b : dados.Bicos) {
        for (const TLeituraLivro& l : b.Leituras) {
            if (!l.Momento.isValid())
                continue;
            // Readings filed under a shift before the checked one can pull the start earlier. All
            // others, including those under no shift (Turno -1), can only push the end later.
            if (l.Turno >= 0 && l.Turno < primeiro)
                de = std::min(de, l.Momento);
            else
                ate = std::max(ate, l.Momento);
        }
    }
    de = de.addSecs(-TLivroEncerrantes::MargemSegundos);
    ate = ate.addSecs(TLivroEncerrantes::MargemSegundos);
    Progresso(QStringLiteral("Aguarde, lendo os abastecimentos do período..."));
    // A part after the first starts the day before its first shift; what
    // lies before that comes from the part before.
    const bool continua = continuacao && !continuacao->Primeira;
    // The first part, or a plain read, looks DiasAntes days further back for the fuelings that
    // precede the first reading. A later part does not, because the previous part's last fueling
    // is added below.
    const int diasAntes = continua ? 0 : DiasAntes;
    LeAbastecimentos(dados, QDateTime(de.date().addDays(-diasAntes), QTime(0, 0)), ate);
    if (continua) {
        for (TBicoLivro& b : dados.Bicos) {
            const auto ultimo = continuacao->Ultimos.constFind(b.CodBico);
            if (ultimo == continuacao->Ultimos.cend())
                continue;
            // Read again when the part's days hold it.
            const bool lido = std::any_of(b.Abastecimentos.begin(), b.Abastecimentos.end(),
                                          [&](const TAbastecimentoLivro& a) {
                                              // The same fueling is matched by Id, moment and
                                              // totalizer together; a match means it was read
                                              // again and is not added twice.
                                              return a.Registro == ultimo->Registro &&
                                                     a.Momento == ultimo->Momento &&
                                                     a.Encerrante == ultimo->Encerrante;
                                          });
            if (!lido)
                b.Abastecimentos.push_back(*ultimo);
        }
    }
    // In a later part, nozzles the earlier parts already covered are skipped. A first part or a
    // plain read passes an empty set, so every nozzle is considered.
    LeUltimosAntes(dados, de.date().addDays(-diasAntes),
                   continua ? continuacao->Conhecidos : QSet<QString>());

    Progresso(QStringLiteral("Aguarde, lendo os abastecimentos pendentes e os retidos..."));
    // Records outside the database are attached by concentrator code, and a record can go to
    // several nozzles that share a concentrator. Without a program directory there are none.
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

// Reads the readings of every nozzle once, over the whole list of shifts, which must not be empty.
// Their Turno indexes point into that full list, and PoeLeituras shifts them by Deslocamento for
// each part.
TContinuacao TLeitorConferencia::Continuacao(const std::vector<TTurnoConferencia>& turnos) {
    Progresso(QStringLiteral("Aguarde, lendo as leituras do período..."));
    TDadosLivro dados;
    dados.Turnos = turnos;
    dados.Bicos = LeBicos();
    const qint64 janela = TLivroEncerrantes::JanelaLeituraSegundos;
    LeLeituras(dados, turnos.front().Inicio.addSecs(-janela), turnos.back().Fim.addSecs(janela));
    TContinuacao c;
    for (TBicoLivro& b : dados.Bicos)
        c.Leituras.emplace(b.CodBico, std::move(b.Leituras));
    return c;
}

// Keeps only one part's readings from the continuation. The de/ate bounds here use the same
// reading window as LeLeituras does for a plain read.
void TLeitorConferencia::PoeLeituras(TDadosLivro& dados, const TContinuacao& c) const {
    // As the part's own reading would have found them: those filed under its
    // shifts, and the others read in its hours, as of no shift of its own.
    const qint64 janela = TLivroEncerrantes::JanelaLeituraSegundos;
    const qint64 de = TLivroEncerrantes::Segundos(dados.Turnos.front().Inicio) - janela;
    const qint64 ate = TLivroEncerrantes::Segundos(dados.Turnos.back().Fim) + janela;
    const int quantos = int(dados.Turnos.size());
    for (TBicoLivro& b : dados.Bicos) {
        const auto leituras = c.Leituras.constFind(b.CodBico);
        if (leituras == c.Leituras.cend())
            continue;
        // And the last reading before them, the chain's point there as the
        // last fueling before is.
        const TLeituraLivro* anterior = nullptr;
        for (const TLeituraLivro& l : *leituras) {
            // Maps the index from the whole period to the part. With Deslocamento 30, a reading of
            // shift 32 becomes shift 2 of the part; results outside the part's range are treated
            // as under no shift.
            const int turno = l.Turno < 0 ? -1 : l.Turno - c.Deslocamento;
            if (turno >= 0 && turno < quantos) {
                b.Leituras.push_back(l);
                b.Leituras.back().Turno = turno;
                continue;
            }
            // A reading with no moment counts as before the part. LeituraValida then rejects it,
            // so it is dropped.
            const qint64 s = l.Momento.isValid() ? TLivroEncerrantes::Segundos(l.Momento) : de - 1;
            if (s >= de && s <= ate) {
                b.Leituras.push_back(l);
                b.Leituras.back().Turno = -1;
            } else if (s < de && LeituraValida(l) && (!anterior || l.Momento > anterior->Momento)) {
                anterior = &l;
            }
        }
        if (anterior) {
            b.Leituras.push_back(*anterior);
            b.Leituras.back().Turno = -1;
        }
    }
}

// Only nozzles with a concentrator code, ordered by code. Every text is trimmed, and that is why
// the later lookups trim before matching.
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
        // With no product description, the product code stands in as the name.
        if (b.Produto.isEmpty())
            b.Produto = Trim(bombas.AsString(QStringLiteral("CodProd")));
        b.PrecoAtual = bombas.AsFloat(QStringLiteral("PrecoVenda"));
        bicos.push_back(std::move(b));
    }
    return bicos;
}

// Uses the first row of ParaPosto. Returns empty when the table has no row or no NomePosto column.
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

// Fills each nozzle's Leituras with the readings filed under the listed shifts, and with the
// readings dated between `de` and `ate` that are filed under no listed shift.
void TLeitorConferencia::LeLeituras(TDadosLivro& dados, const QDateTime& de, const QDateTime& ate) {
    QHash<QString, int> turnoPorControle;
    for (std::size_t k = 0; k < dados.Turnos.size(); ++k)
        turnoPorControle.insert(dados.Turnos[k].Controle, int(k));
    const QHash<QString, std::size_t> bicos = IndicePorBico(dados.Bicos);
    const QString select = QStringLiteral(
        "Select CodTurno, CodBico, EncerranteIni, EncerranteFim, Saida, DataLeitura, "
        "HoraLeitura From MvEncerrantes Where CodEmpresa = :PCodEmpresa And ");
    // `porData` marks rows found by date. Such a row whose CodTurno is a listed shift is skipped,
    // since the shift query already brought it. Rows of unknown nozzles are skipped too.
    const auto guarda = [&](const TDataSet& leituras, bool porData) {
        const QString controle = Trim(leituras.AsString(QStringLiteral("CodTurno")));
        const auto bico = bicos.constFind(Trim(leituras.AsString(QStringLiteral("CodBico"))));
        const auto turno = turnoPorControle.constFind(controle);
        // Read already with its shift.
        if (bico == bicos.cend() || (porData && turno != turnoPorControle.cend()))
            return;
        TLeituraLivro l;
        l.Inicial = leituras.AsFloat(QStringLiteral("EncerranteIni"));
        l.Final = leituras.AsFloat(QStringLiteral("EncerranteFim"));
        l.Saida = leituras.AsFloat(QStringLiteral("Saida"));
        // A Controle that is not among the listed shifts gives Turno -1.
        l.Turno = turno == turnoPorControle.cend() ? -1 : *turno;
        l.Controle = controle;
        // With no date and no known shift, the moment stays invalid and the reading is never used
        // by time.
        if (leituras.IsNull(QStringLiteral("DataLeitura"))) {
            // No date: taken as the end of the shift it was filed under.
            if (l.Turno >= 0)
                l.Momento = dados.Turnos[std::size_t(l.Turno)].Fim;
        } else {
            l.Momento = leituras.AsDateTime(QStringLiteral("DataLeitura"));
            const QString hora = Trim(leituras.AsString(QStringLiteral("HoraLeitura")));
            const QTime lida = HoraEscrita(hora);
            // When the hour text is unreadable but the date column carries a time other than
            // midnight, that time is kept.
            if (lida.isValid()) {
                l.Momento.setTime(lida);
            } else if (!hora.isEmpty() && l.Momento.time() == QTime(0, 0)) {
                // Neither column says when: named, and not used.
                l.Momento = QDateTime();
                l.HoraIlegivel = hora;
            }
        }
        dados.Bicos[*bico].Leituras.push_back(l);
    };
    // The totalizer screen files every reading under company "00", with the
    // shift's Controle; a few shifts a statement keeps its text short.
    constexpr std::size_t PorVez = 100;
    // Many shifts (a long period): one pass over the table takes their
    // Controles as a range, picked here, and the others of the hours; each
    // list of a hundred would cost a pass of its own.
    QString menor;
    QString maior;
    bool ascii = true;
    for (const TTurnoConferencia& t : dados.Turnos) {
        for (const QChar c : t.Controle)
            ascii = ascii && c.unicode() > 32 && c.unicode() < 127;
        // The smallest and largest Controle by QString ordering become the ends of the single
        // pass's range.
        if (menor.isEmpty() || t.Controle < menor)
            menor = t.Controle;
        if (maior.isEmpty() || t.Controle > maior)
            maior = t.Controle;
    }
    // A single pass is used only above a hundred shifts, and only when every Controle is printable
    // ASCII (codes 33 to 126). Otherwise the batches below are used. Its rows are filtered again
    // exactly, because the range and the dates can return others.
    if (dados.Turnos.size() > PorVez && ascii) {
        TDataSet todas;
        todas.SetConnection(&m_conexao);
        todas.SetSQL(select + QStringLiteral("(CodTurno Between :PMenor And :PMaior "
                                             "Or DataLeitura Between :PDe And :PAte)"));
        todas.ParamText(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
        todas.ParamText(QStringLiteral("PMenor"), menor);
        todas.ParamText(QStringLiteral("PMaior"), maior);
        todas.ParamDateTime(QStringLiteral("PDe"), de);
        todas.ParamDateTime(QStringLiteral("PAte"), ate);
        todas.Open();
        for (todas.First(); !todas.Eof(); todas.Next()) {
            // In the single pass, rows of listed shifts are kept. Other rows are kept only when
            // their date falls in the window, as the separate date query would do.
            if (turnoPorControle.contains(Trim(todas.AsString(QStringLiteral("CodTurno"))))) {
                guarda(todas, false);
            } else if (!todas.IsNull(QStringLiteral("DataLeitura"))) {
                const QDateTime quando = todas.AsDateTime(QStringLiteral("DataLeitura"));
                if (quando >= de && quando <= ate)
                    guarda(todas, true);
            }
        }
        return;
    }
    // Batches of at most a hundred parameters, renumbered :PT0 upward in each batch. With 250
    // non-ASCII Controles this gives three statements, of 100, 100 and 50.
    for (std::size_t inicio = 0; inicio < dados.Turnos.size(); inicio += PorVez) {
        const std::size_t fim = std::min(dados.Turnos.size(), inicio + PorVez);
        QStringList parametros;
        for (std::size_t k = inicio; k < fim; ++k)
            parametros << QStringLiteral(":PT%1").arg(k - inicio);
        TDataSet leituras;
        leituras.SetConnection(&m_conexao);
        leituras.SetSQL(select + QStringLiteral("CodTurno In (") +
                        parametros.join(QStringLiteral(", ")) + QLatin1Char(')'));
        leituras.ParamText(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
        for (std::size_t k = inicio; k < fim; ++k)
            leituras.ParamText(QStringLiteral("PT%1").arg(k - inicio), dados.Turnos[k].Controle);
        leituras.Open();
        for (leituras.First(); !leituras.Eof(); leituras.Next())
            guarda(leituras, false);
    }
    TDataSet outras;
    outras.SetConnection(&m_conexao);
    outras.SetSQL(select + QStringLiteral("DataLeitura Between :PDe And :PAte"));
    outras.ParamText(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
    outras.ParamDateTime(QStringLiteral("PDe"), de);
    outras.ParamDateTime(QStringLiteral("PAte"), ate);
    outras.Open();
    for (outras.First(); !outras.Eof(); outras.Next())
        guarda(outras, true);
}

// Every row of `de`'s day is read, whatever `de`'s time. On `ate`'s day, rows pass only up to its
// time: with `ate` at 14:30:00, a row at "14:30:00" passes and one at "14:31:00" does not.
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
    AcrescentaAbastecimentos(abastecimentos, dados.Bicos);
}

// Each nozzle with neither a valid reading at or before the checked shift's start nor a fueling
// with a totalizer before it gets every fueling of its latest day before `antesDe` that has a
// positive totalizer.
void TLeitorConferencia::LeUltimosAntes(TDadosLivro& dados, const QDate& antesDe,
                                        const QSet<QString>& conhecidos) {
    const std::size_t primeiro = std::size_t(dados.Primeiro);
    const QDateTime inicio = dados.Turnos[primeiro].Inicio;
    QStringList faltam;
    for (const TBicoLivro& b : dados.Bicos) {
        // Its past came with the part before.
        if (conhecidos.contains(b.CodBico))
            continue;
        // A reading before the shift opens it; nothing else is needed.
        if (std::any_of(b.Leituras.begin(), b.Leituras.end(), [&](const TLeituraLivro& l) {
                return LeituraValida(l) && l.Momento <= inicio;
            }))
            continue;
        const bool tem = std::any_of(
            b.Abastecimentos.begin(), b.Abastecimentos.end(), [&](const TAbastecimentoLivro& a) {
                return a.Encerrante &&
                       TLivroEncerrantes::Segundos(a.Momento) < TLivroEncerrantes::Segundos(inicio);
            });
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
    // One conditional Max per nozzle in a single aggregate row. For "03" and "07", the columns are
    // U0 and U1.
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
        // A null column means that nozzle has no such day, and it gets no clause. If only U0 is
        // set, the statement is just "(CodBico = :PBico0 And Data = :PDia0)".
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
    // Parameters are bound only for the columns that produced a clause, so the names match. This
    // is reached only when `dias` is not empty, so the aggregate row exists.
    for (qsizetype i = 0; i < faltam.size(); ++i) {
        const QString coluna = QStringLiteral("U%1").arg(i);
        if (ultimos.IsNull(coluna))
            continue;
        doDia.ParamText(QStringLiteral("PBico%1").arg(i), faltam[i]);
        doDia.ParamDate(QStringLiteral("PDia%1").arg(i), ultimos.AsDate(coluna));
    }
    doDia.Open();
    // The whole day is added, so the book sees that day's last fueling among the others.
    AcrescentaAbastecimentos(doDia, dados.Bicos);
}
