#pragma once
// The application icon: a wall of six pictures standing at an angle in front of a blue sky, in
// a rounded square. Drawn with QPainter into a 256 x 256 design square that the painter's
// transform maps onto the target (an image of any size, or an SVG document).

#include <QImage>

class QPainter;

inline constexpr int kIconDesignSide = 256;

// Paints the icon into the square (0, 0) - (256, 256) of the painter's coordinates.
void PaintAppIcon(QPainter &painter);

// The icon as a side x side ARGB picture with a transparent surround.
QImage AppIconImage(int side);
