/*
 * Renders a TRelatorioPdf into PDF bytes held in memory. GeraPdf sets up an A4 landscape writer at
 * 300 dpi over a QBuffer, and TDesenho then lays out and paints. Layout runs first: Paginas
 * measures each row's wrapped height, splits the rows into pages, and decides whether the chart
 * fits under the last rows or needs a page of its own. Desenha then draws every page of that plan
 * with the same measurements, so the drawn rows land where Paginas counted them. Both passes
 * report through Andamento and throw ECancelado when it returns false.
 */
#include "conferencia/RelatorioPdf.h"

#include <QBuffer>
#include <QChart>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "base/Erro.h"
#include "conferencia/GraficoConferencia.h"

namespace {

const QColor Vermelho(176, 0, 0);
const QColor FundoVermelho(255, 226, 226);
const QColor FundoTotal(225, 225, 225);
const QColor FundoAviso(255, 244, 200);
const QString Fonte = QStringLiteral("Liberation Sans");

// The chart's width in the screen's units, scaled onto the page.
constexpr double LarguraGrafico = 1100;

// One page of the plan; an empty row range [De, Ate) means the page has no table, as on the
// chart's own page.
struct TPagina {
    std::size_t De = 0;
    std::size_t Ate = 0;  // rows [De, Ate)
    bool Grafico = false;
    double TopoGrafico = 0;  // where it starts; 0 on a page of its own
};

class TDesenho {
  public:
    // Column widths are the shares in Larguras scaled to the page width: shares 1 and 3 on a page
    // 3000 units wide give columns of 750 and 2250. A zero sum divides by 1, so the widths stay
    // finite. m_folga, a quarter of a text line, pads every cell and spaces the blocks.
    TDesenho(const TRelatorioPdf& r, QPdfWriter& pdf)
        : m_r(r),
          m_pdf(pdf),
          m_largura(pdf.width()),
          m_altura(pdf.height()),
          m_texto(Fonte, 7),
          m_titulo(Fonte, 13),
          m_cabecalho(Fonte, 9),
          m_rodape(Fonte, 7) {
        m_titulo.setBold(true);
        double soma = 0;
        for (double l : r.Larguras)
            soma += l;
        for (double l : r.Larguras)
            m_colunas.push_back(m_largura * l / (soma > 0 ? soma : 1));
        m_folga = QFontMetricsF(m_texto, &m_pdf).height() * 0.25;
    }

    std::vector<TPagina> Paginas() const;
    void Desenha(QPainter& p, const std::vector<TPagina>& paginas) const;

  private:
    // The 1e7 height is only a bound, so the measured rectangle is never cut short by it.
    double Altura(const QFont& fonte, const QString& texto, double largura) const {
        return QFontMetricsF(fonte, &m_pdf)
            .boundingRect(QRectF(0, 0, largura, 1e7), Qt::TextWordWrap, texto)
            .height();
    }
    double AlturaLinha(const QStringList& campos, bool negrito) const;
    double Topo(bool primeira) const;
    // Two footer-font lines are kept free below this line for the footer and the page count.
    double Base() const { return m_altura - Altura(m_rodape, QStringLiteral("X"), m_largura) * 2; }
    double DesenhaLinha(QPainter& p, double y, const QStringList& campos, TEstiloLinha estilo,
                        bool cabecalho) const;
    // Every so many rows laid out, then drawn: the rows count twice.
    void Anda(std::size_t feitas) const {
        // Layout reports 0 up to the row count and drawing continues from there, so 1000 rows give
        // a total of 2000.
        if (m_r.Andamento && !m_r.Andamento(int(feitas), int(2 * m_r.Linhas.size())))
            throw ECancelado();
    }

    const TRelatorioPdf& m_r;
    QPdfWriter& m_pdf;
    double m_largura;
    double m_altura;
    QFont m_texto;
    QFont m_titulo;
    QFont m_cabecalho;
    QFont m_rodape;
    std::vector<double> m_colunas;
    double m_folga = 0;
};

// A row is as tall as its tallest wrapped cell, and never less than one line of its font, plus
// padding above and below. Fields past the column count are ignored.
double TDesenho::AlturaLinha(const QStringList& campos, bool negrito) const {
    QFont f = m_texto;
    f.setBold(negrito);
    double h = Altura(f, QStringLiteral("X"), m_largura);
    for (std::size_t c = 0; c < m_colunas.size() && c < std::size_t(campos.size()); ++c)
        h = std::max(h, Altura(f, campos[qsizetype(c)], m_colunas[c] - 2 * m_folga));
    return h + 2 * m_folga;
}

// The title takes 1.3 of its height and the first page's header lines take 1.2 each, then two
// paddings follow. Desenha advances y by the same amounts, so the two must change together.
double TDesenho::Topo(bool primeira) const {
    double y = Altura(m_titulo, m_r.Titulo, m_largura) * 1.3;
    if (primeira) {
        for (const QString& linha : m_r.Cabecalho)
            y += Altura(m_cabecalho, linha, m_largura) * 1.2;
    }
    return y + m_folga * 2;
}

std::vector<TPagina> TDesenho::Paginas() const {
    std::vector<TPagina> paginas;
    // Every page repeats the column header, so its height is added at the top of each page.
    const double cabecalho = AlturaLinha(m_r.Colunas, true);
    TPagina atual;
    double y = Topo(true) + cabecalho;
    for (std::size_t i = 0; i < m_r.Linhas.size(); ++i) {
        // Progress is reported every 500 rows, at 0, 500, 1000 and so on.
        if (i % 500 == 0)
            Anda(i);
        const TLinhaTabela& l = m_r.Linhas[i];
        const double h = AlturaLinha(l.Campos, l.Estilo == TEstiloLinha::Total);
        // A row never starts a page it does not fit, unless the page is empty.
        if (y + h > Base() && atual.Ate > atual.De) {
            // The row that did not fit opens the next page, below the title and column header
            // only, without Cabecalho.
            paginas.push_back(atual);
            atual = TPagina{i, i, false, 0};
            y = Topo(false) + cabecalho;
        }
        y += h;
        atual.Ate = i + 1;
    }
    // The chart stays under the table only if, after a gap of four paddings, at least 45% of an
    // empty page's space is left. With 2000 units of space on an empty page, 900 must remain below
    // the last row; otherwise the chart gets a page of its own.
    if (m_r.Grafico) {
        const double minimo = (Base() - Topo(false)) * 0.45;
        if (Base() - (y + m_folga * 4) >= minimo) {
            atual.Grafico = true;
            atual.TopoGrafico = y + m_folga * 4;
            paginas.push_back(atual);
        } else {
            paginas.push_back(atual);
            // The row range [size, size) is empty, so this page draws no column header and the
            // chart starts right below the title.
            paginas.push_back(TPagina{m_r.Linhas.size(), m_r.Linhas.size(), true, 0});
        }
    } else {
        paginas.push_back(atual);
    }
    return paginas;
}

double TDesenho::DesenhaLinha(QPainter& p, double y, const QStringList& campos, TEstiloLinha estilo,
                              bool cabecalho) const {
    // The column header and total rows are bold on the grey background. Red rows get the red
    // background and red text, and warning rows get the warning background.
    const bool negrito = cabecalho || estilo == TEstiloLinha::Total;
    const double h = AlturaLinha(campos, negrito);
    QFont f = m_texto;
    f.setBold(negrito);
    p.setFont(f);
    QColor fundo(Qt::white);
    if (cabecalho || estilo == TEstiloLinha::Total)
        fundo = FundoTotal;
    else if (estilo == TEstiloLinha::Vermelha)
        fundo = FundoVermelho;
    else if (estilo == TEstiloLinha::Aviso)
        fundo = FundoAviso;
    double x = 0;
    for (std::size_t c = 0; c < m_colunas.size(); ++c) {
        const QRectF celula(x, y, m_colunas[c], h);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(fundo);
        p.drawRect(celula);
        p.setPen(estilo == TEstiloLinha::Vermelha && !cabecalho ? Vermelho : QColor(Qt::black));
        // Right alignment applies only to body cells whose column is flagged in Direita; when
        // Direita is shorter, the remaining columns are left-aligned.
        const bool direita = !cabecalho && c < m_r.Direita.size() && m_r.Direita[c];
        p.drawText(celula.adjusted(m_folga, m_folga, -m_folga, -m_folga),
                   (direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap,
                   c < std::size_t(campos.size()) ? campos[qsizetype(c)] : QString());
        x += m_colunas[c];
    }
    return y + h;
}

void TDesenho::Desenha(QPainter& p, const std::vector<TPagina>& paginas) const {
    for (std::size_t n = 0; n < paginas.size(); ++n) {
        // The first page is the writer's initial page; each later page needs newPage, and a
        // failure there stops the document.
        if (n > 0 && !m_pdf.newPage())
            throw EErro(QStringLiteral("Não foi possível gerar o PDF."));
        const TPagina& pagina = paginas[n];
        // Every tenth page reports progress, counting on from the layout half: the row count plus
        // the page's first row.
        if (n % 10 == 0)
            Anda(m_r.Linhas.size() + pagina.De);
        double y = 0;
        const auto escreve = [&](const QFont& fonte, const QString& texto, double espaco) {
            p.setFont(fonte);
            p.setPen(Qt::black);
            const double h = Altura(fonte, texto, m_largura);
            p.drawText(QRectF(0, y, m_largura, h), Qt::AlignLeft | Qt::TextWordWrap, texto);
            y += h * espaco;
        };
        // Later pages mark the title as a continuation and skip the header lines, which matches
        // Topo(false).
        escreve(m_titulo, n == 0 ? m_r.Titulo : m_r.Titulo + QStringLiteral(" (continuação)"), 1.3);
        if (n == 0) {
            for (const QString& linha : m_r.Cabecalho)
                escreve(m_cabecalho, linha, 1.2);
        }
        y += m_folga * 2;
        // A page with no rows, such as the chart's own page, gets no column header.
        if (pagina.Ate > pagina.De) {
            y = DesenhaLinha(p, y, m_r.Colunas, TEstiloLinha::Normal, true);
            for (std::size_t i = pagina.De; i < pagina.Ate; ++i)
                y = DesenhaLinha(p, y, m_r.Linhas[i].Campos, m_r.Linhas[i].Estilo, false);
        }
        if (pagina.Grafico) {
            // On the last table page, Paginas has already placed the chart four paddings below the
            // rows. A zero TopoGrafico means the chart is on its own page and starts below the
            // title.
            const double topo = pagina.TopoGrafico > 0 ? pagina.TopoGrafico : y;
            // Laid out in the screen's units at the space's own shape, so it
            // fills the space.
            // Never taller than most of a page: a chart of a few bars
            // gains nothing from more.
            const double altura = std::min(Base() - topo, (Base() - Topo(false)) * 0.75);
            // The logical size is LarguraGrafico wide with the destination's aspect ratio: a
            // destination of 3000 by 1500 is laid out as 1100 by 550.
            const QRectF destino(0, topo, m_largura, altura);
            DesenhaGrafico(
                m_r.Grafico(), p, destino,
                QSizeF(LarguraGrafico, LarguraGrafico * destino.height() / destino.width()));
        }
        // The footer text and "Página n de total" share the strip below Base, one aligned left and
        // the other right.
        p.setFont(m_rodape);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, Base(), m_largura, m_altura - Base()), Qt::AlignLeft | Qt::AlignBottom,
                   m_r.Rodape);
        p.drawText(QRectF(0, Base(), m_largura, m_altura - Base()),
                   Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("Página %1 de %2").arg(n + 1).arg(paginas.size()));
    }
}

}  // namespace

QByteArray GeraPdf(const TRelatorioPdf& relatorio) {
    // The writer and painter live in an inner scope, so both are gone before the buffer's bytes
    // are read.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(relatorio.Titulo);
        pdf.setCreator(QStringLiteral("Comunicador do posto"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        // The writer's width, height and font metrics are all in these 300-dpi device units, so
        // every measurement in TDesenho shares them.
        pdf.setResolution(300);
        const TDesenho desenho(relatorio, pdf);
        // Layout runs before the painter begins, so a cancel during layout throws before anything
        // is painted.
        const std::vector<TPagina> paginas = desenho.Paginas();
        QPainter p;
        if (!p.begin(&pdf))
            throw EErro(QStringLiteral("Não foi possível gerar o PDF."));
        desenho.Desenha(p, paginas);
        if (!p.end())
            throw EErro(QStringLiteral("Não foi possível gerar o PDF."));
    }
    return buffer.data();
}
