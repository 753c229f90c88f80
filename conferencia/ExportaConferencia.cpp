/*
 * Builds the reconciliation's CSV and PDF exports and writes them to disk. Every CSV line passes
 * through LinhaCsv, which guards each field with CampoCsv, joins the fields with ";", converts the
 * text with Para1252 and ends it with CR LF. CsvTurno writes a heading block, one row per line of
 * the shift and a total. CsvLivro writes per-shift rows, then totals by nozzle, product and day,
 * then the movement section from MovimentoCsv. The PDF functions fill a TRelatorioPdf and pass it
 * to GeraPdf, and GravaExportacao stores any of these bytes under a cleaned name, never over an
 * existing file.
 */
#include "conferencia/ExportaConferencia.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/ArquivoInteiro.h"
#include "base/Erro.h"
#include "base/Utilitarios.h"
#include "base/Win1252.h"
#include "conferencia/ConferenciaTurno.h"
#include "conferencia/GraficoConferencia.h"
#include "conferencia/RelatorioPdf.h"
#include "conferencia/TextosConferencia.h"

namespace {

// A free text a spreadsheet would read as a formula: "=", "+", "-", "@", or
// a tab or a return before one. A number, "-5,000", is no formula.
bool PareceFormula(const QString& texto) {
    // An optional minus, digits, then an optional "." or "," part. "-5,000" matches and is kept as
    // it is; "-A1" does not match, so it is taken as a formula.
    static const QRegularExpression numero(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    // The emptiness test comes first because front() needs a character, so an empty text is never
    // a formula.
    return !texto.isEmpty() && QStringLiteral("=+-@\t\r").contains(texto.front()) &&
           !numero.match(texto).hasMatch();
}

// The apostrophe is added before the quoting test, so "=a;b" becomes "'=a;b" and is then quoted.
// Quotes go on only when a separator, quote or line break is present, so "a;b" becomes "\"a;b\""
// while "ab" stays bare.
QString CampoCsv(const QString& campo) {
    // A leading apostrophe keeps the text as text.
    QString texto = PareceFormula(campo) ? QLatin1Char('\'') + campo : campo;
    if (!texto.contains(QLatin1Char(';')) && !texto.contains(QLatin1Char('"')) &&
        !texto.contains(QLatin1Char('\r')) && !texto.contains(QLatin1Char('\n')))
        return texto;
    // Inner quotes are doubled, so say "x" ends up as "say ""x""" inside the outer quotes.
    texto.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + texto + QLatin1Char('"');
}

QByteArray LinhaCsv(const QStringList& campos) {
    QStringList c;
    for (const QString& campo : campos)
        c.append(CampoCsv(campo));
    // Conversion happens after joining, so the separators and quotes added above are converted
    // along with the text.
    return Para1252(c.join(QLatin1Char(';'))) + "\r\n";
}

QString Momento(const QDateTime& m) {
    return DateToStr(m.date()) + QLatin1Char(' ') + TimeToStr(m.time());
}

// The rule sentence is built from TLivroEncerrantes::Tolerancia, so the text in both the CSV and
// the PDF headings follows that constant.
QString Regra() {
    const QString tolerancia = FormataLitros(TLivroEncerrantes::Tolerancia);
    return QStringLiteral("Até ") + tolerancia +
           QStringLiteral(
               " l por lacuna é arredondamento do concentrador, e n lacunas somando "
               "mais que ") +
           tolerancia + QStringLiteral(" l vezes raiz de n não conferem.");
}

// The numbers a row and a total share, and their headers (the last one
// names the money difference as the row or the total means it).
template <typename TApurado>
QStringList Numeros(const TApurado& a) {
    // Takes a TLinhaConferencia or a TTotalLivro, whichever has LitrosEncerrante and Voltas and is
    // accepted by Apuracao. The two encerrante values come first, so the headers after the first
    // two in CabecalhosNumeros must line up with whatever Apuracao returns.
    return QStringList{TextoLitros(a.LitrosEncerrante), TextoLitros(a.Voltas)} + Apuracao(a);
}

QStringList CabecalhosNumeros(const QString& diferencaValor) {
    return {QStringLiteral("Litros pelo encerrante"),
            QStringLiteral("Voltas do encerrante (l)"),
            QStringLiteral("Litros gravados"),
            QStringLiteral("Abastecimentos"),
            QStringLiteral("Valor pelo preço unitário (R$)"),
            QStringLiteral("Valor cobrado (R$)"),
            QStringLiteral("Cobrado - preço unitário (R$)"),
            QStringLiteral("Diferença (l)"),
            QStringLiteral("Arredondamento (l)"),
            diferencaValor};
}

// A row's numbers as both CSVs write them; `livro` names its ends for the
// movement book.
QStringList CabecalhosCsv(bool livro) {
    // These nine leading headers pair one-to-one with the nine leading fields of CamposCsv. Both
    // CSVs rely on that order to put values under their titles.
    return QStringList{QStringLiteral("Bico"),
                       QStringLiteral("Descrição"),
                       QStringLiteral("Produto"),
                       livro ? QStringLiteral("Encerrante de abertura")
                             : QStringLiteral("Encerrante inicial"),
                       livro ? QStringLiteral("Origem da abertura")
                             : QStringLiteral("Origem do encerrante inicial"),
                       livro ? QStringLiteral("Leitura de abertura em")
                             : QStringLiteral("Leitura inicial em"),
                       livro ? QStringLiteral("Encerrante de fechamento")
                             : QStringLiteral("Encerrante final"),
                       livro ? QStringLiteral("Origem do fechamento")
                             : QStringLiteral("Origem do encerrante final"),
                       livro ? QStringLiteral("Leitura de fechamento em")
                             : QStringLiteral("Leitura final em")} +
           CabecalhosNumeros(QStringLiteral("Diferença (R$) ao preço do abastecimento vizinho")) +
           QStringList{QStringLiteral("Situação"), QStringLiteral("Causas"),
                       QStringLiteral("Observações")};
}

// Causes and notices are joined with "; ". The grids split their last column on that same "; " to
// build their multi-line tooltips.
QStringList CamposCsv(const TLinhaConferencia& l) {
    return QStringList{l.CodBico,
                       l.Descricao,
                       l.Produto,
                       TextoLitros(l.Abertura),
                       TextoOrigem(l.OrigemAbertura),
                       MomentoLeitura(l.MomentoAbertura),
                       TextoLitros(l.Fechamento),
                       TextoOrigem(l.OrigemFechamento),
                       MomentoLeitura(l.MomentoFechamento)} +
           Numeros(l) +
           QStringList{Situacao(l), TextosCausas(l).join(QStringLiteral("; ")),
                       TextosAvisos(l).join(QStringLiteral("; "))};
}

QStringList SomasCsv(const TTotalLivro& t) {
    return Numeros(t);
}

QStringList CabecalhosSomas() {
    return CabecalhosNumeros(QStringLiteral("Diferença (R$)"));
}

// Adds a subtotal line each time the day or product changes between consecutive entries of
// Movimento(). A subtotal therefore covers only a contiguous run: the sequence (D1,G), (D1,G),
// (D1,E) gives two rows, a G subtotal, one row, and then the E subtotal written by the final
// flush.
QByteArray MovimentoCsv(const TLivroPeriodo& livro) {
    QByteArray csv = LinhaCsv({QStringLiteral("Movimentação por produto e dia")});
    csv += LinhaCsv({QStringLiteral("Dia"), QStringLiteral("Produto"), QStringLiteral("Tanque"),
                     QStringLiteral("Bico"), QStringLiteral("Encerrante de abertura"),
                     QStringLiteral("Encerrante de fechamento"), QStringLiteral("Aferição (l)"),
                     QStringLiteral("Vendas pelo encerrante (l)"),
                     QStringLiteral("Litros gravados"), QStringLiteral("Diferença (l)")});
    const std::vector<TTotalLivro> movimento = livro.Movimento();
    TTotalLivro produto;
    // Writes only when something has been accumulated, then resets. The final flush therefore adds
    // nothing for an empty movement list.
    const auto fechaProduto = [&] {
        if (produto.Linhas > 0)
            csv += LinhaCsv({DateToStr(produto.Dia), produto.Produto, QString(),
                             QStringLiteral("Total do produto"), QString(), QString(), QString(),
                             TextoLitros(produto.LitrosEncerrante),
                             TextoLitros(produto.LitrosGravados), TextoLitros(produto.Diferenca)});
        produto = TTotalLivro();
    };
    for (const TTotalLivro& m : movimento) {
        // The break is checked before the current entry is added, so the subtotal holds only the
        // entries that came before it.
        if (produto.Linhas > 0 && (produto.Dia != m.Dia || produto.Produto != m.Produto))
            fechaProduto();
        // Calibration pours are not known here: the column stays for the station.
        csv += LinhaCsv({DateToStr(m.Dia), m.Produto, m.Tanque, m.CodBico, TextoLitros(m.Abertura),
                         TextoLitros(m.Fechamento), QString(), TextoLitros(m.LitrosEncerrante),
                         TextoLitros(m.LitrosGravados), TextoLitros(m.Diferenca)});
        produto.Dia = m.Dia;
        produto.Produto = m.Produto;
        produto.LitrosEncerrante += m.LitrosEncerrante;
        produto.LitrosGravados += m.LitrosGravados;
        produto.Diferenca += m.Diferenca;
        produto.Linhas += 1;
    }
    fechaProduto();
    return csv;
}

}  // namespace

// Control characters below 32 and the nine characters listed become "-", so "12/05: A" turns into
// "12-05- A". Leading dots are removed before trailing ones, and a name that ends up empty, such
// as "...", becomes "-".
QString NomeSeguro(const QString& nome) {
    QString seguro;
    for (const QChar c : nome) {
        const bool proibido = c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c);
        seguro += proibido ? QLatin1Char('-') : c;
    }
    // A leading dot would hide it; trailing blanks and dots trouble other systems.
    while (seguro.startsWith(QLatin1Char('.')))
        seguro.remove(0, 1);
    while (seguro.endsWith(QLatin1Char(' ')) || seguro.endsWith(QLatin1Char('.')))
        seguro.chop(1);
    return seguro.isEmpty() ? QStringLiteral("-") : seguro;
}

QString GravaExportacao(const QString& pasta, const QString& nome, const QByteArray& conteudo) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(pasta))
        throw EErro(QStringLiteral("Não foi possível criar a pasta ") + pasta);
    const QString desejado = QDir(pasta).filePath(NomeSeguro(nome));
    // The free name is only a hint: another export may take it first, and
    // then the writer refuses and the next one is tried.
    for (int tentativa = 0;; ++tentativa) {
        QString caminho = NomeLivre(desejado);
        try {
            // NuncaSubstitui makes an existing file raise an error instead of being overwritten;
            // that error is what moves the loop on to the next name.
            GravaArquivoInteiro(caminho, conteudo, TSubstituicao::NuncaSubstitui, false);
            return caminho;
        } catch (const EErro&) {
            const QFileInfo ocupado(caminho);
            // The error is passed on after the try with index 20, which makes 21 tries in all. It
            // is also passed on at once when nothing occupies the path, because then the failure
            // did not come from a taken name. isSymLink is checked too, since exists() is false
            // for a symbolic link to a missing target.
            if (tentativa >= 20 || (!ocupado.exists() && !ocupado.isSymLink()))
                throw;
        }
    }
}

// NomeSeguro runs over the whole name, so a "/" or ":" inside Controle becomes "-" in the file
// name.
QString NomeExportacaoTurno(const TTurnoConferencia& turno, const QDateTime& agora,
                            const QString& extensao) {
    return NomeSeguro(QStringLiteral("Conferencia_%1_%2_%3.%4")
                          .arg(turno.Controle, turno.Inicio.toString(QStringLiteral("yyyyMMdd")),
                               agora.toString(QStringLiteral("yyyyMMdd_HHmmss")), extensao));
}

QString NomeExportacaoLivro(const QDate& de, const QDate& ate, const QDateTime& agora,
                            const QString& extensao) {
    return NomeSeguro(QStringLiteral("LivroEncerrantes_%1_a_%2_%3.%4")
                          .arg(de.toString(QStringLiteral("yyyyMMdd")),
                               ate.toString(QStringLiteral("yyyyMMdd")),
                               agora.toString(QStringLiteral("yyyyMMdd_HHmmss")), extensao));
}

QByteArray CsvTurno(const TConferenciaTurno& c, const QDateTime& conferidoEm) {
    const TTurnoConferencia& turno = c.Turno();
    QByteArray csv;
    csv += LinhaCsv({QStringLiteral("Conferência do Turno")});
    csv += LinhaCsv({QStringLiteral("Posto"), c.NomePosto()});
    csv += LinhaCsv({QStringLiteral("Turno"), turno.Controle, turno.Descricao, turno.Vendedor,
                     DateToStr(turno.Inicio.date()), TimeToStr(turno.Inicio.time()),
                     DateToStr(turno.Fim.date()), TimeToStr(turno.Fim.time())});
    csv += LinhaCsv({QStringLiteral("Conferido em"), DateToStr(conferidoEm.date()),
                     TimeToStr(conferidoEm.time())});
    csv += LinhaCsv({Regra()});
    csv += "\r\n";
    csv += LinhaCsv(CabecalhosCsv(false));
    for (const TLinhaConferencia& l : c.Linhas())
        csv += LinhaCsv(CamposCsv(l));
    const TTotalLivro total = c.Total();
    // "Total" plus eight blanks fills the nine identity columns, so the sums sit under the number
    // headers. Only the situation follows, and causes and notes stay empty.
    csv += LinhaCsv(QStringList{QStringLiteral("Total")} + QStringList(8, QString()) +
                    SomasCsv(total) + QStringList{TextoSituacao(Situacao(total))});
    return csv;
}

QByteArray CsvLivro(const TLivroPeriodo& livro, const QDateTime& geradoEm) {
    QByteArray csv;
    csv += LinhaCsv({QStringLiteral("Livro de Encerrantes")});
    csv += LinhaCsv({QStringLiteral("Posto"), livro.NomePosto()});
    csv += LinhaCsv({QStringLiteral("Período"), DateToStr(livro.De()), DateToStr(livro.Ate())});
    csv += LinhaCsv(
        {QStringLiteral("Gerado em"), DateToStr(geradoEm.date()), TimeToStr(geradoEm.time())});
    csv += LinhaCsv({Regra()});
    csv += "\r\n" + LinhaCsv({QStringLiteral("Turnos")});
    // Four columns placed before the common ones let each line carry its day, shift and time span.
    csv += LinhaCsv(QStringList{QStringLiteral("Dia"), QStringLiteral("Turno"),
                                QStringLiteral("Início"), QStringLiteral("Fim")} +
                    CabecalhosCsv(true));
    const std::vector<TTurnoConferencia>& turnos = livro.Turnos();
    for (const TLinhaConferencia& l : livro.Linhas()) {
        // l.Turno indexes livro.Turnos(). A line between shifts runs from this shift's end to the
        // next shift's start; after the last shift there is no next one, so its end is left blank.
        const std::size_t k = std::size_t(l.Turno);
        const TTurnoConferencia& t = turnos[k];
        // Between two shifts: from the end of the one to the start of the next.
        const QString inicio = Momento(l.EntreTurnos ? t.Fim : t.Inicio);
        const QString fim = !l.EntreTurnos          ? Momento(t.Fim)
                            : k + 1 < turnos.size() ? Momento(turnos[k + 1].Inicio)
                                                    : QString();
        // The day is the shift's start date, so a shift that crosses midnight is listed on the day
        // it began.
        csv += LinhaCsv(QStringList{DateToStr(t.Inicio.date()), TurnoDaLinha(l, t), inicio, fim} +
                        CamposCsv(l));
    }
    csv += "\r\n" + LinhaCsv({QStringLiteral("Totais por bico")});
    csv += LinhaCsv(QStringList{QStringLiteral("Bico"), QStringLiteral("Descrição"),
                                QStringLiteral("Produto"), QStringLiteral("Primeira abertura"),
                                QStringLiteral("Último fechamento")} +
                    CabecalhosSomas() + QStringList{QStringLiteral("Turnos com diferença")});
    for (const TTotalLivro& t : livro.PorBico())
        csv += LinhaCsv(QStringList{t.CodBico, t.Descricao, t.Produto, TextoLitros(t.Abertura),
                                    TextoLitros(t.Fechamento)} +
                        SomasCsv(t) + QStringList{QString::number(t.Divergentes)});
    csv += "\r\n" + LinhaCsv({QStringLiteral("Totais por produto")});
    csv += LinhaCsv(QStringList{QStringLiteral("Produto")} + CabecalhosSomas());
    for (const TTotalLivro& t : livro.PorProduto())
        csv += LinhaCsv(QStringList{t.Produto} + SomasCsv(t));
    csv += "\r\n" + LinhaCsv({QStringLiteral("Totais por dia")});
    csv += LinhaCsv(QStringList{QStringLiteral("Dia")} + CabecalhosSomas());
    for (const TTotalLivro& t : livro.PorDia())
        csv += LinhaCsv(QStringList{DateToStr(t.Dia)} + SomasCsv(t));
    csv += "\r\n" + MovimentoCsv(livro);
    return csv;
}

QByteArray PdfTurno(const TConferenciaTurno& c, const QDateTime& conferidoEm) {
    const TTurnoConferencia& turno = c.Turno();
    TRelatorioPdf r;
    r.Titulo = QStringLiteral("Conferência do Turno ") + turno.Controle;
    if (!c.NomePosto().isEmpty())
        r.Cabecalho << QStringLiteral("Posto: ") + c.NomePosto();
    r.Cabecalho << QStringLiteral("Turno ") + turno.Texto() +
                       (turno.Aberto ? QStringLiteral(" (aberto)") : QString());
    r.Cabecalho << QStringLiteral("Conferido em ") + Momento(conferidoEm) + QStringLiteral(". ") +
                       Regra();
    // The columns, widths, right-aligned flags and rows all come from the same table helpers, so
    // they stay consistent with one another.
    r.Colunas = CabecalhosTurno(false);
    r.Larguras = LargurasTurno();
    r.Direita = NumericasTurno();
    r.Linhas = TabelaTurno(c.Linhas());
    // Drawn while the PDF is made, before this returns.
    r.Grafico = [&c] { return GraficoPorBico(c.Linhas()); };
    r.Rodape = r.Titulo + QStringLiteral(" - gerado em ") + Momento(conferidoEm);
    return GeraPdf(r);
}

QByteArray PdfLivro(const TLivroPeriodo& livro, const QDateTime& geradoEm,
                    const std::function<bool(int, int)>& andamento) {
    TRelatorioPdf r;
    r.Andamento = andamento;
    r.Titulo = QStringLiteral("Livro de Encerrantes de ") + DateToStr(livro.De()) +
               QStringLiteral(" a ") + DateToStr(livro.Ate());
    if (!livro.NomePosto().isEmpty())
        r.Cabecalho << QStringLiteral("Posto: ") + livro.NomePosto();
    // The shift count comes from livro.Turnos().size(), not from the number of table rows, which
    // can also include the between-shift lines.
    r.Cabecalho << QStringLiteral("%1 turnos; cada turno conta no seu dia. Gerado em ")
                           .arg(livro.Turnos().size()) +
                       Momento(geradoEm) + QStringLiteral(". ") + Regra();
    r.Colunas = CabecalhosLivro(false);
    r.Larguras = LargurasLivro();
    r.Direita = NumericasLivro();
    r.Linhas = TabelaLivro(livro.Linhas(), livro.Turnos());
    const std::vector<TTotalLivro> dias = livro.PorDia();
    // dias is captured by value, so the chart no longer depends on livro once this vector has been
    // built.
    r.Grafico = [dias] { return GraficoPorDia(dias); };
    r.Rodape = r.Titulo + QStringLiteral(" - gerado em ") + Momento(geradoEm);
    return GeraPdf(r);
}
