// Draws the program's icon from its glyph: a scalable SVG and the PNG sizes desktops ask for,
// laid out as share/icons/hicolor/<size>/apps/app.quillbarrow.<ext> under the given folder.
#include "ui/notices/Toast.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

const QString iconName = QStringLiteral("app.quillbarrow");
// Shared by the SVG and the PNG drawing, so both forms keep the same colours.
const QColor tile(0x3f, 0x51, 0xb5);
const QColor ink(Qt::white);

// The tile fills the canvas with a margin of 1/16; the glyph sits within 1/5 of the tile's edge.
QRectF tileRect(qreal side) { return QRectF(side / 16, side / 16, side * 14 / 16, side * 14 / 16); }
// For a side of 256 the tile runs from 16 to 240, the inset is 224 / 5 = 44.8, and the glyph box
// runs from 60.8 to 195.2.
QRectF glyphRect(qreal side)
{
    const QRectF box = tileRect(side);
    const qreal inset = box.width() / 5;
    return box.adjusted(inset, inset, -inset, -inset);
}

// Writes absolute M, L and C commands. Subpaths are not closed with Z, which a fill doesn't need,
// as it closes them by itself.
QString svgPathData(const QPainterPath& path)
{
    QString data;
    QTextStream out(&data);
    out.setRealNumberPrecision(6);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            out << 'M' << element.x << ' ' << element.y << ' ';
            break;
        case QPainterPath::LineToElement:
            out << 'L' << element.x << ' ' << element.y << ' ';
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic curve as three elements in a row: the first control point, then
            // the second one and the end point as data elements.
            const QPainterPath::Element second = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            out << 'C' << element.x << ' ' << element.y << ' ' << second.x << ' ' << second.y << ' ' << end.x << ' '
                << end.y << ' ';
            // Steps over the two data elements just written, so the loop doesn't meet them again.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return data.trimmed();
}

// QSaveFile replaces the target only on commit, so a failed write leaves an earlier icon as it
// was. A folder that can't be made shows up as a failed open.
bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QByteArray svg()
{
    constexpr qreal side = 256;
    const QRectF box = tileRect(side);
    const QPainterPath glyph = qb::Toast::glyphPath(glyphRect(side)).simplified();
    QString text;
    QTextStream out(&text);
    // The corner radius is 0.22 of the tile's width, here 49.28, the same share as in the PNGs.
    // SVG uses rx for ry when ry is absent.
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        << "  <rect x=\"" << box.x() << "\" y=\"" << box.y() << "\" width=\"" << box.width() << "\" height=\""
        << box.height() << "\" rx=\"" << box.width() * 0.22 << "\" fill=\"" << tile.name() << "\"/>\n"
        << "  <path fill=\"" << ink.name() << "\" fill-rule=\"nonzero\" d=\"" << svgPathData(glyph) << "\"/>\n"
        << "</svg>\n";
    return text.toUtf8();
}

// Each size is drawn from the path itself instead of being scaled down. At 16 pixels the tile is
// 14 wide and the glyph box 8.4.
QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; this clears them and leaves the margin and corners
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    const QRectF box = tileRect(side);
    painter.drawRoundedRect(box, box.width() * 0.22, box.width() * 0.22);
    painter.setBrush(ink);
    painter.drawPath(qb::Toast::glyphPath(glyphRect(side)));
    // The painter must let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed.
    // The offscreen one needs no display, so this can run in a build.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Checked after the application is built, since Qt removes the options it recognises from argc
    // and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: qb-icons FOLDER\n");
        return 2;
    }
    const QString top = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/share/icons/hicolor/");
    bool written = write(top + QStringLiteral("scalable/apps/") + iconName + QStringLiteral(".svg"), svg());
    // Both %1 marks take the same number, giving 48x48. After a first failure the && skips drawing
    // and writing the remaining sizes.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        written = written
                  && write(top + QStringLiteral("%1x%1/apps/").arg(side) + iconName + QStringLiteral(".png"), png(side));
    if (!written) {
        std::fprintf(stderr, "qb-icons: could not write the icons under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
