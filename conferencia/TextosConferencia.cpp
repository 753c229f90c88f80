/*
 * Turns the book's rows, totals, causes and notes into the Portuguese texts that the grids, the
 * CSV and the PDF show. Exact amounts held as integer thousandths of a litre or cents are printed
 * by inserting the system's decimal separator into their digits. Double amounts are rounded first
 * so a negative zero never shows. The table builders join each row's own columns with Apuracao's
 * shared ones and give every row a style from its situation. They then append the total rows after
 * the data rows. Headers, widths and numeric flags are listed in the order of the TColunaTurno and
 * TColunaLivro enums, fifteen columns each.
 */
#include "conferencia/TextosConferencia.h"

#include <cmath>

#include "base/FormatSettings.h"
#include "base/Utilitarios.h"

namespace {

// Rounding comes first so that tiny negatives become a signed zero, which compares equal to 0 and
// is replaced by +0. With 3 decimals, -0.0004 rounds to -0 and prints as 0,000, not -0,000.
double SemMenosZero(double valor, int decimais) {
    const double r = Arredonda(valor, decimais);
    return r == 0 ? 0 : r;
}

// Singular only for exactly 1; 0 takes the plural ("0 bicos").
QString Quantos(int n, const QString& singular, const QString& plural) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

// "1 bico com diferença, 2 não conferidos"
QString Contagem(const TTotalLivro& t, const QString& singular, const QString& plural) {
    // Empty when there are neither divergent nor unchecked rows.
    QStringList partes;
    if (t.Divergentes > 0)
        partes << Quantos(t.Divergentes, singular + QStringLiteral(" com diferença"),
                          plural + QStringLiteral(" com diferença"));
    if (t.NaoConferidos > 0)
        partes << Quantos(t.NaoConferidos, QStringLiteral("não conferido"),
                          QStringLiteral("não conferidos"));
    return partes.join(QStringLiteral(", "));
}

// Confere, and any value not listed, give the normal style.
TEstiloLinha Estilo(TSituacao situacao) {
    switch (situacao) {
        case TSituacao::Diferenca:
            return TEstiloLinha::Vermelha;
        case TSituacao::NaoConferido:
            return TEstiloLinha::Aviso;
        case TSituacao::Confere:
            break;
    }
    return TEstiloLinha::Normal;
}

QString DataHora(const QDateTime& m) {
    return DateToStr(m.date()) + QLatin1Char(' ') + TimeToStr(m.time());
}

// A reading's moment in a narrow column: day, month, hour and minute.
QString Curto(TOrigem origem, const QDateTime& momento) {
    // Without a valid moment only the short origin name is written.
    const QString texto = TextoOrigemCurto(origem);
    return momento.isValid()
               ? texto + QLatin1Char(' ') + momento.toString(QStringLiteral("dd/MM HH:mm"))
               : texto;
}

QString Origens(const TLinhaConferencia& l) {
    return Curto(l.OrigemAbertura, l.MomentoAbertura) + QStringLiteral(" / ") +
           Curto(l.OrigemFechamento, l.MomentoFechamento);
}

}  // namespace

// Controle, then Descricao and Vendedor when not empty, then the start and end date and time.
QString TTurnoConferencia::Texto() const {
    QString nome = Controle;
    for (const QString& parte : {Descricao, Vendedor}) {
        if (!parte.isEmpty())
            nome += QLatin1Char(' ') + parte;
    }
    return nome + QStringLiteral(": ") + DateToStr(Inicio.date()) + QLatin1Char(' ') +
           TimeToStr(Inicio.time()) + QStringLiteral(" a ") + DateToStr(Fim.date()) +
           QLatin1Char(' ') + TimeToStr(Fim.time());
}

QString FormataLitros(double valor) {
    return FormatFloat(QStringLiteral("0.000"), SemMenosZero(valor, 3));
}

QString FormataReais(double valor) {
    return FormatFloat(QStringLiteral("0.00"), SemMenosZero(valor, 2));
}

namespace {

// An integer count of `1/10^decimais` written with its decimals.
QString Decimal(qint64 valor, int decimais) {
    // The magnitude is taken in unsigned arithmetic, so the most negative qint64 does not
    // overflow. For example, -5 with 3 decimals gives 5, then "0005", then "0,005", then "-0,005".
    const bool negativo = valor < 0;
    const quint64 absoluto = negativo ? quint64(0) - quint64(valor) : quint64(valor);
    // Padding to decimais+1 digits keeps at least one digit before the separator.
    QString digitos = QString::number(absoluto).rightJustified(decimais + 1, QLatin1Char('0'));
    digitos.insert(digitos.size() - decimais, FormatSettings().DecimalSeparator);
    return negativo ? QLatin1Char('-') + digitos : digitos;
}

}  // namespace

QString TextoLitros(TMililitros ml) {
    return Decimal(ml, 3);
}

QString TextoReais(TCentavos centavos) {
    return Decimal(centavos, 2);
}

namespace {

// Each origin's text, and the short one of the grid's narrow column. The
// last one stands for no origin.
struct TNomeOrigem {
    TOrigem Origem;
    const char* Texto;
    const char* Curto;
};
// The order only matters for the fallback: NomeOrigem returns the last entry, Nenhuma, for any
// origin not found.
constexpr TNomeOrigem kNomesOrigem[] = {
    {TOrigem::Leitura, "leitura (Tirar Encerrantes)", "leitura"},
    {TOrigem::LeituraAgora, "leitura do concentrador agora", "concentrador"},
    {TOrigem::UltimoAntes, "último abastecimento antes do turno", "últ. antes"},
    {TOrigem::Proposto, "inicial proposto na linha do turno em MvEncerrantes", "proposto"},
    {TOrigem::PrimeiroAbastecimento, "início do primeiro abastecimento do turno (abertura fraca)",
     "1º abast. (fraca)"},
    {TOrigem::UltimoGravado, "último abastecimento gravado", "últ. gravado"},
    {TOrigem::Nenhuma, "sem abastecimento", "-"},
};

// A linear search; an origin missing from the table gets the last entry's texts instead of
// failing.
const TNomeOrigem& NomeOrigem(TOrigem origem) {
    for (const TNomeOrigem& n : kNomesOrigem) {
        if (n.Origem == origem)
            return n;
    }
    return kNomesOrigem[std::size(kNomesOrigem) - 1];
}

}  // namespace

QString TextoOrigem(TOrigem origem) {
    return QString::fromUtf8(NomeOrigem(origem).Texto);
}

QString MomentoLeitura(const QDateTime& momento) {
    return momento.isValid() ? DataHora(momento) : QString();
}

// With no valid moment, only the origin's full name is written.
QString OrigemCompleta(TOrigem origem, const QDateTime& momento) {
    return momento.isValid() ? TextoOrigem(origem) + QStringLiteral(" de ") + DataHora(momento)
                             : TextoOrigem(origem);
}

QString TextoOrigemCurto(TOrigem origem) {
    return QString::fromUtf8(NomeOrigem(origem).Curto);
}

// The litres are formatted once, through FormataLitros, and used by every case that mentions them.
QString TextoCausa(const TCausa& c) {
    const QString litros = FormataLitros(c.Litros);
    switch (c.Tipo) {
        case TTipoCausa::Diario:
            return Quantos(c.Quantos, QStringLiteral("abastecimento ainda no diário do programa"),
                           QStringLiteral("abastecimentos ainda no diário do programa")) +
                   QStringLiteral(" (%1 l)").arg(litros);
        case TTipoCausa::Retido:
            return Quantos(c.Quantos, QStringLiteral("registro retido em AbastecimentosRetidos"),
                           QStringLiteral("registros retidos em AbastecimentosRetidos")) +
                   QStringLiteral(" (%1 l)").arg(litros);
        case TTipoCausa::Concentrador:
            return QStringLiteral("abastecimentos ainda no concentrador (%1 l)").arg(litros);
        case TTipoCausa::SemAbastecimento:
            return litros + QStringLiteral(" l sem nenhum abastecimento (salto do encerrante)");
        case TTipoCausa::Recuo:
            return QStringLiteral("o encerrante recuou %1 l (antes e depois conferidos à parte)")
                .arg(litros);
        // The other time shows only the hour when it falls on the same date as Momento; otherwise
        // it shows the full date and time.
        case TTipoCausa::Repetido: {
            const QString outro =
                c.Outro.date() == c.Momento.date() ? TimeToStr(c.Outro.time()) : DataHora(c.Outro);
            const QString vezes = QStringLiteral("%1 l gravados de novo (%2 e %3)")
                                      .arg(litros, DataHora(c.Momento), outro);
            if (c.Quantos == 1)
                return QStringLiteral("registro %1 repetido: ").arg(c.Registro) + vezes;
            // chopped(1) drops the closing parenthesis of vezes so ", o primeiro)" can close it:
            // "3 registros repetidos: 2,000 l gravados de novo (X e Y, o primeiro)".
            return QStringLiteral("%1 registros repetidos: ").arg(c.Quantos) + vezes.chopped(1) +
                   QStringLiteral(", o primeiro)");
        }
        case TTipoCausa::NaoIdentificada:
            break;
    }
    // NaoIdentificada, and any type not listed, fall through to this text.
    return QStringLiteral("causa não identificada (%1 l)").arg(litros);
}

// The row is used only for Volta, whose litres come from the row's Voltas instead of the notice's
// own Litros.
QString TextoAviso(const TAviso& a, const TLinhaConferencia& l) {
    const QString litros = FormataLitros(a.Litros);
    switch (a.Tipo) {
        case TTipoAviso::SemLeitura:
            return QStringLiteral("nenhuma leitura fecha o turno");
        case TTipoAviso::LeituraDesconsiderada:
            return QStringLiteral(
                "linha do turno sem leitura (final igual ao inicial) desconsiderada");
        case TTipoAviso::HoraIlegivel:
            // An empty Texto means the reading had no date at all; otherwise the unreadable hour
            // is quoted.
            return a.Texto.isEmpty()
                       ? QStringLiteral("leitura sem data: não usada")
                       : QStringLiteral("hora da leitura ilegível (%1): leitura não usada")
                             .arg(a.Texto);
        case TTipoAviso::AberturaFraca:
            return QStringLiteral(
                "abertura fraca: um abastecimento perdido antes do primeiro não "
                "aparece");
        case TTipoAviso::SemPontos:
            return QStringLiteral(
                "nenhum abastecimento nem leitura: o fechamento não foi conferido");
        case TTipoAviso::LeituraDuranteAbastecimento:
            return QStringLiteral("leitura durante um abastecimento (%1 l dele neste turno)")
                .arg(litros);
        case TTipoAviso::LeituraNoMeio:
            // One reading names its moment; several readings give only the count.
            return a.Quantos == 1
                       ? QStringLiteral("leitura de %1 no meio do turno, conferida")
                             .arg(DataHora(a.Momento))
                       : QStringLiteral("%1 leituras no meio do turno, conferidas").arg(a.Quantos);
        case TTipoAviso::LeituraDeOutroTurno:
            return QStringLiteral("fechado pela leitura gravada no turno %1").arg(a.Texto);
        case TTipoAviso::Volta:
            return QStringLiteral("o encerrante passou do máximo e recomeçou (%1 l somados)")
                .arg(FormataLitros(l.Voltas));
        case TTipoAviso::InicioForaDaLeitura:
            return QStringLiteral("o primeiro abastecimento não começa na leitura anterior (%1 l)")
                .arg(litros);
        case TTipoAviso::SemEncerrante:
            return Quantos(a.Quantos, QStringLiteral("abastecimento sem encerrante posto"),
                           QStringLiteral("abastecimentos sem encerrante postos")) +
                   QStringLiteral(" na lacuna seguinte (%1 l)").arg(litros);
        case TTipoAviso::ArredondamentoAcumulado:
            // The limit grows with the square root of the number of gaps: 4 gaps allow twice
            // Tolerancia, 9 gaps three times.
            return QStringLiteral("arredondamento acumulado de %1 l em %2 lacunas (mais que %3 l)")
                .arg(litros)
                .arg(a.Quantos)
                .arg(FormataLitros(TLivroEncerrantes::Tolerancia * std::sqrt(double(a.Quantos))));
        case TTipoAviso::EntreTurnos:
            break;
    }
    // EntreTurnos, and any type not listed, get this text.
    return QStringLiteral("litros entre o fim do turno e o início do seguinte");
}

QStringList TextosCausas(const TLinhaConferencia& l) {
    QStringList t;
    for (const TCausa& c : l.Causas)
        t << TextoCausa(c);
    return t;
}

QStringList TextosAvisos(const TLinhaConferencia& l) {
    QStringList t;
    for (const TAviso& a : l.Avisos)
        t << TextoAviso(a, l);
    return t;
}

// Causes come before notes, joined by "; "; the result is empty when the row has neither.
QString CausasEObservacoes(const TLinhaConferencia& l) {
    return (TextosCausas(l) + TextosAvisos(l)).join(QStringLiteral("; "));
}

QString TextoSituacao(TSituacao situacao) {
    switch (situacao) {
        case TSituacao::Diferenca:
            return QStringLiteral("diferença");
        case TSituacao::NaoConferido:
            return QStringLiteral("não conferido");
        case TSituacao::Confere:
            break;
    }
    return QStringLiteral("confere");
}

QString Situacao(const TLinhaConferencia& l) {
    return TextoSituacao(l.Situacao);
}

QString ResumoSituacoes(const TTotalLivro& t, const QString& todos, bool linhas) {
    if (t.Divergentes == 0 && t.NaoConferidos == 0)
        return todos;
    QStringList partes;
    if (t.Divergentes > 0)
        partes << QStringLiteral("%1 com diferença").arg(t.Divergentes);
    if (t.NaoConferidos > 0)
        partes << (linhas ? Quantos(t.NaoConferidos, QStringLiteral("não conferida"),
                                    QStringLiteral("não conferidas"))
                          : Quantos(t.NaoConferidos, QStringLiteral("não conferido"),
                                    QStringLiteral("não conferidos")));
    return partes.join(QStringLiteral(", "));
}

// Diferenca wins over NaoConferido, which wins over Confere.
TSituacao Situacao(const TTotalLivro& t) {
    return t.Divergentes > 0     ? TSituacao::Diferenca
           : t.NaoConferidos > 0 ? TSituacao::NaoConferido
                                 : TSituacao::Confere;
}

// With `quebra`, q is a line break placed where a long title may wrap; without it, q is a space.
QStringList CabecalhosTurno(bool quebra) {
    const QString q = quebra ? QStringLiteral("\n") : QStringLiteral(" ");
    return {
        QStringLiteral("Bico"),
        QStringLiteral("Descrição"),
        QStringLiteral("Encerrante") + q + QStringLiteral("inicial"),
        QStringLiteral("Encerrante") + q + QStringLiteral("final"),
        QStringLiteral("Origem") + q + QStringLiteral("(inicial / final)"),
        QStringLiteral("Litros pelo") + q + QStringLiteral("encerrante"),
        QStringLiteral("Litros") + q + QStringLiteral("gravados"),
        QStringLiteral("Abasteci-") + (quebra ? q : QString()) + QStringLiteral("mentos"),
        QStringLiteral("Valor ao") + q + QStringLiteral("preço unit.") + q + QStringLiteral("(R$)"),
        QStringLiteral("Valor") + q + QStringLiteral("cobrado") + q + QStringLiteral("(R$)"),
        QStringLiteral("Cobrado -") + q + QStringLiteral("preço unit.") + q +
            QStringLiteral("(R$)"),
        QStringLiteral("Diferença") + q + QStringLiteral("(l)"),
        QStringLiteral("Arredonda-") + (quebra ? q : QString()) + QStringLiteral("mento (l)"),
        QStringLiteral("Diferença (R$)") + q + QStringLiteral("ao preço do") + q +
            QStringLiteral("abastecimento") + q + QStringLiteral("vizinho"),
        QStringLiteral("Causas e") + q + QStringLiteral("observações")};
}

// Six own columns, the eight of Apuracao and the causes make the fifteen columns of TColunaTurno.
QStringList CamposTurno(const TLinhaConferencia& l) {
    return QStringList{l.CodBico,
                       l.Descricao,
                       TextoLitros(l.Abertura),
                       TextoLitros(l.Fechamento),
                       Origens(l),
                       TextoLitros(l.LitrosEncerrante)} +
           Apuracao(l) + QStringList{CausasEObservacoes(l)};
}

// The description, readings and origin columns stay empty; the last column counts the nozzles with
// problems.
QStringList CamposTotalTurno(const TTotalLivro& t) {
    return QStringList{QStringLiteral("Total"),        QString(), QString(), QString(), QString(),
                       TextoLitros(t.LitrosEncerrante)} +
           Apuracao(t) + QStringList{Contagem(t, QStringLiteral("bico"), QStringLiteral("bicos"))};
}

QStringList CabecalhosLivro(bool quebra) {
    const QString q = quebra ? QStringLiteral("\n") : QStringLiteral(" ");
    return {
        QStringLiteral("Dia"),
        QStringLiteral("Turno"),
        QStringLiteral("Bico"),
        QStringLiteral("Produto"),
        QStringLiteral("Abertura"),
        QStringLiteral("Fechamento"),
        QStringLiteral("Origem") + q + QStringLiteral("(abertura /") + q +
            QStringLiteral("fechamento)"),
        QStringLiteral("Litros pelo") + q + QStringLiteral("encerrante"),
        QStringLiteral("Litros") + q + QStringLiteral("gravados"),
        QStringLiteral("Valor ao") + q + QStringLiteral("preço unit.") + q + QStringLiteral("(R$)"),
        QStringLiteral("Valor") + q + QStringLiteral("cobrado") + q + QStringLiteral("(R$)"),
        QStringLiteral("Cobrado -") + q + QStringLiteral("preço unit.") + q +
            QStringLiteral("(R$)"),
        QStringLiteral("Diferença") + q + QStringLiteral("(l)"),
        QStringLiteral("Diferença (R$)") + q + QStringLiteral("ao preço do") + q +
            QStringLiteral("abastecimento") + q + QStringLiteral("vizinho"),
        QStringLiteral("Causas e") + q + QStringLiteral("observações")};
}

QString TurnoDaLinha(const TLinhaConferencia& l, const TTurnoConferencia& turno) {
    return l.EntreTurnos ? QStringLiteral("após ") + turno.Controle : turno.Controle;
}

// The day is the shift's start date, so a shift crossing midnight counts on the day it opened.
// Unlike Apuracao, these columns have no fuelings count and no rounding.
QStringList CamposLivro(const TLinhaConferencia& l, const TTurnoConferencia& turno) {
    return {DateToStr(turno.Inicio.date()),
            TurnoDaLinha(l, turno),
            l.CodBico,
            l.Produto,
            TextoLitros(l.Abertura),
            TextoLitros(l.Fechamento),
            Origens(l),
            TextoLitros(l.LitrosEncerrante),
            TextoLitros(l.LitrosGravados),
            TextoReais(l.ValorGravado),
            TextoReais(l.ValorCobrado),
            TextoReais(l.ValorCobrado - l.ValorGravado),
            TextoLitros(l.Diferenca),
            TextoReais(l.DiferencaValor),
            CausasEObservacoes(l)};
}

// The title and six empty cells fill the columns from Dia to Origem, so the amounts line up under
// the row columns.
QStringList CamposTotalLivro(const QString& titulo, const TTotalLivro& t) {
    return {titulo,
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            TextoLitros(t.LitrosEncerrante),
            TextoLitros(t.LitrosGravados),
            TextoReais(t.ValorGravado),
            TextoReais(t.ValorCobrado),
            TextoReais(t.ValorCobrado - t.ValorGravado),
            TextoLitros(t.Diferenca),
            TextoReais(t.DiferencaValor),
            Contagem(t, QStringLiteral("linha"), QStringLiteral("linhas"))};
}

// One table row per book row, plus one total row, hence the reserve of n+1.
std::vector<TLinhaTabela> TabelaTurno(const std::vector<TLinhaConferencia>& linhas) {
    std::vector<TLinhaTabela> tabela;
    tabela.reserve(linhas.size() + 1);
    for (const TLinhaConferencia& l : linhas)
        tabela.push_back({CamposTurno(l), Estilo(l.Situacao)});
    tabela.push_back({CamposTotalTurno(SomaLinhas(linhas)), TEstiloLinha::Total});
    return tabela;
}

TLinhaTabela LinhaLivro(const TLinhaConferencia& l, const TTurnoConferencia& turno) {
    return {CamposLivro(l, turno), Estilo(l.Situacao)};
}

// Each row's Turno is used as an index into turnos, so it must lie within that vector. Only the
// data rows are reserved for; the totals are appended afterwards.
std::vector<TLinhaTabela> TabelaLivro(const std::vector<TLinhaConferencia>& linhas,
                                      const std::vector<TTurnoConferencia>& turnos) {
    std::vector<TLinhaTabela> tabela;
    tabela.reserve(linhas.size());
    for (const TLinhaConferencia& l : linhas)
        tabela.push_back(LinhaLivro(l, turnos[std::size_t(l.Turno)]));
    for (TLinhaTabela& t : TotaisDoLivro(linhas, turnos))
        tabela.push_back(std::move(t));
    return tabela;
}

// Totals come per day, then per nozzle, then per product, and last the whole period.
std::vector<TLinhaTabela> TotaisDoLivro(const std::vector<TLinhaConferencia>& linhas,
                                        const std::vector<TTurnoConferencia>& turnos) {
    std::vector<TLinhaTabela> tabela;
    for (const TTotalLivro& t : TotaisPorDia(linhas, turnos))
        tabela.push_back({CamposTotalLivro(QStringLiteral("Total do dia ") + DateToStr(t.Dia), t),
                          TEstiloLinha::Total});
    for (const TTotalLivro& t : TotaisPorBico(linhas))
        tabela.push_back({CamposTotalLivro(QStringLiteral("Total do bico ") + t.CodBico, t),
                          TEstiloLinha::Total});
    for (const TTotalLivro& t : TotaisPorProduto(linhas))
        tabela.push_back(
            {CamposTotalLivro(QStringLiteral("Total de ") + t.Produto, t), TEstiloLinha::Total});
    tabela.push_back({CamposTotalLivro(QStringLiteral("Total do período"), SomaLinhas(linhas)),
                      TEstiloLinha::Total});
    return tabela;
}

// Relative shares, not absolute sizes, one per TColunaTurno column.
std::vector<double> LargurasTurno() {
    return {3.5, 9, 6.5, 6.5, 8, 5.5, 5.5, 4.5, 5.5, 5.5, 5.5, 5.5, 5.5, 7.5, 21};
}

std::vector<double> LargurasLivro() {
    return {6, 5, 3.5, 8, 6.5, 6.5, 8, 6, 6, 6, 6, 6, 5.5, 7.5, 21};
}

// Flags are indexed by the enum values. Bico, Descricao, Origem and Causa stay false, since they
// hold text.
std::vector<bool> NumericasTurno() {
    std::vector<bool> n(TColunaTurno::Quantas, false);
    for (int c :
         {TColunaTurno::Inicial, TColunaTurno::Final, TColunaTurno::LitrosEncerrante,
          TColunaTurno::LitrosGravados, TColunaTurno::Abastecimentos, TColunaTurno::ValorGravado,
          TColunaTurno::ValorCobrado, TColunaTurno::CobradoMenosGravado, TColunaTurno::Diferenca,
          TColunaTurno::Arredondamento, TColunaTurno::DiferencaValor})
        n[std::size_t(c)] = true;
    return n;
}

std::vector<bool> NumericasLivro() {
    std::vector<bool> n(TColunaLivro::Quantas, false);
    for (int c :
         {TColunaLivro::Abertura, TColunaLivro::Fechamento, TColunaLivro::LitrosEncerrante,
          TColunaLivro::LitrosGravados, TColunaLivro::ValorGravado, TColunaLivro::ValorCobrado,
          TColunaLivro::CobradoMenosGravado, TColunaLivro::Diferenca, TColunaLivro::DiferencaValor})
        n[std::size_t(c)] = true;
    return n;
}
