/*
 * Turns the state of the overlay model and the app into the strings, symbol characters and variant
 * maps that the pages' QML reads. The static functions build each text from their arguments; the
 * const getters look up the model's current mode, filter and rows and hand them to those
 * functions. The getters assemble their maps anew on each read, and the signals connected in the
 * constructor all end in the one changed() signal that makes QML read again. A long previewed
 * value is the exception to building on the spot: preview() posts its count to a queue, the result
 * returns through the event loop, is stored, and changed() makes preview() run once more and find
 * it.
 */
#include "ui/overlay/OverlayPages.h"

#include "clipboard/content/ImageStore.h"
#include "models/KeyCodes.h"
#include "models/OverlayCommand.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayFrame.h"
#include "ui/overlay/RowValues.h"
#include "util/EmbeddedName.h"
#include "util/SerialQueue.h"
#include "util/Text.h"

#include <QPointer>

#include <array>
#include <utility>

namespace qb {

namespace {

using Page = OverlayModel::Mode::Page;

/// The preview's picture is never drawn larger than this.
constexpr QSizeF pictureBounds{720, 340};

QString symbolOf(OverlayFilter filter)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind added later. The return after the switch covers a value that is no enumerator. The
    // other switches over the filter are built the same way.
    switch (filter) {
    case OverlayFilter::text:
        return QStringLiteral("textformat");
    case OverlayFilter::link:
        return QStringLiteral("link");
    case OverlayFilter::image:
        return QStringLiteral("photo");
    case OverlayFilter::files:
        return QStringLiteral("folder");
    case OverlayFilter::variable:
        return QStringLiteral("curlybraces");
    }
    return {};
}

// No filter is a choice of its own here and gets the grid symbol. The inner call takes the
// overload above, because a plain OverlayFilter matches it exactly and needs no conversion to an
// optional.
QString symbolOf(std::optional<OverlayFilter> choice)
{
    return choice ? symbolOf(*choice) : QStringLiteral("square.grid.2x2");
}

} // namespace

OverlayPages::OverlayPages(AppState& state, OverlayModel& model, ImageStore* images, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_model(model)
    , m_images(images)
{
    // The braced list works because these signals share one member pointer type. A signal with
    // other parameters would stop the type being deduced and needs its own connect().
    for (auto signal : {&OverlayModel::queryChanged, &OverlayModel::filterChanged, &OverlayModel::modeChanged,
                        &OverlayModel::filterCountsChanged, &OverlayModel::rowsChanged,
                        &OverlayModel::suggestionChanged})
        connect(&m_model, signal, this, &OverlayPages::changed);
    // The history and the settings are not part of the model, but the texts depend on both:
    // emptyMessage() asks whether the history is empty, and the chord in the chip's tooltip comes
    // from the settings.
    connect(&m_state, &AppState::historyChanged, this, &OverlayPages::changed);
    connect(&m_state, &AppState::settingsChanged, this, &OverlayPages::changed);
}

const Settings& OverlayPages::settings() const
{
    return m_state.settings();
}

// --- the texts -----------------------------------------------------------------------------

QString OverlayPages::kindWord(OverlayFilter filter)
{
    // These words stand in the middle of a sentence, so they are lower case. The prompt, the
    // chip's tooltip and the empty messages share them, and a changed word has to read well in all
    // three.
    switch (filter) {
    case OverlayFilter::text:
        return QStringLiteral("text");
    case OverlayFilter::link:
        return QStringLiteral("links");
    case OverlayFilter::image:
        return QStringLiteral("images");
    case OverlayFilter::files:
        return QStringLiteral("file lists");
    case OverlayFilter::variable:
        return QStringLiteral("variables");
    }
    return {};
}

QString OverlayPages::filterChord(const Settings& settings)
{
    // Looked up at each call, so a rebound filter command shows up in the tooltip and the empty
    // message as soon as settingsChanged has been passed on.
    return settings.effectiveShortcut(OverlayCommand::filterByKind).displayString();
}

QString OverlayPages::prompt(std::optional<OverlayFilter> filter)
{
    if (!filter)
        return QStringLiteral("Search clipboard history, actions and variables…");
    return QStringLiteral("Search ") + kindWord(*filter) + QStringLiteral("…");
}

QString OverlayPages::chipTitle(OverlayFilter filter)
{
    // The filter turns into an optional that holds a value, so the "All" title cannot come back
    // here. For files the chip reads "FILE LISTS".
    return filterTitle(filter).toUpper();
}

QString OverlayPages::chipTooltip(OverlayFilter filter, const QString& chord)
{
    return QStringLiteral("Showing ") + kindWord(filter) + QStringLiteral(" only — ") + chord
         + QStringLiteral(" to change it");
}

QString OverlayPages::emptyMessage(const QString& query, std::optional<OverlayFilter> filter, bool historyIsEmpty,
                                   const QString& chord)
{
    // Trimmed before it is tested, so a query of nothing but spaces counts as no query once a
    // filter is set.
    const QString typed = text::trimmedSpaces(query);
    if (!filter) {
        // An empty history outranks the query: with nothing copied and "abc" typed, the answer is
        // still "Nothing copied yet."
        if (historyIsEmpty)
            return QStringLiteral("Nothing copied yet.");
        return QStringLiteral("No matches for ") + text::quotedName(typed) + QStringLiteral(".");
    }
    // With a filter set, the message names the way out, whatever the history holds. For links and
    // the query "abc" it says that no links match the quoted abc, then gives the chord that shows
    // everything again.
    const QString again = QStringLiteral(" shows everything again.");
    if (typed.isEmpty())
        return QStringLiteral("No ") + kindWord(*filter) + QStringLiteral(" here — ") + chord + again;
    return QStringLiteral("No ") + kindWord(*filter) + QStringLiteral(" match ") + text::quotedName(typed)
         + QStringLiteral(" — ") + chord + again;
}

QString OverlayPages::filterSubtitle(const QString& query)
{
    if (query.isEmpty())
        return QStringLiteral("Stays until you clear it or close the overlay");
    return QStringLiteral("Of what matches ") + text::quotedName(text::trimmedSpaces(query));
}

QString OverlayPages::filterTitle(std::optional<OverlayFilter> choice)
{
    if (!choice)
        return QStringLiteral("All");
    switch (*choice) {
    case OverlayFilter::text:
        return QStringLiteral("Text");
    case OverlayFilter::link:
        return QStringLiteral("Links");
    case OverlayFilter::image:
        return QStringLiteral("Images");
    case OverlayFilter::files:
        return QStringLiteral("File lists");
    case OverlayFilter::variable:
        return QStringLiteral("Variables");
    }
    return {};
}

QString OverlayPages::filterDescription(std::optional<OverlayFilter> choice)
{
    if (!choice)
        return QStringLiteral("Everything the overlay lists, the way it opens");
    switch (*choice) {
    case OverlayFilter::text:
        return QStringLiteral("Copied text, minus the ones that are a link");
    case OverlayFilter::link:
        return QStringLiteral("A copy that is one web address and nothing else");
    case OverlayFilter::image:
        return QStringLiteral("Screenshots and other pictures");
    case OverlayFilter::files:
        return QStringLiteral("Files copied in a file manager, by their paths");
    case OverlayFilter::variable:
        return QStringLiteral("Your named values and lists, not the history");
    }
    return {};
}

QString OverlayPages::countText(int count)
{
    return count == 0 ? QStringLiteral("none") : QString::number(count);
}

std::vector<OverlayPages::Hint> OverlayPages::filterHints()
{
    // The range 1–6 is written out by hand: the kinds in the switches above are five, and no
    // filter makes the sixth. Another kind needs this text changed too.
    return {{QStringLiteral("1–6 / ↩"), QStringLiteral("show only this")},
            {QStringLiteral("esc"), QStringLiteral("back")}};
}

QString OverlayPages::editorTitle(const Entry& entry)
{
    return entry.isVariable() ? QStringLiteral("Editing ") + text::isolated(u'$' + entry.name) : QStringLiteral("Editing");
}

QString OverlayPages::editorSubtitle(const Entry& entry)
{
    // Only an entry that is no variable and has exactly one version gets the first wording. A
    // variable gets the second one however many values it has.
    if (!entry.isVariable() && entry.versions.size() == 1)
        return QStringLiteral("What it holds now is kept behind it");
    return QStringLiteral("The value it holds now is kept behind it");
}

std::vector<OverlayPages::Hint> OverlayPages::editorHints()
{
    return {{keyCodes::modifierName(Shortcut::Modifier::command) + QStringLiteral("+↩"), QStringLiteral("save")},
            {QStringLiteral("↩"), QStringLiteral("new line")},
            {QStringLiteral("esc"), QStringLiteral("cancel")}};
}

QString OverlayPages::historyTitle(const Entry& entry)
{
    // The fallback is the title that previewHeading() also uses for an item without an image or
    // files, so a copied text has the same heading on both pages.
    return entry.isVariable() ? QStringLiteral("$") + entry.name : rowValues::title(entry);
}

QString OverlayPages::historySubtitle(const Entry& entry)
{
    return QString::number(entry.versions.size()) + QStringLiteral(" values");
}

QString OverlayPages::versionValue(const EntryVersion& version)
{
    // Takes the display form and not the stored value, because a sealed version has to appear as
    // bullets here. The length tests and the cut below work on this same string.
    const QString value = version.displayValue();
    if (value.isEmpty())
        return QStringLiteral("(empty)");
    // The line shows two lines at most, laid out on the main thread: a long value gives its start,
    // bounded by its size as well as by its characters.
    if (value.size() <= previewUnits)
        return value;
    // One character can take several UTF-16 units, so the prefix is limited to previewUnits
    // characters and to twice as many units. left() counts units, hence the prefix's units and not
    // its characters. A value that passed the test above needs no such walk, as it cannot have
    // more characters than units.
    return value.left(text::prefixWithin(value, previewUnits, 2 * previewUnits).units);
}

QString OverlayPages::versionOrigin(const EntryVersion& version)
{
    // history() chooses the origin's symbol and application keys by this same precedence. If the
    // two drift apart, a version could name its source beside an application's icon.
    if (version.source)
        return *version.source;
    if (version.app)
        return version.app->name;
    return QStringLiteral("as entered");
}

std::vector<OverlayPages::Hint> OverlayPages::historyHints(const Entry& entry)
{
    const QString digits = keyCodes::modifierName(Shortcut::Modifier::command) + QStringLiteral("+1–9 / ↩");
    return {{digits, entry.isVariable() ? QStringLiteral("make current") : QStringLiteral("use this value")},
            {QStringLiteral("esc"), QStringLiteral("back")}};
}

QString OverlayPages::previewSymbol(const OverlayRow& row)
{
    // An action row has no entry, so this pointer may be used only in the variable and item cases.
    const Entry* entry = row.entry();
    switch (row.rowCase()) {
    case OverlayRow::Case::action:
        return QStringLiteral("wand.and.stars");
    case OverlayRow::Case::variable:
        return entry->current().list ? QStringLiteral("list.bullet") : QStringLiteral("curlybraces");
    case OverlayRow::Case::item:
        if (entry->isImage())
            return QStringLiteral("photo");
        if (entry->current().files)
            return QStringLiteral("folder");
        return QStringLiteral("doc.on.clipboard");
    }
    return {};
}

QString OverlayPages::previewHeading(const OverlayRow& row)
{
    const Entry* entry = row.entry();
    switch (row.rowCase()) {
    case OverlayRow::Case::action:
        return row.action()->name;
    case OverlayRow::Case::variable:
        return entry->token();
    case OverlayRow::Case::item:
        // An image and a file list bring their own labels; the general row title serves what is
        // left.
        if (entry->current().image)
            return entry->current().image->label();
        if (entry->current().files)
            return entry->current().files->label();
        return rowValues::title(*entry);
    }
    return {};
}

QString OverlayPages::facts(const OverlayRow& row, const QDateTime& now, const std::optional<QString>& measured)
{
    // Has to come first, since the entry is dereferenced right below and an action row has none.
    // An action's only fact is its description, or its name when the description is empty.
    if (const Action* action = row.action())
        return action->description.isEmpty() ? action->name : action->description;

    const Entry& entry = *row.entry();
    const EntryVersion& current = entry.current();
    // The parts are joined in the order they are added: age, application, source, size, list
    // count, number of values. A part that does not apply is not added, so no empty gap appears
    // between two dots.
    QStringList parts{rowValues::age(current.date, now)};
    if (const std::optional<SourceApp> app = entry.app())
        parts << text::isolated(app->name);
    if (current.source)
        parts << text::isolated(*current.source);
    // One branch at most gives the size: bytes for an image, a file count for a file list, a
    // measured text for the rest.
    if (current.image) {
        parts << rowValues::byteCount(current.image->byteCount);
    } else if (current.files) {
        const qsizetype stored = current.files->paths.size();
        parts << (stored == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(stored));
        // The count above is of the stored paths, and the missing ones are the difference. Three
        // stored paths of which two exist give "3 files · 1 missing"; with none missing the second
        // part is left out.
        if (const qsizetype missing = stored - current.files->existing().size(); missing > 0)
            parts << QStringLiteral("%1 missing").arg(missing);
    } else if (!measured) {
        // This counts the whole value on the calling thread. A caller with a long value therefore
        // passes something for `measured`, as preview() does above rowValues::countedInPlace.
        parts << OverlayFrame::measure(current.value);
    } else if (!measured->isEmpty()) {
        parts << *measured;
    }
    if (current.list)
        parts << current.list->countLabel();
    // The current value is among those counted, so the part appears only from the second value on.
    if (entry.versions.size() >= 2)
        parts << QStringLiteral("%1 values").arg(entry.versions.size());
    return parts.join(QStringLiteral(" · "));
}

QString OverlayPages::cutMessage(qsizetype shown, std::optional<qsizetype> characters)
{
    const QString start = shown == 1 ? QStringLiteral("The first character is shown here; ")
                                     : QStringLiteral("The first %1 characters are shown here; ").arg(shown);
    if (!characters)
        return start + QStringLiteral("the rest is not.");
    // Expects more characters than are shown, which holds in preview() because it asks only when
    // the prefix is not the whole text. With 500 shown of 501 the end reads "1 more is not."; with
    // 500 of 800 it reads "300 more are not."
    const qsizetype rest = *characters - shown;
    return start + (rest == 1 ? QStringLiteral("1 more is not.") : QStringLiteral("%1 more are not.").arg(rest));
}

QString OverlayPages::emptyValueMessage()
{
    return QStringLiteral("It holds nothing.");
}

QString OverlayPages::missingImageMessage()
{
    return QStringLiteral("The image file is gone — nothing is left to show.");
}

QString OverlayPages::noHelpMessage(const QString& keyword)
{
    return QStringLiteral("Nobody wrote help for ") + text::isolated(keyword) + QStringLiteral(".");
}

QString OverlayPages::glyph(QStringView symbol)
{
    // The shared table is asked first, so a name found there wins over an entry below. Names the
    // pages use but the table below lacks, such as "photo", "curlybraces" and
    // "clock.arrow.circlepath", depend on this lookup.
    if (QString character = glyphs::of(symbol); !character.isEmpty())
        return character;
    // The symbols only the pages draw, to the Material Icons character that draws the same idea.
    static const std::array<std::pair<QStringView, char16_t>, 11> table{{
        {u"doc.on.clipboard", 0xe14f},                  // content_paste
        {u"terminal", 0xeb8e},                          // terminal
        {u"textformat", 0xe262},                        // text_fields
        {u"link", 0xe157},                              // link
        {u"folder", 0xe2c7},                            // folder
        {u"square.grid.2x2", 0xe9b0},                   // grid_view
        {u"line.3.horizontal.decrease.circle", 0xe152}, // filter_list
        {u"checkmark", 0xe5ca},                         // check
        {u"square.and.pencil", 0xe3c9},                 // edit
        {u"hand.point.up.left", 0xe913},                // touch_app
        {u"list.bullet", 0xe241},                       // format_list_bulleted
    }};
    // Each character is a single char16_t, so the table can hold only code points that fit one
    // UTF-16 unit.
    for (const auto& [name, character] : table)
        if (name == symbol)
            return QString(QChar(character));
    return {};
}

// --- what the pages bind to ------------------------------------------------------------------

bool OverlayPages::pipeline() const
{
    return m_model.isPipeline();
}

int OverlayPages::rowCount() const
{
    return m_model.rows()->count();
}

QString OverlayPages::firstRowId() const
{
    // changed() fires for many reasons; comparing this string with the one before tells whether
    // the top row really became another.
    const std::optional<OverlayRow> first = m_model.row(0);
    return first ? first->id().toString() : QString();
}

QString OverlayPages::ghost() const
{
    const auto& suggestion = m_model.shellSuggestion();
    return suggestion ? suggestion->ghost : QString();
}

QString OverlayPages::prompt() const
{
    return prompt(m_model.filter());
}

QString OverlayPages::searchSymbol() const
{
    return glyph(m_model.isPipeline() ? u"terminal" : u"doc.on.clipboard");
}

QVariantMap OverlayPages::chip() const
{
    const std::optional<OverlayFilter> filter = m_model.filter();
    // A pipeline query hides the chip even when a filter is set.
    if (!filter || m_model.isPipeline())
        return {};
    return {{QStringLiteral("symbol"), glyph(symbolOf(*filter))},
            {QStringLiteral("title"), chipTitle(*filter)},
            {QStringLiteral("tooltip"), chipTooltip(*filter, filterChord(settings()))}};
}

QString OverlayPages::emptyMessage() const
{
    return emptyMessage(m_model.query(), m_model.filter(), m_state.history().empty(), filterChord(settings()));
}

QString OverlayPages::filterSubtitle() const
{
    return filterSubtitle(m_model.query());
}

QVariantList OverlayPages::filterLines() const
{
    QVariantList lines;
    // The counts run parallel to the choices: index i in one belongs to index i in the other.
    const std::vector<int>& counts = m_model.filterCounts();
    const auto& choices = OverlayModel::filterChoices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The comparison for "inForce" is between optionals, and two empty ones are equal, so the
        // "All" line is the one in force while no filter is set.
        QVariantMap line{{QStringLiteral("symbol"), glyph(symbolOf(choices[i]))},
                         {QStringLiteral("title"), filterTitle(choices[i])},
                         {QStringLiteral("description"), filterDescription(choices[i])},
                         {QStringLiteral("inForce"), choices[i] == m_model.filter()},
                         {QStringLiteral("checkmark"), glyph(u"checkmark")}};
        // There may be fewer counts than choices. Such a line lacks both keys, which differs from
        // a count of 0: that one gives the text "none" and sets the flag.
        if (i < counts.size()) {
            line[QStringLiteral("countText")] = countText(counts[i]);
            line[QStringLiteral("none")] = counts[i] == 0;
        }
        lines << line;
    }
    return lines;
}

QVariantMap OverlayPages::editor() const
{
    const std::optional<Entry>& entry = m_model.mode().entry;
    if (m_model.mode().page != Page::editing || !entry)
        return {};
    return {{QStringLiteral("symbol"), glyph(u"square.and.pencil")},
            {QStringLiteral("title"), editorTitle(*entry)},
            {QStringLiteral("monospaced"), entry->isVariable()},
            {QStringLiteral("subtitle"), editorSubtitle(*entry)},
            {QStringLiteral("hints"), overlayHints::values(editorHints())}};
}

QVariantMap OverlayPages::history() const
{
    const std::optional<Entry>& entry = m_model.mode().entry;
    // Unlike editor(), this keeps an empty "versions" list in the map, so a view that takes its
    // rows from the key finds a list on the other pages too.
    if (m_model.mode().page != Page::history || !entry)
        return {{QStringLiteral("versions"), QVariantList()}};
    // Read once, so the ages of all rows are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVariantList versions;
    // The versions start with the current value, so position 0 is the row marked as current.
    for (qsizetype p = 0; p < entry->versions.size(); ++p) {
        const EntryVersion& version = entry->versions[p];
        // An application gets no symbol because its own icon can stand there; the hand is for a
        // version with neither source nor application.
        const QString symbol = version.source ? QStringLiteral("wand.and.stars")
                             : version.app    ? QString()
                                              : QStringLiteral("hand.point.up.left");
        QVariantMap row{{QStringLiteral("value"), versionValue(version)},
                        {QStringLiteral("age"), rowValues::age(version.date, now)},
                        {QStringLiteral("origin"), versionOrigin(version)},
                        {QStringLiteral("originSymbol"), glyph(symbol)},
                        {QStringLiteral("current"), p == 0}};
        // The identifier is set whenever the application is the origin, but the icon's address
        // only if an icon is found. The view can thus tell an application without an icon from no
        // application.
        if (!version.source && version.app) {
            row[QStringLiteral("app")] = version.app->bundleIdentifier;
            if (AppIcons::shared().icon(version.app->bundleIdentifier))
                row[QStringLiteral("appIcon")] = rowValues::appIconUrl(version.app->bundleIdentifier);
        }
        versions << row;
    }
    return {{QStringLiteral("symbol"), glyph(u"clock.arrow.circlepath")},
            {QStringLiteral("title"), historyTitle(*entry)},
            {QStringLiteral("monospaced"), entry->isVariable()},
            {QStringLiteral("subtitle"), historySubtitle(*entry)},
            {QStringLiteral("versions"), versions},
            {QStringLiteral("hints"), overlayHints::values(historyHints(*entry))}};
}

std::optional<OverlayPages::Counted> OverlayPages::counted(const QString& value) const
{
    // A value is recognised by its buffer and length, without comparing the text itself, which
    // would cost a walk over a long value at each read. Copies of a QString share their buffer, so
    // a copy still counts as the same value.
    const auto same = [&](const void* data, qsizetype size) { return data == value.constData() && size == value.size(); };
    if (m_counted && same(m_counted->data, m_counted->size))
        return m_counted;
    // preview() runs again at each changed(), and without this test every run would post the same
    // count once more.
    if (m_counting && same(m_counting->first, m_counting->second))
        return std::nullopt;
    // There is room for one awaited value. A second long value takes the place of the first, and
    // going back to the first before its count was stored posts it again.
    m_counting = std::pair{static_cast<const void*>(value.constData()), value.size()};
    // The pages are the overlay's to the end of the process; a count that comes back for
    // another value than the one shown is dropped.
    QPointer<OverlayPages> self(const_cast<OverlayPages*>(this));
    // The lambda's copy of the value shares the buffer and keeps it alive while it is counted. Its
    // address is therefore the one noted above, which counted() needs to match the result to the
    // request.
    rowValues::countingQueue().post([self, value] {
        const Counted count{value.constData(), value.size(), text::characterCount(value), OverlayFrame::lineCount(value)};
        // The queued call runs on the thread this object lives on, so both cached members are
        // touched there alone and need no lock.
        QMetaObject::invokeMethod(
            self.data(), [self, count] { if (self) self->counted(count); }, Qt::QueuedConnection);
    });
    return std::nullopt;
}

void OverlayPages::counted(Counted count)
{
    if (!m_counting || m_counting->first != count.data || m_counting->second != count.size)
        return;
    // Both members are updated before the signal goes out. Bindings can read preview() during the
    // emit, and it has to find the stored count then, or it would post the value again.
    m_counting.reset();
    m_counted = count;
    Q_EMIT changed();
}

QVariantMap OverlayPages::preview() const
{
    const std::optional<OverlayRow>& row = m_model.mode().row;
    if (m_model.mode().page != Page::previewing || !row)
        return {};
    // A value too long to count here is measured on the counting queue; its size joins the
    // facts once it is known.
    const Entry* shown = row->entry();
    std::optional<Counted> count;
    std::optional<QString> measured;
    // Images and file lists are left out because facts() gives them a size of their own. For a
    // shorter text `measured` stays unset, and facts() counts it directly.
    if (shown && !shown->current().image && !shown->current().files && shown->value().size() > rowValues::countedInPlace) {
        count = counted(shown->value());
        // The empty string, unlike an unset optional, tells facts() to leave the size out and not
        // count the long value here.
        measured = count ? OverlayFrame::measure(count->characters, count->lines) : QString();
    }
    // These keys are common to all rows. The branches below add the body and return, in the order
    // action, image, empty value, text.
    QVariantMap values{{QStringLiteral("symbol"), glyph(previewSymbol(*row))},
                       {QStringLiteral("hints"), overlayHints::values(overlayHints::preview(*row))},
                       {QStringLiteral("heading"), previewHeading(*row)},
                       {QStringLiteral("monospaced"), row->rowCase() != OverlayRow::Case::item},
                       {QStringLiteral("facts"), facts(*row, QDateTime::currentDateTimeUtc(), measured)}};
    const auto message = [&](const QString& text) {
        values[QStringLiteral("body")] = QStringLiteral("message");
        values[QStringLiteral("message")] = text;
    };
    // Returns before the entry is dereferenced, as an action row has none.
    if (const Action* action = row->action()) {
        if (action->help.isEmpty()) {
            message(noHelpMessage(action->name));
        } else {
            values[QStringLiteral("body")] = QStringLiteral("help");
            values[QStringLiteral("help")] = action->help;
        }
        return values;
    }
    const Entry& entry = *row->entry();
    if (row->rowCase() == OverlayRow::Case::item && entry.isImage()) {
        const StoredImage& image = *entry.current().image;
        // The thumbnail serves as the test that the picture can still be drawn and as the source
        // of its size. The map carries only an address and the two measures, not the picture.
        const std::optional<QImage> thumbnail = m_images ? m_images->thumbnail(image, pictureBounds) : std::nullopt;
        // Without an image store nothing can be tested, so the picture is offered anyway, with the
        // full 720 by 340 bounds as its size.
        if (m_images && !thumbnail) {
            message(missingImageMessage());
        } else {
            values[QStringLiteral("body")] = QStringLiteral("picture");
            values[QStringLiteral("image")] = rowValues::thumbnailUrl(image.file);
            values[QStringLiteral("imageWidth")] = thumbnail ? thumbnail->width() : pictureBounds.width();
            values[QStringLiteral("imageHeight")] = thumbnail ? thumbnail->height() : pictureBounds.height();
        }
        return values;
    }
    // Variables and file lists arrive here as well as copied text, and all of them show their
    // value as text.
    const QString& value = entry.value();
    if (value.isEmpty()) {
        message(emptyValueMessage());
        return values;
    }
    values[QStringLiteral("body")] = QStringLiteral("text");
    // The view lays out what it is given on the main thread: a long text shows its start only,
    // bounded by its size as well as by its characters.
    if (value.size() <= longestLaidOut) {
        values[QStringLiteral("text")] = value;
        return values;
    }
    // More units than longestLaidOut need not mean too many characters. If the limit were 1000,
    // then 600 emoji of two units each would make 1200 units and fail the test above, yet be only
    // 600 characters; the prefix is then whole if the unit limit allows it, and the text appears
    // uncut without "more".
    const text::Prefix start = text::prefixWithin(value, longestLaidOut, longestLaidOutUnits);
    values[QStringLiteral("text")] = start.whole ? value : value.left(start.units);
    // The total is unknown while the queue is still counting, and also for a value too short to be
    // queued. The message then speaks of "the rest" without a number.
    if (!start.whole)
        values[QStringLiteral("more")] = cutMessage(start.characters,
                                                    count ? std::optional(count->characters) : std::nullopt);
    return values;
}

} // namespace qb
