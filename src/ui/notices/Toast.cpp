#include "ui/notices/Toast.h"

#include "models/Theme.h"
#include "platform/DesktopAppearance.h"
#include "store/AppState.h"
#include "ui/theme/GlyphView.h"
#include "ui/qml/QmlModule.h"
#include "ui/overlay/Spoken.h"
#include "ui/overlay/WindowShape.h"
#include "util/Text.h"
#include "util/Logging.h"

#include <QDebug>
#include <QPainter>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPathStroker>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qb {

namespace {

constexpr QChar lineSeparator(0x2028);
const QString ellipsis = QStringLiteral("\u2026");

QColor rgb(int red, int green, int blue, double opacity = 1)
{
    QColor color(red, green, blue);
    color.setAlphaF(float(opacity));
    return color;
}

// Every way a plain text breaks its own lines becomes one separator the layout keeps.
QString withLineSeparators(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QString(lineSeparator));
    result.replace(QLatin1Char('\n'), lineSeparator);
    result.replace(QLatin1Char('\r'), lineSeparator);
    return result;
}

QString withoutTrailingSpace(QString line)
{
    qsizetype end = line.size();
    while (end > 0 && (line.at(end - 1).isSpace() || line.at(end - 1) == lineSeparator))
        --end;
    line.truncate(end);
    return line;
}

void logOnce(bool& logged, const QString& message)
{
    if (logged)
        return;
    logged = true;
    qWarning().noquote() << message;
}

} // namespace

Toast::Toast(AppState& state, DesktopAppearance* appearance, QObject* parent)
    : QObject(parent), m_state(state), m_appearance(appearance)
{
    m_dismissWork.setSingleShot(true);
    // A coarse timer may fire a little early; a notice never goes before its time.
    m_dismissWork.setTimerType(Qt::PreciseTimer);
    connect(&m_dismissWork, &QTimer::timeout, this, &Toast::fade);
}

Toast::~Toast()
{
    // The fade drives an item of the panel, so it goes first.
    delete m_fade;
    delete m_panel;
}

void Toast::show(const QString& text, Tone tone, double duration)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, text, tone, duration] { showHere(text, tone, duration); }, Qt::QueuedConnection);
        return;
    }
    showHere(text, tone, duration);
}

void Toast::hide()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { hideHere(); }, Qt::QueuedConnection);
        return;
    }
    hideHere();
}

double Toast::alpha() const
{
    if (!m_panel || !m_panel->rootObject())
        return 0;
    return m_panel->rootObject()->opacity();
}

void Toast::showHere(const QString& text, Tone tone, double duration)
{
    ++m_generation;
    if (!m_panel)
        m_panel = makePanel();
    QQuickItem* root = m_panel ? m_panel->rootObject() : nullptr;
    if (!root)
        return;
    if (m_fade)
        m_fade->stop();

    const QFont labelFont = font();
    const Label label = makeLabel(text, labelFont);
    const Measurement size = measure(label);
    const ThemeAppearance scheme = dress(root);
    root->setProperty("text", label.lines.join(QLatin1Char('\n')));
    root->setProperty("labelFont", labelFont);
    root->setProperty("textColor", toneColor(tone, scheme));
    root->setProperty("glyphColor", labelColor(scheme));
    root->setProperty("lineHeight", label.lineHeight);
    root->setProperty("labelWidth", size.panelWidth - 40);
    root->setProperty("labelHeight", size.labelHeight);
    root->setOpacity(1);

    const QSize windowSize(int(std::ceil(size.panelWidth)), int(std::ceil(size.panelHeight)));
    // Sized now rather than when the window system confirms the new size, so no frame draws
    // the new text on the previous notice's layout.
    root->setSize(QSizeF(windowSize));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int x = area.x() + int(std::lround(area.width() / 2.0 - size.panelWidth / 2));
        const int y = area.y() + area.height() - int(bottomMargin) - windowSize.height();
        m_panel->setGeometry(QRect(QPoint(x, y), windowSize));
    } else {
        m_panel->resize(windowSize);
    }
    // Without a compositor an X server draws the transparent corners black; the shape keeps
    // them out of the window.
    if (windowShape::isNeeded()) {
        // A mask given before the window exists on the server would be dropped.
        m_panel->create();
        m_panel->setMask(windowShape::rounded(windowSize, cornerRadius));
    }
    m_panel->show();
    // The window is the last notice's, already shown: the new text is announced as new.
    Spoken::sayShown(root);

    const double seconds = delay(text, duration);
    m_dismissWork.start(int(std::min(seconds * 1000, double(INT_MAX))));
}

void Toast::hideHere()
{
    m_dismissWork.stop();
    if (m_fade)
        m_fade->stop();
    if (m_panel)
        m_panel->hide();
}

void Toast::fade()
{
    if (!m_fade || !m_panel)
        return;
    m_fadeGeneration = m_generation;
    m_fade->stop();
    m_fade->setStartValue(alpha());
    m_fade->setEndValue(0.0);
    m_fade->start();
}

QQuickView* Toast::makePanel()
{
    static bool noDisplayLogged = false;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen()) {
        logOnce(noDisplayLogged, QStringLiteral("Quillbarrow: no display to show notices on"));
        return nullptr;
    }
    auto* view = new QQuickView();
    qmlModule::prepare(*view->engine());
    view->setTitle(QStringLiteral("Quillbarrow notice"));
    view->setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                   | Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint);
    QSurfaceFormat format = view->format();
    format.setAlphaBufferSize(8);
    view->setFormat(format);
    view->setColor(Qt::transparent);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(qmlModule::file(QStringLiteral("Toast.qml")));
    if (!view->rootObject()) {
        for (const QQmlError& error : view->errors())
            qCWarning(logUI).noquote() << QStringLiteral("the notice view did not load: %1").arg(error.toString());
        delete view;
        return nullptr;
    }
    m_fade = new QPropertyAnimation(view->rootObject(), "opacity", this);
    m_fade->setDuration(int(fadeSeconds * 1000));
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // A notice shown since the fade began owns the panel now.
        if (m_panel && m_fadeGeneration == m_generation)
            m_panel->hide();
    });
    return view;
}

ThemeAppearance Toast::dress(QQuickItem* root)
{
    const ThemeSelection& selection = m_state.settings().theme;
    const std::vector<CustomTheme>& custom = m_state.themes();
    const ThemeAppearance scheme = drawnScheme(selection, custom, m_appearance);
    const Theme theme = selection.resolved(scheme, custom);

    const QColor ground = theme.groundColor(scheme);
    root->setProperty("groundColor", ground.isValid() ? ground : QColor(Qt::transparent));
    // A tint lies over a material only; a solid ground is the colour itself.
    const bool material = std::holds_alternative<Theme::Material>(theme.ground);
    root->setProperty("tintColor", material && theme.tint ? theme.tint->in(scheme) : QColor(Qt::transparent));
    return scheme;
}

QFont Toast::font()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

Toast::Label Toast::makeLabel(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const QString laid = withLineSeparators(text);

    struct Line {
        qsizetype start;
        qsizetype length;
    };
    QList<Line> lines;
    Label label;
    label.lineHeight = metrics.lineSpacing();

    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrapWidth);
        lines.append({line.textStart(), line.textLength()});
        label.fittingWidth = std::max(label.fittingWidth, line.naturalTextWidth());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append({0, 0});
    label.fittingWidth = std::ceil(label.fittingWidth);
    label.fittingHeight = double(lines.size()) * label.lineHeight;

    const auto lineText = [&](qsizetype i) { return withoutTrailingSpace(laid.mid(lines[i].start, lines[i].length)); };
    const qsizetype shown = std::min<qsizetype>(lines.size(), maxLines);
    for (qsizetype i = 0; i < shown; ++i)
        label.lines.append(lineText(i));
    if (lines.size() > maxLines) {
        const double width = measure(label).panelWidth - 40;
        QString rest = laid.mid(lines[maxLines - 1].start);
        rest.replace(lineSeparator, QLatin1Char(' '));
        QString last = metrics.elidedText(rest, Qt::ElideRight, width);
        if (!last.endsWith(ellipsis)) {
            // The rest would fit on one line only because the text broke it itself; the
            // ellipsis still says there is more.
            last = metrics.elidedText(lineText(maxLines - 1), Qt::ElideRight, width - metrics.horizontalAdvance(ellipsis));
            if (!last.endsWith(ellipsis))
                last += ellipsis;
        }
        label.lines.last() = last;
    }
    return label;
}

Toast::Measurement Toast::measure(const Label& label)
{
    Measurement m;
    m.labelHeight = std::min(label.fittingHeight, maxLines * label.lineHeight);
    m.panelWidth = std::clamp(label.fittingWidth + 40, minPanelWidth, maxPanelWidth);
    m.panelHeight = m.labelHeight + 90;
    return m;
}

double Toast::delay(const QString& text, double duration)
{
    const double reading = std::min(6.0, double(text::characterCount(text)) / 22 + 1.2);
    return std::max(reading, duration);
}

namespace {

/// The glyph at its drawing size, and the edges of its pieces.
struct Glyph {
    QPainterPath shape;
    QPainterPath edges;
};

/// Uniting and subtracting the pieces is slow enough to show in start-up (the tray draws the
/// glyph there), and the result never changes.
const Glyph& drawnGlyph()
{
    static const Glyph glyph = [] {
        // Drawn on a 1024-unit grid whose y axis grows downward, as Qt's does.
        // The pieces are united rather than left to the winding rule: the mirrored ear runs the
        // other way round and would cancel out where it overlaps the clip.
        QPainterPath leftEar;
        leftEar.moveTo(336, 300);
        leftEar.cubicTo(272, 262, 206, 200, 182, 100);
        leftEar.cubicTo(282, 142, 336, 212, 366, 272);
        leftEar.closeSubpath();
        QPainterPath rightEar;
        rightEar.moveTo(688, 300);
        rightEar.cubicTo(752, 262, 818, 200, 842, 100);
        rightEar.cubicTo(742, 142, 688, 212, 658, 272);
        rightEar.closeSubpath();
        QPainterPath body;
        body.addRoundedRect(QRectF(272, 252, 480, 556), 76, 76);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(404, 190, 216, 116), 48, 48);
        const QPainterPath figure = leftEar.united(rightEar).united(body).united(clip);

        QPainterPath face;
        face.setFillRule(Qt::WindingFill);
        face.addEllipse(QRectF(364, 448, 104, 104));
        face.addEllipse(QRectF(556, 448, 104, 104));
        QPainterPath smile;
        smile.moveTo(404, 634);
        smile.quadTo(512, 706, 620, 634);
        QPainterPathStroker stroker;
        stroker.setWidth(42);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setMiterLimit(10);
        face.addPath(stroker.createStroke(smile));

        // Where the pieces overlap, their edges lie inside the figure, under its fill; the face
        // lies well inside the body, so the edges near a hole are the hole's own.
        QPainterPath edges;
        for (const QPainterPath* piece : {&leftEar, &rightEar, &body, &clip, &face})
            edges.addPath(*piece);
        return Glyph{figure.subtracted(face), edges};
    }();
    return glyph;
}

/// Maps the glyph's grid onto `rect`, the glyph as large as fits and centred.
QTransform fitting(const QRectF& rect)
{
    const QRectF box = drawnGlyph().shape.boundingRect();
    QTransform fit;
    if (box.isEmpty() || rect.isEmpty())
        return fit;
    const double scale = std::min(rect.width() / box.width(), rect.height() / box.height());
    fit.translate(rect.center().x(), rect.center().y());
    fit.scale(scale, scale);
    fit.translate(-box.center().x(), -box.center().y());
    return fit;
}

} // namespace

QPainterPath Toast::glyphPath(const QRectF& rect)
{
    return fitting(rect).map(drawnGlyph().shape);
}

QPainterPath Toast::glyphEdges(const QRectF& rect)
{
    return fitting(rect).map(drawnGlyph().edges);
}

QColor Toast::labelColor(ThemeAppearance scheme)
{
    return scheme == ThemeAppearance::dark ? rgb(255, 255, 255, 0.85) : rgb(0, 0, 0, 0.85);
}

QColor Toast::toneColor(Tone tone, ThemeAppearance scheme)
{
    const bool dark = scheme == ThemeAppearance::dark;
    switch (tone) {
    case Tone::plain:
        break;
    case Tone::warning:
        return dark ? rgb(255, 159, 10) : rgb(255, 149, 0);
    case Tone::failure:
        return dark ? rgb(255, 69, 58) : rgb(255, 59, 48);
    }
    return labelColor(scheme);
}

} // namespace qb
