// Renders the editor's pictures from their SVG sources into PNG files.
//   render_images OUT_DIR SVG_DIR
// Each SVG under SVG_DIR becomes OUT_DIR/<same relative path>.png, at the
// width and height the SVG declares.
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_images OUT_DIR SVG_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDir src(QString::fromLocal8Bit(argv[2]));
    int failures = 0;
    QDirIterator it(src.path(), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QSvgRenderer svg(path);
        if (!svg.isValid()) {
            std::fprintf(stderr, "invalid svg: %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        QString rel = src.relativeFilePath(path);
        rel.chop(4);
        const QString target = out.filePath(rel + QStringLiteral(".png"));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QImage img(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.end();
        if (!img.save(target)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
