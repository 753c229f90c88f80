/*
 * Checks one shift, nozzle by nozzle, by comparing the litres the totalizer moved with the litres
 * of the fuelings recorded in MvAbast. When the two disagree beyond a tolerance, it looks for
 * causes in records still in the program's journal or in the retained file. A caller picks a shift
 * with TurnoAberto or TurnosRecentes and then runs Confere. Confere reads the nozzles, the station
 * name, the shift's readings and the fuelings, widens the search for a starting totalizer where
 * needed, loads the out-of-database records and calls Calcula. DefineLeituras can later add
 * concentrator readings and recalculate. Total, Divergentes, Campos and Csv present m_linhas,
 * which each Calcula rewrites.
 */
#include "screens/ConferenciaTurno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Dialogos.h"
#include "base/Erro.h"
#include "base/RegistroLog.h"
#include "base/Relogio.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "capture/ContinuidadeAbastecimentos.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/ProcessaAbastecimento.h"
#include "capture/RegistrosRetidos.h"
#include "capture/registros/Abastecimento.h"
#include "data/DataSet.h"
#include "screens/ConsultaTurno.h"

namespace {

// Format patterns for FormatFloat: three decimals for litres, two for money.
const QString Litros = QStringLiteral("0.000");
const QString Dinheiro = QStringLiteral("0.00");

// Rounded as shown, and never "-0,000".
double Arredondado(double valor, int decimais) {
    const double r = Arredonda(valor, decimais);
    return r == 0 ? 0 : r;
}

QString FormataLitros(double valor) {
    return FormatFloat(Litros, Arredondado(valor, 3));
}

// The open-shift lookup tells the operator when there is none; here that is
// the usual case of a station between shifts, and the list says so.
class TSemDialogos final : public TDialogos {
  public:
    // Answers No to every message and shows nothing, so a lookup that finds no shift stays silent.
    TResposta Mensagem(TTipoMensagem, const QString&, TBotoes) override { return TResposta::Nao; }
};

// Gives no shift for a row without a movement date or an opening time. The start joins
// DtMovimento's date with HrAbertura's time.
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
        // A closing time that cannot be parsed falls back to the planned end, or to now.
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

template <typename TRegistro>
std::optional<TRegistroForaDoBanco> Decodifica(const QByteArray& bytes, bool retido) {
    if (bytes.size() != qsizetype(TRegistro::Tamanho))
        return std::nullopt;
    TRegistro r;
    std::memcpy(r.Bytes, bytes.constData(), sizeof r.Bytes);
    if (!std::isfinite(r.TotalLitros()) || !std::isfinite(r.Encerrante()))
        return std::nullopt;
    TRegistroForaDoBanco f;
    try {
        const std::string hexa = r.CodBico();
        // The raw code bytes are read as code page 1252 before conversion to a concentrator code.
        f.CodConcentrador =
            CodigoConcentradorDe(De1252(hexa.data(), static_cast<qsizetype>(hexa.size())));
    } catch (const EErro&) {
        return std::nullopt;
    }
    f.Litros = r.TotalLitros();
    f.Encerrante = r.Encerrante();
    f.Retido = retido;
    return f;
}

std::optional<TRegistroForaDoBanco> Decodifica(const QByteArray& bytes, bool fid, bool retido) {
    // The entry's form chooses the record layout.
    return fid ? Decodifica<TAbastecimentoFid>(bytes, retido)
               : Decodifica<TAbastecimento>(bytes, retido);
}

// For example, Quantos(1, ...) gives "1 " plus the singular, and Quantos(2, ...) gives "2 " plus
// the plural.
QString Quantos(int n, const QString& singular, const QString& plural) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

// Quotes a field only when it holds a separator, a quote or a line break, and doubles any inner
// quotes: a"b;c becomes "a""b;c".
QString CampoCsv(const QString& texto) {
    if (!texto.contains(QLatin1Char(';')) && !texto.contains(QLatin1Char('"')) &&
        !texto.contains(QLatin1Char('\r')) && !texto.contains(QLatin1Char('\n')))
        return texto;
    QString t = texto;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray LinhaCsv(const QStringList& campos) {
    QStringList c;
    for (const QString& campo : campos)
        c.append(CampoCsv(campo));
    // Encoded in code page 1252, with a CRLF ending after each line.
    return Para1252(c.join(QLatin1Char(';'))) + "\r\n";
}

}  // namespace

QString TTurnoConferencia::Texto() const {
    // The Controle, then Descricao and Vendedor where not empty, then the start and the end.
    QString nome = Controle;
    for (const QString& parte : {Descricao, Vendedor}) {
        if (!parte.isEmpty())
            nome += QLatin1Char(' ') + parte;
    }
    return nome + QStringLiteral(": ") + DateToStr(Inicio.date()) + QLatin1Char(' ') +
           TimeToStr(Inicio.time()) + QStringLiteral(" a ") + DateToStr(Fim.date()) +
           QLatin1Char(' ') + TimeToStr(Fim.time());
}

// Pending journal entries come first, marked not retained, then retained records without a defect,
// marked retained.
std::vector<TRegistroForaDoBanco> LeRegistrosForaDoBanco(const QString& diretorioPrograma) {
    std::vector<TRegistroForaDoBanco> registros;
    const QDir pasta(diretorioPrograma);
    for (const TDiarioAbastecimentos::Entrada& e :
         TDiarioAbastecimentos::LePendentes(diretorioPrograma)) {
        if (auto r = Decodifica(e.Bytes, e.Forma == TFormaRegistro::Fid, false))
            registros.push_back(std::move(*r));
    }
    for (const TRegistroRetido& retido :
         LeRegistrosRetidos(pasta.filePath(TDiarioAbastecimentos::NomeArquivoRetidos()))) {
        if (!retido.Defeito.isEmpty())
            continue;
        if (auto r = Decodifica(retido.Bytes, retido.Forma == TFormaRegistro::Fid, true))
            registros.push_back(std::move(*r));
    }
    return registros;
}

TConferenciaTurno::TConferenciaTurno(TConexao& conexao, QString diretorioPrograma)
    : m_conexao(conexao), m_diretorio(std::move(diretorioPrograma)) {}

void TConferenciaTurno::Progresso(const QString& texto) const {
    if (m_progresso)
        m_progresso(texto);
}

// Empty when the lookup finds no open shift or when the row lacks a start. The end falls back to
// now.
std::optional<TTurnoConferencia> TConferenciaTurno::TurnoAberto(TDataSet& mvTurno,
                                                                const QDateTime& agora) {
    TSemDialogos semDialogos;
    if (!BuscaTurnoAberto(mvTurno, DateToStr(agora.date()), TimeToStr(agora.time()), semDialogos))
        return std::nullopt;
    return TurnoDaLinha(mvTurno, true, agora);
}

// Newest first, at most QuantidadeTurnos rows. Every shift is listed as not open.
std::vector<TTurnoConferencia> TConferenciaTurno::TurnosRecentes(const QDateTime& agora) {
    TDataSet turnos;
    turnos.SetConnection(&m_conexao);
    turnos.SetSQL(
        QStringLiteral("SELECT FIRST %1 MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO "
                       "LEFT JOIN TURNOS ON (MVTURNO.CODTURNO = TURNOS.CODTURNO) "
                       "LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) "
                       "WHERE MVTURNO.DTMOVIMENTO IS NOT NULL AND MVTURNO.HRABERTURA IS NOT NULL "
                       "ORDER BY MVTURNO.DTMOVIMENTO DESC, MVTURNO.HRABERTURA DESC")
            .arg(QuantidadeTurnos));
    turnos.Open();
    std::vector<TTurnoConferencia> lista;
    for (turnos.First(); !turnos.Eof(); turnos.Next()) {
        if (auto t = TurnoDaLinha(turnos, false, agora))
            lista.push_back(std::move(*t));
    }
    return lista;
}

// m_lidos is cleared so readings from another shift do not carry over. LeAbastecimentos already
// sets the starting totalizer for nozzles with a fueling in the DiasAntes days before the shift,
// so only those with neither that nor a shift reading need the wider search.
void TConferenciaTurno::Confere(const TTurnoConferencia& turno) {
    m_turno = turno;
    m_lidos.clear();
    Progresso(QStringLiteral("Aguarde, lendo os bicos e as leituras do turno..."));
    LeBicos();
    LeNomePosto();
    LeLeiturasDoTurno();
    Progresso(QStringLiteral("Aguarde, lendo os abastecimentos do turno..."));
    LeAbastecimentos();
    QStringList semInicio;
    for (const TLinhaConferencia& l : m_linhas) {
        if (!m_leiturasTurno.contains(l.CodBico) && !m_ultimosAntes.contains(l.CodBico))
            semInicio << l.CodBico;
    }
    if (!semInicio.isEmpty())
        LeUltimosAntesDoTurno(semInicio);
    Progresso(QStringLiteral("Aguarde, lendo os abastecimentos pendentes e os retidos..."));
    LeRegistrosForaDoBanco();
    Calcula();
}

// New readings replace older ones for the same nozzle, and the others are kept. The files are read
// again so the causes match them as they are now.
void TConferenciaTurno::DefineLeituras(const QHash<QString, double>& leiturasPorBico) {
    for (auto it = leiturasPorBico.begin(); it != leiturasPorBico.end(); ++it)
        m_lidos[it.key()] = it.value();
    LeRegistrosForaDoBanco();
    Calcula();
}

// Only nozzles with a concentrator code, ordered by code. These become the report's rows.
void TConferenciaTurno::LeBicos() {
    TDataSet bombas;
    bombas.SetConnection(&m_conexao);
    bombas.SetSQL(
        QStringLiteral("Select CodBico, Descricao, CodConcentrador, PrecoVenda From Bombas "
                       "Where Coalesce(CodConcentrador, '') <> '' Order By CodBico"));
    bombas.Open();
    m_linhas.clear();
    for (bombas.First(); !bombas.Eof(); bombas.Next()) {
        TLinhaConferencia l;
        l.CodBico = Trim(bombas.AsString(QStringLiteral("CodBico")));
        l.Descricao = Trim(bombas.AsString(QStringLiteral("Descricao")));
        l.CodConcentrador = Trim(bombas.AsString(QStringLiteral("CodConcentrador")));
        l.Preco = bombas.AsFloat(QStringLiteral("PrecoVenda"));
        m_linhas.push_back(std::move(l));
    }
}

void TConferenciaTurno::LeNomePosto() {
    // Not every station database names the station in ParaPosto.
    TDataSet paraPosto;
    paraPosto.SetConnection(&m_conexao);
    paraPosto.SetSQL(QStringLiteral("Select * From ParaPosto"));
    paraPosto.Open();
    m_nomePosto.clear();
    // The name stays empty when the table has no row or no such column.
    if (!paraPosto.IsEmpty() && paraPosto.FieldExists(QStringLiteral("NomePosto")))
        m_nomePosto = Trim(paraPosto.AsString(QStringLiteral("NomePosto")));
}

void TConferenciaTurno::LeLeiturasDoTurno() {
    TDataSet leituras;
    leituras.SetConnection(&m_conexao);
    leituras.SetSQL(
        QStringLiteral("Select CodBico, EncerranteIni From MvEncerrantes "
                       "Where CodEmpresa = :PCodEmpresa And CodTurno = :PCodTurno"));
    // The totalizer screen files every reading under company "00".
    leituras.ParamText(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
    leituras.ParamText(QStringLiteral("PCodTurno"), m_turno.Controle);
    leituras.Open();
    m_leiturasTurno.clear();
    for (leituras.First(); !leituras.Eof(); leituras.Next()) {
        // A null reading counts as no reading for that nozzle.
        if (!leituras.IsNull(QStringLiteral("EncerranteIni")))
            m_leiturasTurno[Trim(leituras.AsString(QStringLiteral("CodBico")))] =
                leituras.AsFloat(QStringLiteral("EncerranteIni"));
    }
}

// The window runs from DiasAntes days before the start's day up to the end. The time limit applies
// only on the end's day, and the zero-padded text compares in time order: with an end of 14:30:00,
// a fueling at 14:29:59 that day is kept and one at 15:00:00 is not.
void TConferenciaTurno::LeAbastecimentos() {
    // Data first, so an index on it serves; the time is text "hh:mm:ss",
    // compared as such where the day is the shift's last.
    TDataSet abastecimentos;
    abastecimentos.SetConnection(&m_conexao);
    abastecimentos.SetSQL(QStringLiteral(
        "Select CodBico, Data, Hora, Litragem, EncerranteFinal From MvAbast "
        "Where Data Between :PDataAntes And :PDataFim And (Data < :PDataFim Or Hora <= :PHoraFim) "
        "Order By CodBico, Data, Hora"));
    abastecimentos.ParamDate(QStringLiteral("PDataAntes"),
                             m_turno.Inicio.date().addDays(-DiasAntes));
    abastecimentos.ParamDate(QStringLiteral("PDataFim"), m_turno.Fim.date());
    abastecimentos.ParamText(QStringLiteral("PHoraFim"), TimeToStr(m_turno.Fim.time()));
    abastecimentos.Open();
    m_abastecimentos.clear();
    m_ultimosAntes.clear();
    for (abastecimentos.First(); !abastecimentos.Eof(); abastecimentos.Next())
        Classifica(abastecimentos);
}

// Two queries. The first returns one row with, for each nozzle, the last day before the shift with
// a fueling; nozzles "01" and "03" give columns U0 and U1. The second fetches those days' fuelings
// before the start, so Classifica keeps the last one.
void TConferenciaTurno::LeUltimosAntesDoTurno(const QStringList& bicos) {
    Progresso(QStringLiteral("Aguarde, procurando o último abastecimento antes do turno dos "
                             "bicos ") +
              bicos.join(QStringLiteral(", ")) + QStringLiteral("..."));
    // One column per nozzle: a GROUP BY would sort every row of MvAbast,
    // which costs more than the pass itself where there is no index.
    QStringList colunas;
    for (qsizetype i = 0; i < bicos.size(); ++i)
        colunas << QStringLiteral("Max(Case When CodBico = :PBico%1 Then Data End) As U%1").arg(i);
    const QString antesDoTurno =
        QStringLiteral("(Data < :PDataIni Or (Data = :PDataIni And Hora < :PHoraIni))");
    TDataSet ultimos;
    ultimos.SetConnection(&m_conexao);
    ultimos.SetSQL(QStringLiteral("Select ") + colunas.join(QStringLiteral(", ")) +
                   QStringLiteral(" From MvAbast Where ") + antesDoTurno);
    for (qsizetype i = 0; i < bicos.size(); ++i)
        ultimos.ParamText(QStringLiteral("PBico%1").arg(i), bicos[i]);
    ultimos.ParamDate(QStringLiteral("PDataIni"), m_turno.Inicio.date());
    ultimos.ParamText(QStringLiteral("PHoraIni"), TimeToStr(m_turno.Inicio.time()));
    ultimos.Open();
    QStringList dias;
    for (qsizetype i = 0; i < bicos.size(); ++i) {
        const QString coluna = QStringLiteral("U%1").arg(i);
        // An aggregate with no GROUP BY returns one row, but the emptiness check still guards the
        // null test.
        if (!ultimos.IsEmpty() && !ultimos.IsNull(coluna))
            dias << QStringLiteral("(CodBico = :PBico%1 And Data = :PDia%1)").arg(i);
    }
    // No nozzle had an earlier fueling, so those nozzles keep no starting totalizer.
    if (dias.isEmpty())
        return;
    TDataSet doDia;
    doDia.SetConnection(&m_conexao);
    doDia.SetSQL(QStringLiteral(
                     "Select CodBico, Data, Hora, Litragem, EncerranteFinal From MvAbast Where (") +
                 dias.join(QStringLiteral(" Or ")) + QStringLiteral(") And ") + antesDoTurno +
                 QStringLiteral(" Order By CodBico, Data, Hora"));
    for (qsizetype i = 0; i < bicos.size(); ++i) {
        const QString coluna = QStringLiteral("U%1").arg(i);
        // Only nozzles present in the dias condition get parameters, and each keeps its index i,
        // so PBico%1 and PDia%1 match the text.
        if (ultimos.IsNull(coluna))
            continue;
        doDia.ParamText(QStringLiteral("PBico%1").arg(i), bicos[i]);
        doDia.ParamDate(QStringLiteral("PDia%1").arg(i), ultimos.AsDate(coluna));
    }
    doDia.ParamDate(QStringLiteral("PDataIni"), m_turno.Inicio.date());
    doDia.ParamText(QStringLiteral("PHoraIni"), TimeToStr(m_turno.Inicio.time()));
    doDia.Open();
    for (doDia.First(); !doDia.Eof(); doDia.Next())
        Classifica(doDia);
}

// Rows arrive sorted by nozzle, date and time, so the overwrite leaves the last fueling before the
// start. Rows at or after the start go into the shift's list in time order.
void TConferenciaTurno::Classifica(const TDataSet& abastecimento) {
    const QString bico = Trim(abastecimento.AsString(QStringLiteral("CodBico")));
    const QDate dia = abastecimento.AsDate(QStringLiteral("Data"));
    const QString hora = abastecimento.AsString(QStringLiteral("Hora"));
    const double encerrante = abastecimento.AsFloat(QStringLiteral("EncerranteFinal"));
    const QDate inicio = m_turno.Inicio.date();
    if (dia < inicio || (dia == inicio && hora < TimeToStr(m_turno.Inicio.time()))) {
        // Read in order of time: the last one before the shift stays.
        m_ultimosAntes[bico] = encerrante;
        return;
    }
    m_abastecimentos[bico].push_back(
        {abastecimento.AsFloat(QStringLiteral("Litragem")), encerrante});
}

void TConferenciaTurno::LeRegistrosForaDoBanco() {
    // With no program directory, no causes can come from the journal or the retained file.
    if (m_diretorio.isEmpty()) {
        m_foraDoBanco.clear();
        return;
    }
    m_foraDoBanco = ::LeRegistrosForaDoBanco(m_diretorio);
}

// The starting totalizer is chosen in order: the shift's reading, the last fueling before the
// shift, the first fueling's totalizer minus its litres, or otherwise the reading, then 0. A first
// fueling with totalizer 1000.500 and 20.500 l gives 980.000. The end is the concentrator reading,
// or else the last recorded totalizer.
void TConferenciaTurno::Calcula() {
    for (TLinhaConferencia& l : m_linhas) {
        // Shared empty list for nozzles with no fueling in the shift.
        static const std::vector<TAbastecimentoTurno> nenhum;
        const auto achados = m_abastecimentos.constFind(l.CodBico);
        const std::vector<TAbastecimentoTurno>& abastecimentos =
            achados != m_abastecimentos.cend() ? *achados : nenhum;
        // Cleared first, because a row may have carried a reading from an earlier Calcula.
        l.Lido.reset();
        if (m_lidos.contains(l.CodBico))
            l.Lido = m_lidos.value(l.CodBico);

        if (m_leiturasTurno.contains(l.CodBico)) {
            l.OrigemInicial = TOrigemInicial::Leitura;
            l.EncerranteInicial = m_leiturasTurno.value(l.CodBico);
        } else if (m_ultimosAntes.contains(l.CodBico)) {
            l.OrigemInicial = TOrigemInicial::AntesDoTurno;
            l.EncerranteInicial = m_ultimosAntes.value(l.CodBico);
        } else if (!abastecimentos.empty()) {
            l.OrigemInicial = TOrigemInicial::PrimeiroDoTurno;
            l.EncerranteInicial = abastecimentos.front().Encerrante - abastecimentos.front().Litros;
        } else {
            // Nothing to start from: the reading, if any, stands alone.
            l.OrigemInicial = TOrigemInicial::Nenhuma;
            // The start then equals the end, so the totalizer litres come out 0.
            l.EncerranteInicial = l.Lido.value_or(0);
        }
        l.UltimoGravado =
            abastecimentos.empty() ? l.EncerranteInicial : abastecimentos.back().Encerrante;
        l.EncerranteFinal = l.Lido.value_or(l.UltimoGravado);
        l.LitrosEncerrante = Arredondado(l.EncerranteFinal - l.EncerranteInicial, 3);
        double litros = 0;
        for (const TAbastecimentoTurno& a : abastecimentos)
            litros += a.Litros;
        l.LitrosGravados = Arredondado(litros, 3);
        l.Abastecimentos = int(abastecimentos.size());
        l.Diferenca = Arredondado(l.LitrosEncerrante - l.LitrosGravados, 3);
        l.DiferencaValor = Arredondado(l.Diferenca * l.Preco, 2);
        // The concentrator rounds litres and totalizer on their own, so
        // every fueling may leave its share.
        const double tolerancia =
            TContinuidadeAbastecimentos::ToleranciaLitros * std::max(1, l.Abastecimentos);
        l.Divergente = std::abs(l.Diferenca) > tolerancia + 1e-9;
        l.Causas.clear();
        if (l.Divergente)
            Concilia(l, abastecimentos);
    }
}

// Walks the chain of totalizers. A rise between one fueling's end and the next one's start, minus
// what out-of-database records account for, counts as litres with no fueling. A fall counts as a
// recoil, and the rise from the last fueling to the reading counts as still in the concentrator.
// From 1000, a fueling ending at 1030 with 20 l starts at 1010; a pending record ending at 1010
// with 10 l explains that jump.
void TConferenciaTurno::Concilia(TLinhaConferencia& l,
                                 const std::vector<TAbastecimentoTurno>& abastecimentos) const {
    const double passo = TContinuidadeAbastecimentos::ToleranciaLitros;
    std::vector<const TRegistroForaDoBanco*> registros;
    for (const TRegistroForaDoBanco& r : m_foraDoBanco) {
        if (r.CodConcentrador == l.CodConcentrador)
            registros.push_back(&r);
    }
    // What records not in the database account for between two totalizers.
    const auto explicado = [&](double de, double ate) {
        double litros = 0;
        for (const TRegistroForaDoBanco* r : registros) {
            // A record belongs to the interval when its totalizer lies above the lower end and at
            // or below the upper end, each end shifted by one step.
            if (r->Encerrante > de + passo && r->Encerrante <= ate + passo)
                litros += r->Litros;
        }
        return litros;
    };

    double semAbastecimento = 0;
    double recuo = 0;
    double noConcentrador = 0;
    double anterior = l.EncerranteInicial;
    for (const TAbastecimentoTurno& a : abastecimentos) {
        const double inicio = a.Encerrante - a.Litros;
        const double salto = inicio - anterior;
        const double resto = salto - explicado(anterior, inicio);
        if (resto > passo)
            semAbastecimento += resto;
        else if (salto < -passo)
            recuo -= salto;
        anterior = a.Encerrante;
    }
    if (l.Lido) {
        const double salto = *l.Lido - anterior;
        const double resto = salto - explicado(anterior, *l.Lido);
        if (resto > passo)
            noConcentrador = resto;
        else if (salto < -passo)
            recuo -= salto;
    }

    int pendentes = 0;
    int retidos = 0;
    double litrosPendentes = 0;
    double litrosRetidos = 0;
    // Records with a totalizer inside the shift's range are counted and summed by kind, apart from
    // the gap analysis.
    for (const TRegistroForaDoBanco* r : registros) {
        if (r->Encerrante <= l.EncerranteInicial + passo ||
            r->Encerrante > l.EncerranteFinal + passo)
            continue;
        (r->Retido ? retidos : pendentes) += 1;
        (r->Retido ? litrosRetidos : litrosPendentes) += r->Litros;
    }

    const QString emLitros = QStringLiteral(" (%1 l)");
    if (pendentes > 0)
        l.Causas.append(Quantos(pendentes,
                                QStringLiteral("abastecimento ainda no diário do programa"),
                                QStringLiteral("abastecimentos ainda no diário do programa")) +
                        emLitros.arg(FormataLitros(litrosPendentes)));
    if (retidos > 0)
        l.Causas.append(Quantos(retidos, QStringLiteral("registro retido em AbastecimentosRetidos"),
                                QStringLiteral("registros retidos em AbastecimentosRetidos")) +
                        emLitros.arg(FormataLitros(litrosRetidos)));
    if (noConcentrador > 0)
        l.Causas.append(QStringLiteral("abastecimentos ainda no concentrador") +
                        emLitros.arg(FormataLitros(noConcentrador)));
    if (semAbastecimento > 0)
        l.Causas.append(FormataLitros(semAbastecimento) +
                        QStringLiteral(" l sem nenhum abastecimento (salto do encerrante)"));
    if (recuo > 0)
        l.Causas.append(QStringLiteral("o encerrante recuou ") + FormataLitros(recuo) +
                        QStringLiteral(" l"));
    // A divergence always carries at least one cause.
    if (l.Causas.isEmpty())
        l.Causas.append(QStringLiteral("causa não identificada"));
}

// Sums the already rounded row values, then rounds the sums again. The total is divergent if any
// row is. The totalizers themselves stay at zero.
TLinhaConferencia TConferenciaTurno::Total() const {
    TLinhaConferencia t;
    t.CodBico = QStringLiteral("Total");
    for (const TLinhaConferencia& l : m_linhas) {
        t.LitrosEncerrante += l.LitrosEncerrante;
        t.LitrosGravados += l.LitrosGravados;
        t.Diferenca += l.Diferenca;
        t.DiferencaValor += l.DiferencaValor;
        t.Abastecimentos += l.Abastecimentos;
        t.Divergente = t.Divergente || l.Divergente;
    }
    t.LitrosEncerrante = Arredondado(t.LitrosEncerrante, 3);
    t.LitrosGravados = Arredondado(t.LitrosGravados, 3);
    t.Diferenca = Arredondado(t.Diferenca, 3);
    t.DiferencaValor = Arredondado(t.DiferencaValor, 2);
    return t;
}

int TConferenciaTurno::Divergentes() const {
    return int(std::count_if(m_linhas.begin(), m_linhas.end(),
                             [](const TLinhaConferencia& l) { return l.Divergente; }));
}

// Same order as Campos, column for column.
QStringList TConferenciaTurno::Cabecalhos() {
    return {QStringLiteral("Bico"),
            QStringLiteral("Descrição"),
            QStringLiteral("Encerrante inicial"),
            QStringLiteral("Encerrante final"),
            QStringLiteral("Litros pelo encerrante"),
            QStringLiteral("Litros gravados"),
            QStringLiteral("Diferença (l)"),
            QStringLiteral("Diferença (R$)"),
            QStringLiteral("Abastecimentos"),
            QStringLiteral("Causa provável")};
}

QStringList TConferenciaTurno::Campos(const TLinhaConferencia& l) {
    return {l.CodBico,
            l.Descricao,
            FormataLitros(l.EncerranteInicial),
            FormataLitros(l.EncerranteFinal),
            FormataLitros(l.LitrosEncerrante),
            FormataLitros(l.LitrosGravados),
            FormataLitros(l.Diferenca),
            FormatFloat(Dinheiro, Arredondado(l.DiferencaValor, 2)),
            QString::number(l.Abastecimentos),
            l.Causas.join(QStringLiteral("; "))};
}

QString TConferenciaTurno::TextoOrigem(TOrigemInicial origem) {
    switch (origem) {
        case TOrigemInicial::Leitura:
            return QStringLiteral("leitura do turno (Tirar Encerrantes)");
        case TOrigemInicial::AntesDoTurno:
            return QStringLiteral("último abastecimento antes do turno");
        case TOrigemInicial::PrimeiroDoTurno:
            return QStringLiteral("primeiro abastecimento do turno");
        case TOrigemInicial::Nenhuma:
            break;
    }
    // Nenhuma, and any value the switch does not return for, gives this text.
    return QStringLiteral("nenhum abastecimento gravado");
}

// Follows the choice of the end in Calcula: the reading first, then the last recorded fueling.
QString TConferenciaTurno::TextoOrigemFinal(const TLinhaConferencia& linha) {
    if (linha.Lido)
        return QStringLiteral("leitura do concentrador");
    if (linha.Abastecimentos > 0)
        return QStringLiteral("último abastecimento gravado");
    return QStringLiteral("sem abastecimento no turno");
}

// Title and shift lines come first, then a blank line, then the header with three extra columns,
// one line per nozzle, and the total.
QByteArray TConferenciaTurno::Csv(const QDateTime& conferidoEm) const {
    QByteArray csv;
    csv += LinhaCsv({QStringLiteral("Conferência do Turno")});
    csv += LinhaCsv({QStringLiteral("Posto"), m_nomePosto});
    csv += LinhaCsv({QStringLiteral("Turno"), m_turno.Controle, m_turno.Descricao, m_turno.Vendedor,
                     DateToStr(m_turno.Inicio.date()), TimeToStr(m_turno.Inicio.time()),
                     DateToStr(m_turno.Fim.date()), TimeToStr(m_turno.Fim.time())});
    csv += LinhaCsv({QStringLiteral("Conferido em"), DateToStr(conferidoEm.date()),
                     TimeToStr(conferidoEm.time())});
    csv += "\r\n";
    csv += LinhaCsv(Cabecalhos() + QStringList{QStringLiteral("Situação"),
                                               QStringLiteral("Origem do encerrante inicial"),
                                               QStringLiteral("Origem do encerrante final")});
    for (const TLinhaConferencia& l : m_linhas) {
        csv += LinhaCsv(Campos(l) + QStringList{l.Divergente ? QStringLiteral("diferença")
                                                             : QStringLiteral("confere"),
                                                TextoOrigem(l.OrigemInicial), TextoOrigemFinal(l)});
    }
    QStringList total = Campos(Total());
    // The total's totalizer columns are left blank, since Total does not fill them.
    total[2].clear();
    total[3].clear();
    csv += LinhaCsv(total);
    return csv;
}
