// Renders an SVG file to a square PNG of the given size: the icon's sizes for the icon theme, made at
// build time from the one drawing. Usage: RenderIcon SVG SIZE PNG
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Painting on an image needs no application object, so the build needs no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    bool sizeRead = false;
    const int size = arguments.value(2).toInt(&sizeRead);
    if (arguments.size() != 4 || !sizeRead || size < 1 || size > 4096) {
        std::fprintf(stderr, "usage: RenderIcon SVG SIZE PNG\n");
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "RenderIcon: %s is not a drawing\n", qPrintable(arguments.at(1)));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QSaveFile file(arguments.at(3));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "RenderIcon: cannot write %s\n", qPrintable(arguments.at(3)));
        return 1;
    }
    return 0;
}
