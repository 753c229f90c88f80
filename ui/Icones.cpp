/*
 * Draws the program's images at run time instead of loading files. Desenha gives each drawing its
 * own transparent square pixmap and an antialiased painter, then hands the painter to a drawing
 * callback. The pump and alert icons are drawn on a 32-unit grid, scaled to sides 16, 22, 32 and
 * 48, and gathered into one QIcon. The toolbar glyphs are drawn at 16 pixels only. IconeAlerta
 * paints IconePrograma's pixmap of the same side first, so any change to the pump shows in both
 * tray images.
 */
#include "ui/Icones.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <functional>

namespace {
QIcon Desenha(int lado, const std::function<void(QPainter&)>& desenho) {
    QPixmap imagem(lado, lado);
    // A newly built QPixmap has undefined content, so it is cleared to transparent before anything
    // is drawn.
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    desenho(p);
    // The painter is ended so the drawing is finished before the pixmap is wrapped in the icon.
    p.end();
    return QIcon(imagem);
}

// A closed outline, drawn and filled.
void Poligono(QPainter& p, const QPolygonF& pontos, const QPen& contorno, const QColor& fundo) {
    p.setPen(contorno);
    p.setBrush(fundo);
    p.drawPolygon(pontos);
}

// Bold text of `pixels` high, centred in `area`.
void Letreiro(QPainter& p, const QRectF& area, int pixels, const QString& texto) {
    QFont fonte = p.font();
    fonte.setPixelSize(pixels);
    fonte.setBold(true);
    p.setFont(fonte);
    p.drawText(area, Qt::AlignCenter, texto);
}
}  // namespace

QIcon IconePrograma() {
    // A fuel pump: body, display, hose and nozzle.
    QIcon icone;
    for (int lado : {16, 22, 32, 48}) {
        const QIcon parcial = Desenha(lado, [lado](QPainter& p) {
            // The coordinates below are on a 32-unit grid. At side 16 the factor is 0.5, so the
            // body rectangle (5, 4, 16, 25) covers (2.5, 2, 8, 12.5) in pixels, and the pen widths
            // shrink with it.
            p.scale(lado / 32.0, lado / 32.0);
            p.setPen(QPen(QColor(20, 20, 20), 1.5));
            p.setBrush(QColor(200, 30, 30));
            p.drawRoundedRect(QRectF(5, 4, 16, 25), 2, 2);
            p.setBrush(QColor(230, 240, 200));
            p.drawRect(QRectF(8, 7, 10, 6));
            // The brush is cleared before the hose because drawPath would otherwise fill the area
            // the curve encloses.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(20, 20, 20), 2));
            QPainterPath mangueira;
            mangueira.moveTo(21, 10);
            mangueira.cubicTo(28, 10, 28, 18, 27, 24);
            p.drawPath(mangueira);
            // The nozzle is a small filled rectangle at the hose's lower end.
            p.setBrush(QColor(20, 20, 20));
            p.drawRect(QRectF(25, 23, 4, 5));
        });
        // Each side is added as a separate pixmap, so Qt can pick the closest size for the tray or
        // a menu.
        icone.addPixmap(parcial.pixmap(lado, lado));
    }
    return icone;
}

QIcon IconeAlerta() {
    // The pump is built once and reused for every side. The lambda takes it by reference, which
    // holds because Desenha runs the callback before it returns.
    const QIcon bomba = IconePrograma();
    QIcon icone;
    for (int lado : {16, 22, 32, 48}) {
        const QIcon parcial = Desenha(lado, [lado, &bomba](QPainter& p) {
            // The pump is drawn before the scale: its pixmap already has the target side, and
            // drawing it after scaling to 16 would shrink it to 8 pixels.
            p.drawPixmap(0, 0, bomba.pixmap(lado, lado));
            p.scale(lado / 32.0, lado / 32.0);
            // A yellow triangle with an exclamation mark over the lower right.
            Poligono(p, QPolygonF{{22, 12}, {32, 31}, {12, 31}}, QPen(QColor(20, 20, 20), 1.5),
                     QColor(255, 200, 0));
            p.setPen(QPen(QColor(20, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
            // A round-capped line of width 3 and a point below it form the exclamation mark. The
            // round cap makes the point a dot.
            p.drawLine(QPointF(22, 18), QPointF(22, 25));
            p.drawPoint(QPointF(22, 28.5));
        });
        icone.addPixmap(parcial.pixmap(lado, lado));
    }
    return icone;
}

QIcon IconeEncerrantes() {
    // A totalizer counter.
    return Desenha(16, [](QPainter& p) {
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(250, 250, 250));
        // The .5 offsets put a 1-pixel outline on pixel centres, so it stays sharp under
        // antialiasing.
        p.drawRect(QRectF(0.5, 3.5, 15, 9));
        p.setPen(QColor(0, 0, 140));
        Letreiro(p, QRectF(0.5, 3.5, 15, 9), 8, QStringLiteral("123"));
    });
}

QIcon IconeAlteraPreco() {
    // A price tag.
    return Desenha(16, [](QPainter& p) {
        Poligono(p, QPolygonF{{1, 5}, {10, 5}, {15, 8}, {10, 11}, {1, 11}},
                 QPen(QColor(120, 80, 0), 1), QColor(250, 200, 60));
        p.setBrush(Qt::white);
        // The tag's hole keeps the outline pen that Poligono set.
        p.drawEllipse(QPointF(11, 8), 1.2, 1.2);
        p.setPen(QColor(60, 40, 0));
        Letreiro(p, QRectF(1, 5, 9, 6), 7, QStringLiteral("$"));
    });
}

QIcon IconeDataHora() {
    // A clock face.
    return Desenha(16, [](QPainter& p) {
        p.setPen(QPen(QColor(30, 30, 90), 1.2));
        p.setBrush(QColor(235, 240, 255));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(QColor(30, 30, 30), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
        p.drawLine(QPointF(8, 8), QPointF(11.5, 9.5));
    });
}

QIcon IconeBloqueio() {
    // A padlock.
    return Desenha(16, [](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 2));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree. 180 * 16 sweeps from 3 o'clock over the top to
        // 9 o'clock, forming the shackle. Its legs continue from y 6, the middle of the arc's box,
        // down into the body.
        p.drawArc(QRectF(4, 1, 8, 10), 0, 180 * 16);
        p.drawLine(QPointF(4, 6), QPointF(4, 8));
        p.drawLine(QPointF(12, 6), QPointF(12, 8));
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(230, 180, 40));
        // The body is drawn after the shackle so that it covers the ends of the legs.
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1, 1);
        p.setBrush(QColor(60, 40, 0));
        p.drawEllipse(QPointF(8, 11.5), 1.2, 1.2);
    });
}

QIcon IconeConferencia() {
    // Two bars side by side and a check mark: the numbers agree.
    return Desenha(16, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 170));
        p.drawRect(QRectF(1, 5, 4, 10));
        p.setBrush(QColor(90, 170, 80));
        p.drawRect(QRectF(6, 5, 4, 10));
        p.setPen(QPen(QColor(0, 120, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(12, 7), QPointF(15, 1.5)}));
    });
}
