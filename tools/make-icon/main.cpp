// make-icon FOLDER: draws the application icon and writes the hicolor theme tree under FOLDER:
// hicolor/NxN/apps/org.tamsorel.Orvanta.png for N = 16 ... 512 and
// hicolor/scalable/apps/org.tamsorel.Orvanta.svg. The build runs it; the install copies the tree.
#include "IconPainter.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

constexpr char kIconName[] = "org.tamsorel.Orvanta";
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

bool Fail(const QString &what) {
    std::fprintf(stderr, "make-icon: cannot write %s\n", qPrintable(what));
    return false;
}

bool WriteSvg(const QString &path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kIconDesignSide, kIconDesignSide));
    svg.setViewBox(QRect(0, 0, kIconDesignSide, kIconDesignSide));
    svg.setTitle(QStringLiteral("Orvanta"));
    svg.setDescription(QStringLiteral("A wall of pictures in a 3D scene"));
    QPainter painter;
    if (!painter.begin(&svg))
        return Fail(path);
    PaintAppIcon(painter);
    return painter.end() || Fail(path);
}

} // namespace

int main(int argc, char **argv) {
    // Drawing needs no screen: let the build run this on any machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor"));
    for (int side : kSizes) {
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(side));
        const QString path = folder + QLatin1Char('/') + QLatin1String(kIconName) + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !AppIconImage(side).save(path, "PNG"))
            return Fail(path), 1;
    }
    const QString scalable = root.filePath(QStringLiteral("scalable/apps"));
    const QString svg = scalable + QLatin1Char('/') + QLatin1String(kIconName) + QStringLiteral(".svg");
    if (!QDir().mkpath(scalable) || !WriteSvg(svg))
        return 1;
    return 0;
}
