/*
 * Sample entries become overlay row values, and a small QML scene draws them in a window that is
 * not shown, so that their pixels can be checked. The test saves a picture and installs an image
 * store over its folder in the engine; then sampleRows() supplies the model that drawRows()
 * renders for each theme and pinned state, and colours() tells a drawn picture from a blank one.
 * The install comes before the drawing because the image row names a file in that store. The last
 * part asks the same engine for one row's drag picture.
 */
#include "clipboard/content/ImageStore.h"
#include "models/Theme.h"
#include "ui/overlay/RowImages.h"
#include "ui/overlay/RowValues.h"
#include "ui/theme/ThemeValues.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QIcon>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace qb;

namespace {

Entry entry(const QString& value, qint64 secondsAgo)
{
    Entry e;
    e.current().value = value;
    e.current().date = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    return e;
}

/// One row of each kind, first as it is, then pinned.
QVariantList sampleRows(bool pinnedRows = false)
{
    const rowValues::Context context{.pinChord = rowValues::pinChord(Settings{})};
    Entry text = entry("<b>Hello</b> <img src=\"https://example.com/x.png\">", 300);
    text.versions.append(EntryVersion{.value = QStringLiteral("older")});
    Entry pinned = entry("Pinned note", 30);
    pinned.pinnedAt = QDateTime::currentDateTimeUtc();
    Entry image = entry("", 7200);
    // The file name must match the picture the test saves in the store's folder. The 640 by 480 is
    // the entry's own record and is not taken from that file, which is 320 by 160.
    image.current().image = StoredImage{.type = "public.png", .file = "sample.png", .byteCount = 48000,
                                        .pixelWidth = 640, .pixelHeight = 480, .text = QStringLiteral("Invoice 42")};
    // 90000 seconds is 25 hours, which gives this row an age of over a day; the other entries are
    // between 10 seconds and 2 hours old.
    Entry files = entry("", 90000);
    files.current().files = FileList{{QStringLiteral("/etc/hostname"), QStringLiteral("/gone/report.pdf")}};
    Action action;
    action.name = QStringLiteral("upper");
    action.description = QStringLiteral("Upper-case the text");
    Entry list = entry("a\nb\nc", 10);
    list.name = QStringLiteral("todo");
    list.current().list = ListValue{{"a", "b", "c"}};
    // The dates must be set before the return below works out the row values from these entries.
    // The pinned entry has its date already.
    if (pinnedRows)
        for (Entry* e : {&text, &image, &files, &list})
            e->pinnedAt = QDateTime::currentDateTimeUtc();
    return {rowValues::of(OverlayRow::item(text), context),     rowValues::of(OverlayRow::item(pinned), context),
            rowValues::of(OverlayRow::item(image), context),    rowValues::of(OverlayRow::item(files), context),
            rowValues::of(OverlayRow::action(action), context), rowValues::of(OverlayRow::variable(list), context)};
}

QImage drawRows(QQmlEngine& engine, const Theme& theme, ThemeAppearance scheme, bool pinnedAndSelected)
{
    QQmlComponent component(&engine);
    // The extra 16 of height is the column's margin of 8 above and below. In the delegate, parent
    // is the Column and parent.parent the Rectangle, so another item put between them would break
    // the theme and selection lookups.
    component.setData(R"(
        import QtQuick
        import Quillbarrow
        Rectangle {
            property themeValues theme
            property var rows: []
            property bool allSelected: false
            width: 480
            height: column.implicitHeight + 16
            color: theme.groundColor
            Column {
                id: column
                x: 8; y: 8; width: parent.width - 16; spacing: 2
                Repeater {
                    model: rows
                    RowContent { width: column.width; theme: parent.parent.theme; row: modelData; index: model.index; selected: parent.parent.allSelected }
                }
            }
        })",
                      QUrl(QStringLiteral("qrc:/qt/qml/Quillbarrow/RowsSample.qml")));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{"theme", QVariant::fromValue(themeValues::of(theme, scheme, themeValues::desktopAccent()))}, {"rows", sampleRows(pinnedAndSelected)},
         {"allSelected", pinnedAndSelected}}));
    // A QML error leaves no item: the error text is recorded as a failure, and the null image
    // returned stops the test at its first assertion.
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) {
        ADD_FAILURE() << component.errorString().toStdString();
        return {};
    }
    // Setting the parent item places the scene in the window for drawing, while made goes on
    // owning it. That is why it is taken out again after the grab.
    QQuickWindow window;
    item->setParentItem(window.contentItem());
    window.resize(int(item->width()), int(item->height()));
    QImage image = window.grabWindow();
    item->setParentItem(nullptr);
    // The pictures the item showed go back to the shared cache, which a window that never
    // showed would otherwise leave holding them for good: emptied here.
    made.reset();
    window.releaseResources();
    return image;
}

// Reads every second pixel both ways, about a quarter of the picture, and counts the distinct
// values. A null image gives 0.
int colours(const QImage& image)
{
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

TEST(RowViews, EveryKindDrawsInPaperAndGraphiteAndAsADragPicture)
{
    QTemporaryDir folder;
    ImageStore images(folder.path());
    QImage sample(320, 160, QImage::Format_RGB32);
    sample.fill(QColor(70, 130, 180));
    // The painter is a temporary, so painting has ended by the end of this statement and the image
    // can be saved.
    QPainter(&sample).fillRect(0, 0, 160, 80, QColor(240, 200, 60));
    ASSERT_TRUE(sample.save(folder.filePath(QStringLiteral("sample.png"))));
    QQmlEngine engine;
    rowImages::install(engine, &images);
    const struct {
        const Theme& theme;
        ThemeAppearance scheme;
        const char* name;
    } looks[] = {{Theme::paper(), ThemeAppearance::light, "paper"}, {Theme::graphite(), ThemeAppearance::dark, "graphite"}};
    for (const auto& look : looks)
        for (bool pinned : {false, true}) {
        const QImage image = drawRows(engine, look.theme, look.scheme, pinned);
        ASSERT_FALSE(image.isNull()) << look.name;
        // Six rows of more than 24 each on average: a row that collapsed to nothing would tend to
        // pull the height under 144.
        EXPECT_GT(image.height(), 6 * 24) << look.name;
        EXPECT_GT(colours(image), 20) << look.name;
        // With the variable set to "shot", the pinned paper look is saved as
        // "shot-paper-pinned.png".
        if (qEnvironmentVariableIsSet("QB_ROWS_SHOT"))
            image.save(qEnvironmentVariable("QB_ROWS_SHOT") + u'-' + QLatin1String(look.name) +
                       (pinned ? "-pinned" : "") + ".png");
    }
    const QImage picture = rowImages::picture(engine, sampleRows()[0].toMap(), 0, 360);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 360);
    EXPECT_GT(picture.height(), 20);
    EXPECT_LT(picture.height(), 80);
    if (qEnvironmentVariableIsSet("QB_ROWS_SHOT"))
        picture.save(qEnvironmentVariable("QB_ROWS_SHOT") + "-picture.png");
}

} // namespace
