/*
 * Lays out a theme list beside a form with a preview, a button that puts the theme to use and,
 * below these, either a custom theme's editor or a note on shipped themes. Control runs in a
 * circle: a click calls the model, the model emits changed(), and refresh() reads the model again
 * into the widgets. build() has to run before the first refresh(), which uses the widgets
 * unchecked. While refresh() alters the list, m_refreshing keeps the resulting selection signals
 * from going back to the model as if the user had chosen a row.
 */
#include "ui/preferences/appearance/AppearancePreferencesView.h"

#include "store/AppState.h"
#include "ui/preferences/appearance/CustomThemeEditor.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/appearance/ThemePreview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

// Rows that stand for a theme carry a tag in this role. The two headings and the "None yet" row
// have none, which is how the code below tells them apart.
constexpr int selectionRole = Qt::UserRole;

// A row's tag: the shipped theme's position, or the custom theme's id.
QVariant store(const ThemeSelection& selection)
{
    if (const ShippedTheme* shipped = std::get_if<ShippedTheme>(&selection.value))
        return int(*shipped);
    // A selection that is not a shipped theme must hold a QUuid, or std::get throws.
    return std::get<QUuid>(selection.value);
}

ThemeSelection restore(const QVariant& value)
{
    // The variant's type decides which kind comes back. An invalid variant would turn into the
    // shipped theme with value 0, so callers check isValid() first.
    if (value.typeId() == QMetaType::QUuid)
        return ThemeSelection::custom(value.toUuid());
    return ThemeSelection::shipped(ShippedTheme(value.toInt()));
}

} // namespace

AppearancePreferencesView::AppearancePreferencesView(AppState& state, const DesktopAppearance* appearance,
                                                     QWidget* parent)
    : QWidget(parent), m_model(new AppearancePaneModel(state, appearance, this))
{
    build();
    // Connected only after build(), because refresh() needs the widgets. The model emits nothing
    // while it is constructed, so the first refresh is run by hand.
    connect(m_model, &AppearancePaneModel::changed, this, &AppearancePreferencesView::refresh);
    refresh();
}

void AppearancePreferencesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Before the first showing nothing is browsed and no row is selected; this selects the theme
    // in use through the model's changed().
    m_model->appeared();
}

void AppearancePreferencesView::build()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter);

    auto* left = new QWidget(splitter);
    left->setMinimumWidth(200);
    left->setMaximumWidth(320);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* explanation = caption(QStringLiteral("What the overlay, the HUD and the tutorial card are drawn in. The "
                                                 "preferences window keeps the system look whichever you pick."),
                                  left);
    explanation->setContentsMargins(8, 8, 8, 8);
    column->addWidget(explanation);

    m_list = new QTreeWidget(left);
    m_list->setHeaderHidden(true);
    m_list->setAccessibleName(QStringLiteral("Themes"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIndentation(8);
    m_list->setTextElideMode(Qt::ElideRight);
    m_shipped = new QTreeWidgetItem(m_list, {QStringLiteral("Quillbarrow")});
    m_yours = new QTreeWidgetItem(m_list, {QStringLiteral("Yours")});
    for (QTreeWidgetItem* header : {m_shipped, m_yours}) {
        // Enabled but without the selectable flag, so a heading cannot become the selected row.
        header->setFlags(Qt::ItemIsEnabled);
        QFont font = header->font(0);
        font.setBold(true);
        header->setFont(0, font);
        header->setForeground(0, secondaryColor(this));
    }
    for (ShippedTheme theme : {ShippedTheme::automatic, ShippedTheme::paper, ShippedTheme::graphite, ShippedTheme::classic}) {
        auto* item = new QTreeWidgetItem(m_shipped, {title(theme)});
        item->setData(0, selectionRole, store(ThemeSelection::shipped(theme)));
    }
    // With root decoration off there is no arrow to open a heading by, so the groups are opened
    // here.
    m_list->expandAll();
    column->addWidget(m_list, 1);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Selection changes made by refreshList() are not the user's. Passed on, they would move
        // the browsed theme while rows are being deleted and selected again.
        if (m_refreshing)
            return;
        const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
        // With no row selected the browsed theme is cleared, and the pane falls back to describing
        // the theme in use.
        if (selected.isEmpty() || !selected.front()->data(0, selectionRole).isValid())
            m_model->setBrowsing(std::nullopt);
        else
            m_model->setBrowsing(restore(selected.front()->data(0, selectionRole)));
    });

    auto* toolbar = new QWidget(left);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(8, 6, 8, 6);
    tools->setSpacing(4);
    m_duplicate = new QToolButton(toolbar);
    m_duplicate->setIcon(symbol(QStringLiteral("plus")));
    m_duplicate->setAutoRaise(true);
    m_duplicate->setToolTip(QStringLiteral("Make a theme of your own from the selected one"));
    // The note under a shipped theme has a "Duplicate" button of its own.
    m_duplicate->setAccessibleName(QStringLiteral("Duplicate the selected theme"));
    m_delete = new QToolButton(toolbar);
    m_delete->setIcon(symbol(QStringLiteral("minus")));
    m_delete->setAutoRaise(true);
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    tools->addWidget(m_duplicate);
    tools->addWidget(m_delete);
    tools->addStretch(1);
    column->addWidget(toolbar);
    // Takes shown() rather than browsing(), so with no row selected it is the theme in use that is
    // duplicated.
    connect(m_duplicate, &QToolButton::clicked, this, [this] { m_model->duplicate(m_model->shown()); });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        // Looked up at the time of the click. The optional holds its own copy, so the id passed to
        // remove() stays valid while the theme is taken out of the list.
        if (const std::optional<CustomTheme> custom = m_model->shownCustom())
            m_model->remove(custom->id);
    });

    m_form = new GroupedForm(splitter);
    m_form->setMinimumWidth(460);
    // Adding the two in this order puts the list at index 0 and the form at index 1, which the
    // stretch factor and the sizes below count on.
    splitter->addWidget(left);
    splitter->addWidget(m_form);
    // The form has a stretch factor and the list has none, so extra width goes to the form.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 600});
    QWidget* content = m_form->widget();

    {
        QFormLayout* section = m_form->addSection({});
        auto* header = new QWidget(content);
        auto* line = new QHBoxLayout(header);
        line->setContentsMargins(0, 0, 0, 0);
        m_title = new QLabel(header);
        QFont font = m_title->font();
        font.setBold(true);
        m_title->setFont(font);
        m_summary = secondaryText({}, header);
        line->addWidget(m_title);
        line->addStretch(1);
        line->addWidget(m_summary);
        section->addRow(header);
        // The likeness is as tall as its theme's sizes make it. Its stage keeps the room of the
        // tallest one drawn, the shipped ones measured first, so what sits below it ("Use This
        // Theme" and the caption) stays put as the user goes through the themes.
        auto* stage = new QWidget(content);
        auto* staged = new QVBoxLayout(stage);
        staged->setContentsMargins(0, 4, 0, 4);
        m_preview = new ThemePreview(stage);
        staged->addWidget(m_preview);
        staged->addStretch(1);
        // The minimum only grows. From a minimum of 300, a likeness 280 high gives max(300, 288)
        // and stays at 300, while one 320 high raises it to 328. The added 8 is the stage's
        // margins, 4 above and 4 below.
        connect(m_preview, &ThemePreview::fitted, stage, [stage](int height) {
            stage->setMinimumHeight(std::max(stage->minimumHeight(), height + 8));
        });
        // Has to follow the connection above, which takes in the heights. Four themes in two
        // schemes make eight passes; the theme left in the preview at the end is replaced by the
        // first refresh().
        for (ShippedTheme theme : {ShippedTheme::automatic, ShippedTheme::paper, ShippedTheme::graphite, ShippedTheme::classic})
            for (ThemeAppearance scheme : {ThemeAppearance::light, ThemeAppearance::dark})
                m_preview->setTheme(ThemeSelection::shipped(theme).resolved(scheme, {}), scheme);
        section->addRow(stage);
        section->addRow(caption(QStringLiteral("The overlay's own rows, drawn from this theme. A translucent theme lays "
                                               "its tint over this window here rather than over your desktop, so its "
                                               "colour is the only part that will not be exactly this in use."),
                                content));
    }
    {
        QFormLayout* section = m_form->addSection({});
        auto* holder = new QWidget(content);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        m_use = new QPushButton(QStringLiteral("Use This Theme"), holder);
        // Its own width, caption beside it or not: alone on the line it would take it whole.
        m_use->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_inUse = caption(QStringLiteral("In use. A theme is picked up the next time the overlay opens."), holder);
        // Hidden, the caption keeps its room, so the line is as tall with it as without it and
        // the button sits at its top either way.
        QSizePolicy keepsRoom = m_inUse->sizePolicy();
        keepsRoom.setRetainSizeWhenHidden(true);
        m_inUse->setSizePolicy(keepsRoom);
        line->addWidget(m_use, 0, Qt::AlignTop);
        // The caption takes the rest of the line: split with a stretch, it wrapped at half the
        // width and its second line fell below the row's height.
        line->addWidget(m_inUse, 1);
        line->addStretch(0);
        section->addRow(holder);
        // Nothing on the page is updated here. The new setting comes back through the model's
        // changed(), and refresh() then disables the button and shows the caption.
        connect(m_use, &QPushButton::clicked, m_model, &AppearancePaneModel::useShown);
    }
}

void AppearancePreferencesView::refreshList()
{
    const std::vector<CustomTheme>& themes = m_model->themes();
    // The custom rows follow the themes: rebuilt when their number or order changed, renamed
    // otherwise, so typing a name keeps the selection.
    bool same = m_yours->childCount() == int(themes.size());
    // Testing same first ends the loop at the first mismatch and, when the counts differ, keeps
    // child(i) from being asked for a row that is not there. Two themes that swapped places fail
    // at i = 0.
    for (int i = 0; same && i < int(themes.size()); ++i)
        same = m_yours->child(i)->data(0, selectionRole) == store(ThemeSelection::custom(themes[size_t(i)].id));
    // With no themes and the "None yet" row in place, the counts are 1 and 0, so the first test
    // already rebuilds. The second covers the very first refresh, when both counts are 0 and same
    // is true although the placeholder has still to be made.
    if (!same || (themes.empty() && m_yours->childCount() == 0)) {
        // takeChildren() hands the items over to the caller, so they are deleted here. Their
        // selection goes with them and is set again in the loop below.
        qDeleteAll(m_yours->takeChildren());
        for (const CustomTheme& theme : themes) {
            auto* item = new QTreeWidgetItem(m_yours, {theme.name});
            item->setData(0, selectionRole, store(ThemeSelection::custom(theme.id)));
        }
        if (themes.empty()) {
            auto* none = new QTreeWidgetItem(m_yours, {QStringLiteral("None yet")});
            // Without flags the row is greyed out and cannot be selected; without a tag it is
            // skipped by the loop below.
            none->setFlags(Qt::NoItemFlags);
        }
        // The rows were just replaced, and the user has no arrow to open the heading with.
        m_yours->setExpanded(true);
    }
    const QVariant inUse = store(m_model->inUse());
    // Invalid when nothing is browsed. It then equals no row's tag, so the loop deselects the
    // theme rows.
    const QVariant shown = m_model->browsing() ? store(*m_model->browsing()) : QVariant();
    for (QTreeWidgetItem* group : {m_shipped, m_yours}) {
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* item = group->child(i);
            const QVariant tag = item->data(0, selectionRole);
            if (!tag.isValid())
                continue;
            // The same index serves rows and themes because the check above has made their number
            // and order agree.
            if (group == m_yours)
                item->setText(0, themes[size_t(i)].name);
            const bool used = tag == inUse;
            item->setIcon(0, used ? symbol(QStringLiteral("checkmark")) : QIcon());
            item->setToolTip(0, used ? QStringLiteral("The theme in use") : QString());
            item->setSelected(tag == shown);
        }
    }
}

void AppearancePreferencesView::refresh()
{
    // Covers the list alone, since its selection signal is the one that checks the flag.
    m_refreshing = true;
    refreshList();
    m_refreshing = false;

    const std::optional<CustomTheme> custom = m_model->shownCustom();
    // Also disabled for a browsed custom theme that no longer exists, as shownCustom() is empty
    // then.
    m_delete->setEnabled(custom.has_value());
    paneKit::setHelp(m_delete, m_model->deleteHelp());
    m_title->setText(m_model->title());
    m_summary->setText(m_model->summary());
    m_preview->setTheme(m_model->previewTheme(), m_model->previewScheme());
    m_use->setEnabled(!m_model->isShownInUse());
    m_inUse->setVisible(m_model->isShownInUse());
    refreshLowerSections();
}

void AppearancePreferencesView::refreshLowerSections()
{
    const std::optional<CustomTheme> custom = m_model->shownCustom();
    // All shipped themes share the null id, so going from one to another only changes the note's
    // text. m_lowerFor starts out empty, which differs even from a null id, so the first call
    // builds the sections.
    const QUuid wanted = custom ? custom->id : QUuid();
    if (m_lowerFor == wanted) {
        // Updated in place, since each keystroke in the editor can lead back here; a rebuild would
        // destroy the field being typed in along with its focus.
        if (m_editor)
            m_editor->refresh();
        if (m_longSummary)
            m_longSummary->setText(m_model->longSummary());
        return;
    }
    m_lowerFor = wanted;
    // A QPointer becomes null if its widget was destroyed elsewhere, and deleting null does
    // nothing, so no section is deleted twice.
    for (const QPointer<QWidget>& section : m_lowerSections)
        delete section.data();
    m_lowerSections.clear();
    // The editor's parent is this view rather than a section, so it needs a delete of its own. Its
    // pointer and the label's must be null before the rebuild, because the branch above tests them
    // to see which of the two is present.
    delete m_editor;
    m_editor = nullptr;
    m_longSummary = nullptr;

    // Each new section's frame is noted so that the next rebuild can delete it. The editor is
    // handed this same function, which gets its sections noted as well.
    const auto addSection = [this](const QString& title) {
        QFormLayout* section = m_form->addSection(title);
        m_lowerSections.emplace_back(m_form->sectionFrame(section));
        return section;
    };
    if (custom) {
        // The editor calls addSection only inside its constructor, so a local lambda can be passed
        // by reference.
        m_editor = new CustomThemeEditor(*m_model, custom->id, addSection, this);
        return;
    }
    QFormLayout* note = addSection(QStringLiteral("This theme"));
    QWidget* host = note->parentWidget();
    m_longSummary = new QLabel(m_model->longSummary(), host);
    m_longSummary->setWordWrap(true);
    note->addRow(m_longSummary);
    note->addRow(caption(QStringLiteral("The four themes Quillbarrow ships cannot be edited, and are not saved into your "
                                        "config — which is what lets them be improved in a later version without your "
                                        "copy holding the old one back. **+** makes a theme of your own from this one, "
                                        "with its own name, that nothing in an update will overwrite."),
                         host));
    auto* duplicate = new QPushButton(QStringLiteral("Duplicate"), host);
    // As wide as its title, at the row's leading edge: a row of its own would stretch it.
    auto* line = new QHBoxLayout;
    line->addWidget(duplicate);
    line->addStretch(1);
    note->addRow(line);
    connect(duplicate, &QPushButton::clicked, this, [this] { m_model->duplicate(m_model->shown()); });
}

} // namespace qb
