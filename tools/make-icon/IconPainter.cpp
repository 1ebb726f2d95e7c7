#include "IconPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>

namespace {

// The wall's plane turned about its vertical axis and seen by a pinhole camera: a point (x, y)
// of the wall (units of one picture slot) lands at this design-square position.
QPointF Project(double x, double y) {
    constexpr double kTurn = 0.62;        // radians the wall is turned away on the right
    constexpr double kCameraDistance = 6.0;
    constexpr double kFocal = 400.0;
    const double depth = kCameraDistance + x * std::sin(kTurn);
    const double px = x * std::cos(kTurn);
    return {128.0 + 12.0 + kFocal * px / depth, 120.0 - kFocal * y / depth};
}

QPolygonF Quad(double x0, double y0, double x1, double y1) {
    return QPolygonF({Project(x0, y0), Project(x1, y0), Project(x1, y1), Project(x0, y1)});
}

struct PictureLook {
    QColor sky, ground, sun;
};

// One small landscape per slot, so the planes read as different photos.
constexpr std::array<std::array<int, 9>, 6> kLooks = {{
    {255, 196, 120, 196, 92, 60, 255, 240, 170},   // sunset over red rocks
    {120, 200, 250, 70, 160, 80, 255, 250, 200},    // green hills under a blue sky
    {250, 170, 200, 120, 80, 160, 255, 255, 255},   // violet dusk
    {170, 220, 255, 40, 110, 170, 255, 250, 220},   // sea
    {200, 230, 250, 230, 230, 240, 255, 220, 120},  // snow
    {255, 220, 140, 160, 120, 60, 255, 120, 60},    // desert
}};

void PaintPicture(QPainter &p, double x0, double y0, double x1, double y1, int look) {
    const auto &c = kLooks[look];
    const PictureLook colours{QColor(c[0], c[1], c[2]), QColor(c[3], c[4], c[5]), QColor(c[6], c[7], c[8])};
    // White mount with a soft shadow edge.
    p.setPen(QPen(QColor(20, 40, 90, 140), 2.0));
    p.setBrush(QColor(250, 250, 252));
    p.drawPolygon(Quad(x0, y0, x1, y1));
    const double m = 0.07;
    p.setPen(Qt::NoPen);
    p.setBrush(colours.sky);
    p.drawPolygon(Quad(x0 + m, y0 - m, x1 - m, y1 + m));
    // Ground: the lower part, with a hill rising to the right.
    const double mid = y1 + m + (y0 - y1 - 2 * m) * 0.42;
    QPolygonF ground({Project(x0 + m, mid - 0.05), Project((x0 + x1) / 2, mid + 0.08), Project(x1 - m, mid - 0.02),
                      Project(x1 - m, y1 + m), Project(x0 + m, y1 + m)});
    p.setBrush(colours.ground);
    p.drawPolygon(ground);
    // Sun: a small disc in the sky.
    const QPointF sun = Project(x0 + (x1 - x0) * 0.7, y0 - (y0 - y1) * 0.27);
    const double r = std::abs(Project(x0, 0).x() - Project(x0 + 0.12, 0).x());
    p.setBrush(colours.sun);
    p.drawEllipse(sun, r, r);
}

} // namespace

void PaintAppIcon(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing);
    // The sky: a rounded square shading from deep to light blue, like the viewer's sky dome.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(12, 12, 232, 232), 44, 44);
    QLinearGradient sky(0, 12, 0, 244);
    sky.setColorAt(0.0, QColor(40, 84, 178));
    sky.setColorAt(0.65, QColor(115, 153, 230));
    sky.setColorAt(1.0, QColor(196, 214, 246));
    p.setPen(QPen(QColor(24, 50, 110), 3.0));
    p.setBrush(sky);
    p.drawPath(tile);

    // The wall: three columns and two rows of pictures, the nearest on the left.
    constexpr double kSlot = 1.0, kGap = 0.14, kWidth = kSlot - kGap, kHeight = 0.66;
    int look = 0;
    for (int row = 0; row < 2; ++row) {
        const double top = row == 0 ? kHeight + kGap / 2 : -kGap / 2;
        for (int column = 0; column < 3; ++column) {
            const double left = -1.5 + column * kSlot + kGap / 2;
            PaintPicture(p, left, top, left + kWidth, top - kHeight, look++);
        }
    }

    // The selection ring under the first picture, as the viewer draws it.
    p.setPen(QPen(QColor(255, 176, 40), 6.0));
    p.setBrush(Qt::NoBrush);
    const QPointF under = Project(-1.5 + kSlot / 2, -kHeight - kGap / 2 - 0.16);
    p.drawEllipse(under, 36.0, 8.0);
}

QImage AppIconImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(double(side) / kIconDesignSide, double(side) / kIconDesignSide);
    PaintAppIcon(painter);
    painter.end();
    return image;
}
