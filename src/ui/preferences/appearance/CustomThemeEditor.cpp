/*
 * Edits one custom theme, found by its id, with a control for each property. A user's change goes
 * through edit() to the model, and refresh() copies the stored theme back into the controls. The
 * way back must not count as an edit, so handlers listen to signals that only the user's input
 * sends, or signals are blocked while code sets a value. A colour that can be absent is a switch
 * around a ColorRow that exists only while the colour is set, and both report through their own
 * edited signal.
 */
#include "ui/preferences/appearance/CustomThemeEditor.h"

#include "ui/preferences/appearance/AppearancePaneModel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

// --- ColorRow ---

ColorRow::ColorRow(const QString& title, const HexColor& hex, QWidget* parent)
    : QWidget(parent), m_hex(hex), m_swatch(new QToolButton(this)), m_field(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Beside the switch named by the title, each is named by what it does.
    m_swatch->setAccessibleName(QStringLiteral("Pick ") + title.toLower());
    m_swatch->setFixedSize(40, 22);
    m_field->setAccessibleName(title + QStringLiteral(" as hex"));
    m_field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_field->setFixedWidth(90);
    m_field->setText(hex.hex());
    layout->addWidget(m_swatch);
    layout->addWidget(m_field);
    layout->addStretch(1);
    paintSwatch();

    // The title is captured by value because the handler outlives the constructor's argument.
    connect(m_swatch, &QToolButton::clicked, this, [this, title] {
        const QColor chosen = QColorDialog::getColor(
            QColor::fromRgbF(float(m_hex.components().red), float(m_hex.components().green),
                             float(m_hex.components().blue)),
            this, title);
        // Cancelling the dialog gives an invalid colour, which leaves the row as it was.
        if (chosen.isValid())
            choose(chosen);
    });
    // Every keystroke commits, so a valid prefix takes effect the moment it becomes valid.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // The member is set directly and the field is left alone, since its text is what the user
        // is still typing.
        if (const std::optional<HexColor> n = commit(typed, m_hex)) {
            m_hex = *n;
            paintSwatch();
            Q_EMIT edited(*n);
        }
    });
}

std::optional<HexColor> ColorRow::commit(const QString& typed, const HexColor& current)
{
    const std::optional<HexColor> n = HexColor::fromText(typed);
    // Unfinished or unreadable text and a colour equal to the current one both give nothing, so
    // only a real change is reported.
    if (!n || *n == current)
        return std::nullopt;
    return n;
}

QString ColorRow::shownText(const QString& typed, const HexColor& hex)
{
    // Keeps the user's own spelling as long as it normalises to the same colour, so a refresh set
    // off by a keystroke does not rewrite the text. Text that means something else, unfinished
    // text included, gives way to the colour's standard form.
    return HexColor::normalised(typed) == hex.hex() ? typed : hex.hex();
}

void ColorRow::setHex(const HexColor& hex)
{
    m_hex = hex;
    const QString shown = shownText(m_field->text(), hex);
    // Setting equal text would still move the cursor to the end. setText() does not send
    // textEdited, so replacing the text here is not taken for typing.
    if (shown != m_field->text())
        m_field->setText(shown);
    paintSwatch();
}

void ColorRow::choose(const QColor& color)
{
    const std::optional<HexColor> hex = HexColor::fromColor(color);
    // A colour that cannot be expressed as a HexColor is ignored, and picking the current colour
    // again is no edit.
    if (!hex || *hex == m_hex)
        return;
    // The row is up to date before the signal goes out, so a listener that answers with setHex()
    // and the same colour finds the text already right.
    setHex(*hex);
    Q_EMIT edited(*hex);
}

void ColorRow::paintSwatch()
{
    m_swatch->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid palette(mid); border-radius: 4px; }")
                                .arg(m_hex.hex()));
}

// --- OptionalColorRow ---

OptionalColorRow::OptionalColorRow(const QString& title, const QString& offLabel, const QString& fallback,
                                   const QString& help, QWidget* parent)
    : QWidget(parent), m_title(title), m_offLabel(offLabel), m_fallback(*HexColor::fromText(fallback)),
      m_toggle(new QCheckBox(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_toggle->setToolTip(help);
    layout->addWidget(m_toggle);
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        // Switching on starts from the fallback and switching off gives an empty value. The row is
        // made or removed before listeners hear of it.
        const std::optional<HexColor> hex = on ? std::optional<HexColor>(m_fallback) : std::nullopt;
        setHex(hex);
        Q_EMIT edited(hex);
    });
    // Gives the switch its text and its off state; nothing is emitted, because setHex() blocks the
    // switch's signals.
    setHex(std::nullopt);
}

void OptionalColorRow::setHex(const std::optional<HexColor>& hex)
{
    {
        // setChecked() sends toggled as well. Unblocked, showing a stored colour on a switch that
        // is off would run the handler above, which would put the fallback in its place and report
        // that as an edit.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(hex.has_value());
    }
    // For the title "Tint" and the off label "None" this reads "Tint" when on and "Tint: None"
    // when off.
    m_toggle->setText(hex ? m_title : m_title + QStringLiteral(": ") + m_offLabel);
    if (!hex) {
        // Turning it on again starts a fresh row at the fallback.
        delete m_row;
        // Must be null again, since the next call decides by this pointer whether to update a row
        // or make one.
        m_row = nullptr;
        return;
    }
    if (m_row) {
        // An existing row is updated rather than replaced, so a field being typed in keeps its
        // focus.
        m_row->setHex(*hex);
        return;
    }
    m_row = new ColorRow(m_title, *hex, this);
    layout()->addWidget(m_row);
    // Made after every control below it, it is put back after its switch in the Tab order.
    QWidget::setTabOrder(m_toggle, m_row->swatch());
    QWidget::setTabOrder(m_row->swatch(), m_row->field());
    // Wraps the colour in the optional that this class's signal carries. The connection ends when
    // the row is deleted.
    connect(m_row, &ColorRow::edited, this, [this](const HexColor& h) { Q_EMIT edited(h); });
}

// --- CustomThemeEditor ---

namespace {

// The titles must be in the order of the enum they stand for: the editor casts the chosen index to
// the enum and the enum back to an index. Reordering one alone would store the wrong value.
QComboBox* picker(const QStringList& titles, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems(titles);
    return box;
}

} // namespace

CustomThemeEditor::CustomThemeEditor(AppearancePaneModel& model, const QUuid& id,
                                     const std::function<QFormLayout*(const QString&)>& addSection, QObject* parent)
    : QObject(parent), m_model(model), m_id(id)
{
    QFormLayout* name = addSection(QStringLiteral("Name"));
    // The controls are children of the section's widget, since the editor is a plain QObject and
    // cannot be a widget's parent.
    QWidget* host = name->parentWidget();
    m_name = new QLineEdit(host);
    m_name->setAccessibleName(QStringLiteral("Name"));
    name->addRow(m_name);
    // The change captures the text by reference, so it relies on being run before edit() returns.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { edit([&](CustomTheme& t) { t.name = text; }); });

    QFormLayout* colour = addSection(QStringLiteral("Colour"));
    host = colour->parentWidget();
    m_polarity = picker({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Follow the desktop")}, host);
    m_polarity->setToolTip(QStringLiteral("What the panel is drawn as, whatever the desktop is set to. This settles the "
                                          "text, the dividers and everything else the theme does not name itself."));
    colour->addRow(QStringLiteral("Light or dark"), m_polarity);
    // QComboBox sends activated only when the user chooses an entry, so setting the index in
    // refresh() does not write to the theme.
    connect(m_polarity, &QComboBox::activated, this,
            [this](int i) { edit([i](CustomTheme& t) { t.polarity = CustomTheme::Polarity(i); }); });
    m_ground = picker({QStringLiteral("Translucent"), QStringLiteral("Solid colour")}, host);
    colour->addRow(QStringLiteral("Background"), m_ground);
    connect(m_ground, &QComboBox::activated, this,
            [this](int i) { edit([i](CustomTheme& t) { t.ground = CustomTheme::GroundStyle(i); }); });
    // The colour given here is only a start value; refresh() at the end of the constructor
    // replaces it with the theme's own.
    m_groundColor = new ColorRow(QStringLiteral("Colour"), *HexColor::fromText(u"#201F1E"), host);
    colour->addRow(QStringLiteral("Colour"), m_groundColor);
    // The label is a widget apart from the row, kept so that refresh() can hide the two together.
    m_groundColorLabel = colour->labelForField(m_groundColor);
    connect(m_groundColor, &ColorRow::edited, this,
            [this](const HexColor& hex) { edit([&](CustomTheme& t) { t.groundColor = hex; }); });
    m_tint = new OptionalColorRow(QStringLiteral("Tint"), QStringLiteral("None"), tintFallback,
                                  QStringLiteral("A wash over the background, for a colour no material has."), host);
    colour->addRow(m_tint);
    // An empty value is written too: it is how switching the tint off clears it in the theme.
    connect(m_tint, &OptionalColorRow::edited, this,
            [this](const std::optional<HexColor>& hex) { edit([&](CustomTheme& t) { t.tint = hex; }); });
    m_accent = new OptionalColorRow(QStringLiteral("Accent"), QStringLiteral("System accent"), accentFallback,
                                    QStringLiteral("The highlight on the chosen row, and the badges. Off uses the "
                                                   "desktop's accent colour."),
                                    host);
    colour->addRow(m_accent);
    connect(m_accent, &OptionalColorRow::edited, this,
            [this](const std::optional<HexColor>& hex) { edit([&](CustomTheme& t) { t.accent = hex; }); });

    QFormLayout* rows = addSection(QStringLiteral("Rows"));
    host = rows->parentWidget();
    m_selection = picker({QStringLiteral("Wash"), QStringLiteral("Outline"), QStringLiteral("Raised")}, host);
    m_selection->setToolTip(QStringLiteral(
        "How the row the keys are pointing at is marked. Wash is what the overlay has always done; Outline is what a "
        "light background wants, where a wash heavy enough to see swallows the line under it."));
    rows->addRow(QStringLiteral("Highlight"), m_selection);
    connect(m_selection, &QComboBox::activated, this,
            [this](int i) { edit([i](CustomTheme& t) { t.selection = CustomTheme::SelectionStyle(i); }); });
    m_badges = picker({QStringLiteral("Filled"), QStringLiteral("Outlined")}, host);
    rows->addRow(QStringLiteral("Badges"), m_badges);
    connect(m_badges, &QComboBox::activated, this,
            [this](int i) { edit([i](CustomTheme& t) { t.badges = CustomTheme::BadgeStyle(i); }); });
    m_scale = picker({QStringLiteral("Compact"), QStringLiteral("Roomy")}, host);
    m_scale->setToolTip(QStringLiteral("A point larger, and about four rows fewer"));
    rows->addRow(QStringLiteral("Text size"), m_scale);
    connect(m_scale, &QComboBox::activated, this,
            [this](int i) { edit([i](CustomTheme& t) { t.scale = CustomTheme::Scale(i); }); });

    // Comes last because it writes into every control made above.
    refresh();
}

void CustomThemeEditor::edit(const std::function<void(CustomTheme&)>& change)
{
    m_model.editTheme(m_id, change);
}

void CustomThemeEditor::refresh()
{
    // themes() returns a reference, so both calls give iterators into the same vector.
    const auto found = std::find_if(m_model.themes().begin(), m_model.themes().end(),
                                    [&](const CustomTheme& t) { return t.id == m_id; });
    // When the theme is gone the controls keep their last values.
    if (found == m_model.themes().end())
        return;
    // A reference into the model's list, so nothing below may set off an edit that changes that
    // list while it is being read.
    const CustomTheme& theme = *found;
    // Each keystroke can lead back here, and setting the same text again would throw the cursor to
    // the end of the name.
    if (m_name->text() != theme.name)
        m_name->setText(theme.name);
    const auto set = [](QComboBox* box, int index) {
        // The box's signals stay off while code sets its index, and resume when the blocker goes
        // out of scope.
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    };
    set(m_polarity, int(theme.polarity));
    set(m_ground, int(theme.ground));
    set(m_selection, int(theme.selection));
    set(m_badges, int(theme.badges));
    set(m_scale, int(theme.scale));
    m_groundColor->setHex(theme.groundColor);
    m_tint->setHex(theme.tint);
    m_accent->setHex(theme.accent);
    // Changing the background only swaps these two rows; neither value is cleared.
    const bool solid = theme.ground == CustomTheme::GroundStyle::solid;
    m_groundColor->setVisible(solid);
    // Hiding the row alone would leave its label standing in the form.
    if (m_groundColorLabel)
        m_groundColorLabel->setVisible(solid);
    // The tint row shows only for a translucent background; the accent row stays for both kinds.
    m_tint->setVisible(!solid);
}

} // namespace qb
