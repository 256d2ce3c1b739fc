// Renders the editor's pictures from their SVG sources into PNG files.
//   render_images OUT_DIR SVG_DIR [ALIAS_FILE]
// Each SVG under SVG_DIR becomes OUT_DIR/<same relative path>.png, at the
// width and height the SVG declares.
// ALIAS_FILE lets one source give several pictures. Each line reads
//   target.png = source.svg [WIDTHxHEIGHT]
// with the target relative to OUT_DIR and the source relative to the alias
// file's folder; the size is optional and defaults to the SVG's own size.
// Blank lines, lines starting with '#' and the rest of a line from a '#'
// that follows a blank are ignored.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>

namespace {

// Renders one SVG into target at the given size (the SVG's own size when
// empty). Returns false and reports on stderr when anything fails.
bool render(const QString &source, const QString &target, QSize size)
{
    QSvgRenderer svg(source);
    if (!svg.isValid()) {
        std::fprintf(stderr, "invalid svg: %s\n", qPrintable(source));
        return false;
    }
    if (size.isEmpty())
        size = svg.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "svg without a size: %s\n", qPrintable(source));
        return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&p);
    p.end();
    if (!img.save(target, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
        return false;
    }
    return true;
}

// Renders every entry of the alias file; returns the number of failures.
int render_aliases(const QDir &out, const QString &aliasPath)
{
    QFile file(aliasPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(aliasPath));
        return 1;
    }
    const QDir base = QFileInfo(aliasPath).absoluteDir();
    static const QRegularExpression commentRe(QStringLiteral("\\s#.*$"));
    static const QRegularExpression sizeRe(QStringLiteral("^(.*\\.svg)\\s+(\\d+)x(\\d+)$"));
    int failures = 0;
    int lineNo = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        line.remove(commentRe);
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "%s:%d: expected 'target = source'\n", qPrintable(aliasPath), lineNo);
            ++failures;
            continue;
        }
        const QString target = line.left(eq).trimmed();
        QString source = line.mid(eq + 1).trimmed();
        QSize size;
        const QRegularExpressionMatch m = sizeRe.match(source);
        if (m.hasMatch()) {
            source = m.captured(1).trimmed();
            size = QSize(m.captured(2).toInt(), m.captured(3).toInt());
        }
        if (target.isEmpty() || source.isEmpty()) {
            std::fprintf(stderr, "%s:%d: empty target or source\n", qPrintable(aliasPath), lineNo);
            ++failures;
            continue;
        }
        if (!render(base.filePath(source), out.filePath(target), size))
            ++failures;
    }
    return failures;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: render_images OUT_DIR SVG_DIR [ALIAS_FILE]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDir src(QString::fromLocal8Bit(argv[2]));
    int failures = 0;
    QDirIterator it(src.path(), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString rel = src.relativeFilePath(path);
        rel.chop(4);
        if (!render(path, out.filePath(rel + QStringLiteral(".png")), QSize()))
            ++failures;
    }
    if (argc == 4)
        failures += render_aliases(out, QString::fromLocal8Bit(argv[3]));
    return failures ? 1 : 0;
}
