#include "ui/preferences/appearance/ThemePreview.h"

#include "models/OverlayRow.h"
#include "ui/qml/QmlModule.h"
#include "ui/overlay/RowValues.h"
#include "ui/theme/ThemeValues.h"

#include <QQuickItem>

namespace qb {

namespace {

Entry sample(const QString& text, qint64 secondsAgo, const QString& appId, const QString& appName)
{
    Entry entry;
    EntryVersion& version = entry.current();
    version.value = text;
    version.date = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    if (std::optional<SourceApp> app = SourceApp::make(appId, appName))
        version.app = *app;
    return entry;
}

void polishAll(QQuickItem* item)
{
    for (QQuickItem* child : item->childItems())
        polishAll(child);
    item->ensurePolished();
}

} // namespace

const ThemePreview::Samples& ThemePreview::samples()
{
    // A function-local static is built once even when reached from two threads at once.
    static const Samples built = [] {
        Samples s;
        s.items.push_back(sample(QStringLiteral("git log --oneline --since='1 week ago' | wc -l"), 120,
                                 QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")));
        s.items.push_back(sample(QStringLiteral("Nov 18 2026 2:30 PM EST"), 1080, QStringLiteral("org.gnome.Evolution"),
                                 QStringLiteral("Mail")));
        const std::vector<Action> library = Action::standardLibrary();
        const auto jira = std::find_if(library.begin(), library.end(),
                                       [](const Action& a) { return a.name == QStringLiteral("jira-link"); });
        if (jira != library.end())
            s.action = *jira;
        else if (!library.empty())
            s.action = library.front();
        return s;
    }();
    return built;
}

ThemePreview::ThemePreview(QWidget* parent) : QQuickWidget(parent)
{
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The theme's own corners show the pane behind them.
    setClearColor(Qt::transparent);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    qmlModule::prepare(*engine());
    setSource(qmlModule::file(QStringLiteral("ThemePreview.qml")));
    // The rows are stacked when the scene is next laid out, so the height follows them then:
    // on the next turn, as measuring from inside the change would lay the columns out again
    // while they are being laid out.
    if (QQuickItem* root = rootObject())
        connect(root, &QQuickItem::implicitHeightChanged, this, &ThemePreview::fitHeight, Qt::QueuedConnection);
}

void ThemePreview::setTheme(const Theme& theme, ThemeAppearance scheme)
{
    QQuickItem* root = rootObject();
    if (!root)
        return;
    const rowValues::Context context{.pinChord = rowValues::pinChord(Settings{})};
    QVariantList rows;
    for (const Entry& entry : samples().items)
        rows.append(rowValues::of(OverlayRow::item(entry), context));
    if (samples().action)
        rows.append(rowValues::of(OverlayRow::action(*samples().action), context));
    root->setProperty("theme", QVariant::fromValue(themeValues::of(theme, scheme, themeValues::desktopAccent())));
    root->setProperty("rows", rows);
    fitHeight();
}

void ThemePreview::fitHeight()
{
    QQuickItem* root = rootObject();
    if (!root || m_fitting)
        return;
    // The columns stack their children, and so learn their height, only when the scene is
    // next polished, which a widget not yet shown never is: measured before that, the pane's
    // first layout gave the preview the search bar's height and little more. Polishing the
    // items here, innermost first, measures the whole likeness at once.
    m_fitting = true;
    polishAll(root);
    m_fitting = false;
    const int height = int(std::ceil(root->implicitHeight()));
    setFixedHeight(height);
    Q_EMIT fitted(height);
}

} // namespace qb
