#include "conferencia/GraficoConferencia.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QSet>
#include <QValueAxis>
#include <algorithm>

namespace {

// Beyond this many bars their names no longer fit side by side: they
// stand up.
constexpr qsizetype MaximoDeitados = 40;

QChart* Grafico(const QString& titulo, const QStringList& categorias,
                const std::vector<double>& encerrante, const std::vector<double>& gravados) {
    auto* porEncerrante = new QBarSet(QStringLiteral("Litros pelo encerrante"));
    auto* porGravados = new QBarSet(QStringLiteral("Litros gravados"));
    porEncerrante->setColor(QColor(40, 90, 170));
    porGravados->setColor(QColor(90, 170, 80));
    double maior = 0;
    double menor = 0;
    for (std::size_t i = 0; i < encerrante.size(); ++i) {
        *porEncerrante << encerrante[i];
        *porGravados << gravados[i];
        maior = std::max({maior, encerrante[i], gravados[i]});
        menor = std::min({menor, encerrante[i], gravados[i]});
    }
    auto* serie = new QBarSeries;
    serie->append(porEncerrante);
    serie->append(porGravados);
    auto* grafico = new QChart;
    grafico->addSeries(serie);
    auto* eixoCategorias = new QBarCategoryAxis;
    eixoCategorias->append(categorias);
    // Many bars: smaller names, and the legend below, so each bar keeps the
    // width its name needs.
    const bool muitas = categorias.size() > 12;
    if (muitas) {
        QFont pequena = eixoCategorias->labelsFont();
        pequena.setPointSizeF(std::max(6.0, pequena.pointSizeF() - 2));
        eixoCategorias->setLabelsFont(pequena);
    }
    // A name cut to "..." says nothing; whole, small, it fits.
    eixoCategorias->setTruncateLabels(false);
    if (categorias.size() > MaximoDeitados)
        eixoCategorias->setLabelsAngle(-90);
    grafico->addAxis(eixoCategorias, Qt::AlignBottom);
    serie->attachAxis(eixoCategorias);
    auto* eixoLitros = new QValueAxis;
    eixoLitros->setLabelFormat(QStringLiteral("%.0f"));
    eixoLitros->setRange(menor < 0 ? menor * 1.05 : 0, maior > 0 ? maior * 1.05 : 1);
    eixoLitros->applyNiceNumbers();
    eixoLitros->setTitleText(QStringLiteral("litros"));
    grafico->addAxis(eixoLitros, Qt::AlignLeft);
    serie->attachAxis(eixoLitros);
    grafico->setTitle(titulo);
    grafico->legend()->setAlignment(muitas ? Qt::AlignBottom : Qt::AlignRight);
    grafico->setAnimationOptions(QChart::NoAnimation);
    grafico->setMargins(QMargins(4, 4, 4, 4));
    return grafico;
}

}  // namespace

QChart* GraficoPorBico(const std::vector<TLinhaConferencia>& linhas) {
    QStringList bicos;
    std::vector<double> encerrante;
    std::vector<double> gravados;
    for (const TLinhaConferencia& l : linhas) {
        // A nozzle that does not agree is marked under its bars too.
        bicos << (l.Divergente ? l.CodBico + QLatin1Char('!') : l.CodBico);
        encerrante.push_back(double(l.LitrosEncerrante) / 1000);
        gravados.push_back(double(l.LitrosGravados) / 1000);
    }
    return Grafico(QStringLiteral("Litros por bico: pelo encerrante e gravados"), bicos, encerrante,
                   gravados);
}

QChart* GraficoPorDia(const std::vector<TTotalLivro>& dias) {
    // The shortest name that tells every day apart: the axis keeps one bar
    // per name, so a name given twice would shift the bars after it. The
    // period is in the title.
    QString formato;
    for (const char* f : {"d", "d/M", "d/M/yy"}) {
        formato = QString::fromLatin1(f);
        QSet<QString> vistos;
        for (const TTotalLivro& d : dias)
            vistos.insert(d.Dia.toString(formato));
        if (vistos.size() == qsizetype(dias.size()))
            break;
    }
    QStringList rotulos;
    std::vector<double> encerrante;
    std::vector<double> gravados;
    for (const TTotalLivro& d : dias) {
        const QString dia = d.Dia.toString(formato);
        rotulos << (d.Divergentes > 0 ? dia + QLatin1Char('!') : dia);
        encerrante.push_back(double(d.LitrosEncerrante) / 1000);
        gravados.push_back(double(d.LitrosGravados) / 1000);
    }
    return Grafico(QStringLiteral("Litros por dia: pelo encerrante e gravados"), rotulos,
                   encerrante, gravados);
}

void DesenhaGrafico(QChart* grafico, QPainter& pintor, const QRectF& destino,
                    const QSizeF& tamanho) {
    // A scene of its own, so no widget is needed: the scene owns the chart.
    QGraphicsScene cena;
    cena.addItem(grafico);
    grafico->setGeometry(QRectF(QPointF(0, 0), tamanho));
    if (grafico->layout() != nullptr)
        grafico->layout()->activate();
    cena.setSceneRect(QRectF(QPointF(0, 0), tamanho));
    cena.render(&pintor, destino, QRectF(QPointF(0, 0), tamanho), Qt::KeepAspectRatio);
}
