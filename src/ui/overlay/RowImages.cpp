#include "ui/overlay/RowImages.h"

#include "clipboard/content/ImageStore.h"
#include "models/Theme.h"
#include "ui/qml/QmlModule.h"
#include "ui/overlay/RowDragHandle.h"
#include "ui/overlay/RowValues.h"
#include "ui/theme/ThemeValues.h"
#include "ui/overlay/WrappingHStack.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace qb::rowImages {

namespace {

/// The sizes the rows draw these images at, in points.
constexpr QSize thumbnailSize{64, 30};
constexpr QSize appIconSize{11, 11};
constexpr QSize fileIconSize{20, 20};

QString decoded(const QString& id)
{
    return QUrl::fromPercentEncoding(id.toUtf8());
}

QSize wanted(const QSize& requested, const QSize& fallback)
{
    return requested.isValid() && !requested.isEmpty() ? requested : fallback;
}

class ThumbnailProvider : public QQuickImageProvider {
public:
    explicit ThumbnailProvider(ImageStore* images) : QQuickImageProvider(Image), m_images(images) {}

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        const QString file = decoded(id);
        // A stored image is a file of the image folder; nothing reaches outside it.
        if (!m_images || file.isEmpty() || file.contains(u'/') || file == QLatin1String("..") ||
            file == QLatin1String("."))
            return {};
        const std::optional<QImage> thumbnail =
            m_images->thumbnail(StoredImage{.file = file}, QSizeF(wanted(requestedSize, thumbnailSize)));
        if (!thumbnail)
            return {};
        if (size)
            *size = thumbnail->size();
        return *thumbnail;
    }

private:
    ImageStore* m_images;
};

class IconProvider : public QQuickImageProvider {
public:
    enum class Kind { app, file };
    explicit IconProvider(Kind kind) : QQuickImageProvider(Pixmap), m_kind(kind) {}

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        // Without a desktop that names an icon theme, the icons come from the common one; the
        // theme is asked while it is set, since icons are looked up when they are drawn.
        const QString desktopTheme = QIcon::themeName();
        const bool borrowed = desktopTheme.isEmpty() || desktopTheme == QLatin1String("hicolor");
        if (borrowed)
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        QPixmap pixmap = draw(decoded(id), wanted(requestedSize, m_kind == Kind::app ? appIconSize : fileIconSize));
        if (borrowed)
            QIcon::setThemeName(desktopTheme);
        if (size)
            *size = pixmap.size();
        return pixmap;
    }

private:
    QPixmap draw(const QString& name, const QSize& side) const
    {
        QIcon icon;
        if (m_kind == Kind::app) {
            icon = AppIcons::shared().icon(name).value_or(QIcon());
        } else {
            static const QMimeDatabase mimes;
            // A file that has gone still has a name to guess its kind from.
            const QMimeType type = mimes.mimeTypeForFile(name, QFileInfo(name).exists() ? QMimeDatabase::MatchDefault
                                                                                      : QMimeDatabase::MatchExtension);
            icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
            if (icon.isNull())
                icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
        }
        return icon.isNull() ? QPixmap() : icon.pixmap(side);
    }

    Kind m_kind;
};

} // namespace

void install(QQmlEngine& engine, ImageStore* images)
{
    qRegisterMetaType<DragPayload>();
    qmlModule::prepare(engine);
    // Some platforms look for icon themes only in the program's resources; the system's icon
    // folders hold the file kinds' and the applications' icons.
    QStringList searched = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (const QString icons = data + QStringLiteral("/icons"); !searched.contains(icons) && QFileInfo(icons).isDir())
            searched.append(icons);
    QIcon::setThemeSearchPaths(searched);
    if (!engine.imageProvider(QStringLiteral("thumbnail")))
        engine.addImageProvider(QStringLiteral("thumbnail"), new ThumbnailProvider(images));
    if (!engine.imageProvider(QStringLiteral("appicon")))
        engine.addImageProvider(QStringLiteral("appicon"), new IconProvider(IconProvider::Kind::app));
    if (!engine.imageProvider(QStringLiteral("fileicon")))
        engine.addImageProvider(QStringLiteral("fileicon"), new IconProvider(IconProvider::Kind::file));
}

QImage picture(QQmlEngine& engine, const QVariantMap& row, int index, qreal width)
{
    QQmlComponent component(&engine, qmlModule::file(QStringLiteral("RowPicture.qml")));
    std::unique_ptr<QObject> made(component.createWithInitialProperties({
        {QStringLiteral("theme"),
         QVariant::fromValue(themeValues::of(Theme::paper(), ThemeAppearance::light, themeValues::desktopAccent()))},
        {QStringLiteral("row"), row},
        {QStringLiteral("index"), index},
        {QStringLiteral("width"), width},
    }));
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item || width <= 0)
        return {};
    QQuickWindow window;
    window.setColor(Qt::transparent);
    item->setParentItem(window.contentItem());
    const QSize size(int(std::ceil(width)), int(std::ceil(item->implicitHeight())));
    if (size.isEmpty())
        return {};
    item->setHeight(size.height());
    window.resize(size);
    // A window never shown is drawn off screen for the grab.
    QImage image = window.grabWindow();
    item->setParentItem(nullptr);
    // The pictures the item showed go back to the shared cache, which a window that never
    // showed would otherwise leave holding them for good: emptied here.
    made.reset();
    window.releaseResources();
    return image;
}

RowDragHandle::Services dragServices(QQmlEngine& engine, const ImageStore& images, std::shared_ptr<Notices> notices)
{
    return {.images = &images,
            .notices = std::move(notices),
            .startDrag = nullptr,
            .picture = [&engine](const RowDragHandle& handle) {
                return picture(engine, handle.row(), handle.index(), handle.width());
            }};
}

} // namespace qb::rowImages
