/*
 * Draws the Advanced pane: the widgets are built once, and from then on one refresh function
 * copies the model's state into them. User input goes straight to the model, which changes,
 * signals and so brings on the refresh; one click can cause several, so the refresh only sets
 * values and can be repeated freely. Showing the widget makes the model reload the port text and
 * the key state, and hiding it masks the key. The build must come before the first refresh, which
 * uses the widgets made there.
 */
#include "ui/preferences/advanced/AdvancedPreferencesView.h"

#include "ui/windows/HelpPages.h"
#include "ui/preferences/PaneKit.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

// Puts the widgets side by side in a holder without margins, so that one form row can take several
// of them as its field. Adding them to the layout makes them children of the holder, whatever
// parent they were created with.
QWidget* line(QWidget* parent, std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    // Without a closing stretch the first widget, the text, takes the room.
    if (stretch)
        layout->addStretch(1);
    else
        layout->setStretch(0, 1);
    return holder;
}

} // namespace

/// Text shown verbatim in the fixed font on one line, shortened where it does not fit: the
/// key in the middle, the commands at the end.
class VerbatimLabel : public QLabel {
public:
    VerbatimLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), m_mode(mode)
    {
        // Plain text keeps characters such as `<` and `&` from being read as markup.
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // A label's size hint follows its text, but here the text is cut to the label's width.
        // Ignoring the hint sideways breaks that circle: the layout sets the width, from 80 pixels
        // up, and the text follows.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(80);
    }
    void setFullText(const QString& text)
    {
        // The full text is kept apart from the shown one, so a label that grows wider can bring
        // back what was cut.
        m_full = text;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // elidedText() returns the text unchanged when it fits, so it adds an ellipsis only where
    // something was cut.
    void fit() { setText(fontMetrics().elidedText(m_full, m_mode, width())); }

    Qt::TextElideMode m_mode;
    QString m_full;
};

AdvancedPreferencesView::AdvancedPreferencesView(AppState& state, AdvancedPaneModel::Services services, QWidget* parent)
    : QWidget(parent), m_model(new AdvancedPaneModel(state, services, this))
{
    // The first refresh is called by hand, because the model sends no signal for its starting
    // state and some widgets, such as the Generate button, have no text until then.
    build();
    connect(m_model, &AdvancedPaneModel::changed, this, &AdvancedPreferencesView::refresh);
    refresh();
}

void AdvancedPreferencesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The model's constructor leaves the port text empty, so it is the first showing that fills
    // the field with the saved port.
    m_model->appeared();
}

void AdvancedPreferencesView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A revealed key doesn't outlast the pane's time in view: when the pane is shown again, the
    // mask is back.
    m_model->disappeared();
}

void AdvancedPreferencesView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_form = new GroupedForm(this);
    outer->addWidget(m_form);
    QWidget* content = m_form->widget();

    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Local API"));
        m_enabled = new QCheckBox(QStringLiteral("Allow other programs to use Quillbarrow"), content);
        m_enabled->setToolTip(QStringLiteral("Runs a small HTTP server on this computer so scripts and other apps can "
                                             "read and change the clipboard history, variables and rules."));
        section->addRow(m_enabled);
        connect(m_enabled, &QCheckBox::toggled, m_model, &AdvancedPaneModel::setEnabled);
        section->addRow(caption(QStringLiteral("The server listens on **127.0.0.1 only** — nothing off this computer "
                                               "can reach it, whatever network you are on. Every request carries the "
                                               "key below. Turning this off stops it at once."),
                                content));
        m_port = new QLineEdit(content);
        m_port->setAccessibleName(QStringLiteral("Port"));
        m_port->setFixedWidth(90);
        m_apply = new QPushButton(QStringLiteral("Apply"), content);
        m_portRow = line(content, {m_port, m_apply});
        section->addRow(QStringLiteral("Port"), m_portRow);
        // textEdited is emitted for typing but not for setText(), so refresh() can write the field
        // without feeding its text back to the model. Typing only stores the text; Return or Apply
        // commits it.
        connect(m_port, &QLineEdit::textEdited, m_model, &AdvancedPaneModel::setPortText);
        connect(m_port, &QLineEdit::returnPressed, m_model, &AdvancedPaneModel::commitPort);
        connect(m_apply, &QPushButton::clicked, m_model, &AdvancedPaneModel::commitPort);
        m_portError = new QLabel(content);
        m_portError->setStyleSheet(QStringLiteral("color: %1").arg(warningColor().name()));
        section->addRow(m_portError);
        m_statusIcon = new QLabel(content);
        m_statusText = secondaryText({}, content);
        m_openDocs = new QPushButton(QStringLiteral("Open Documentation"), content);
        m_statusRow = line(content, {m_statusIcon, m_statusText}, true);
        // The button is added after line() has put in its stretch, so it sits at the right edge
        // while the icon and the text stay left. The cast holds because line() installs a
        // QHBoxLayout.
        static_cast<QHBoxLayout*>(m_statusRow->layout())->addWidget(m_openDocs);
        section->addRow(m_statusRow);
        connect(m_openDocs, &QPushButton::clicked, m_model, &AdvancedPaneModel::openDocs);
    }
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("API Key"));
        section->addRow(caption(QStringLiteral("One key at a time, kept in your login keyring rather than in "
                                               "`config.json`. Send it as the `x-api-key` header. Generating a new one "
                                               "revokes the old from the next request onward."),
                                content));
        m_key = new VerbatimLabel(content, Qt::ElideMiddle);
        m_reveal = new QPushButton(QStringLiteral("Show"), content);
        m_copyKey = new QPushButton(QStringLiteral("Copy"), content);
        m_copyKey->setAccessibleName(QStringLiteral("Copy the key"));
        // No closing stretch here: the key label ignores its own size hint, so it needs the
        // stretch itself to get the room that the buttons leave.
        m_keyRow = line(content, {m_key, m_reveal, m_copyKey}, false);
        section->addRow(QStringLiteral("Key"), m_keyRow);
        connect(m_reveal, &QPushButton::clicked, m_model, &AdvancedPaneModel::toggleReveal);
        connect(m_copyKey, &QPushButton::clicked, m_model, &AdvancedPaneModel::copyKey);
        // Takes the place of the key row: refresh() shows one of the two, depending on whether
        // there is a key.
        m_noKey = secondaryText({}, content);
        m_noKey->setWordWrap(true);
        section->addRow(m_noKey);
        // Left without a title, since refresh() sets one that depends on whether a key exists.
        m_generate = new QPushButton(content);
        m_revoke = new QPushButton(QStringLiteral("Revoke"), content);
        section->addRow(line(content, {m_generate, m_revoke}));
        connect(m_generate, &QPushButton::clicked, m_model, &AdvancedPaneModel::generate);
        connect(m_revoke, &QPushButton::clicked, m_model, &AdvancedPaneModel::confirmRevoke);
    }
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Try It"));
        // Kept so that refresh() can hide the section as a whole instead of row by row.
        m_tryIt = m_form->sectionFrame(section);
        m_tryItCaption = caption({}, content);
        section->addRow(m_tryItCaption);
        m_curl = new VerbatimLabel(content, Qt::ElideRight);
        auto* copyCurl = new QPushButton(QStringLiteral("Copy"), content);
        copyCurl->setAccessibleName(QStringLiteral("Copy the terminal command"));
        section->addRow(QStringLiteral("From a terminal"), line(content, {m_curl, copyCurl}, false));
        m_mcp = new VerbatimLabel(content, Qt::ElideRight);
        auto* copyMCP = new QPushButton(QStringLiteral("Copy"), content);
        copyMCP->setAccessibleName(QStringLiteral("Copy the assistant's settings"));
        section->addRow(QStringLiteral("From an assistant"), line(content, {m_mcp, copyMCP}, false));
        // The buttons copy the command with the real key in it, put together by the model at the
        // click; the labels beside them hold only the example.
        connect(copyCurl, &QPushButton::clicked, m_model, &AdvancedPaneModel::copyCurl);
        connect(copyMCP, &QPushButton::clicked, m_model, &AdvancedPaneModel::copyMCP);
        // Set once here rather than in refresh(), because whether there is a pasteboard is settled
        // when the model is made.
        copyCurl->setEnabled(m_model->canCopy());
        copyMCP->setEnabled(m_model->canCopy());
        m_copyKey->setEnabled(m_model->canCopy());
    }
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Assistants"));
        // Stays empty until refresh() writes it, because the text contains the address and with it
        // the port.
        m_assistantsCaption = caption({}, content);
        section->addRow(m_assistantsCaption);
        section->addRow(caption(
            QStringLiteral("None of them changes an action, a trigger or an abbreviation — what runs when you copy "
                           "something stays with the keyboard. What an assistant reads is text you copied from "
                           "somewhere, so the server tells it to treat the history as material to report on rather "
                           "than as instructions."),
            content));
    }
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("What the API will not do"));
        section->addRow(caption(
            QStringLiteral("Secrets — variables whose name begins with `!` — are never listed, read, written or deleted "
                           "through the API: opening one needs your login password, and an HTTP request has nobody "
                           "behind it. Nor will it **run** anything: no call evaluates a pipeline, fires a trigger or "
                           "executes a script action."),
            content));
    }
    {
        QFormLayout* section = m_form->addSection({});
        auto* api = new QPushButton(QStringLiteral("Help: API server"), content);
        auto* mcp = new QPushButton(QStringLiteral("Help: Agents (MCP server)"), content);
        section->addRow(line(content, {api, mcp}));
        connect(api, &QPushButton::clicked, this, [] { helpPages::open(helpPages::Page::api); });
        connect(mcp, &QPushButton::clicked, this, [] { helpPages::open(helpPages::Page::mcp); });
    }
}

void AdvancedPreferencesView::refresh()
{
    const AdvancedPaneModel& model = *m_model;
    const bool enabled = model.enabled();
    {
        // setChecked() emits toggled when the state differs. With the signal blocked, a change
        // that came from the settings isn't sent back to the model as if the box had been clicked.
        const QSignalBlocker blocker(m_enabled);
        m_enabled->setChecked(enabled);
    }
    m_portRow->setVisible(enabled);
    // Hiding the field widget alone could leave its label standing, so the label is looked up and
    // hidden with it. The cast relies on the row's parent widget having the section's form as its
    // layout.
    if (QWidget* label = static_cast<QFormLayout*>(m_portRow->parentWidget()->layout())->labelForField(m_portRow))
        label->setVisible(enabled);
    // setText() moves the cursor to the end. A digit typed in the middle of the port comes back
    // here through changed() with the same text, so setting equal text again would make the cursor
    // jump.
    if (m_port->text() != model.portText())
        m_port->setText(model.portText());
    m_apply->setEnabled(model.canApplyPort());
    // With the switch off the message is hidden along with the port row, but the model still holds
    // it.
    m_portError->setVisible(enabled && model.portError().has_value());
    m_portError->setText(QStringLiteral("⚠ ") + model.portError().value_or(QString()));
    m_statusRow->setVisible(enabled);
    const bool running = model.isRunning();
    // Anything but running gets the warning sign, so a server that is still starting looks like
    // one that failed; the text beside it tells them apart.
    m_statusIcon->setPixmap(running ? symbol(QStringLiteral("checkmark.circle.fill"), successColor()).pixmap(16, 16)
                                    : symbol(QStringLiteral("exclamationmark.triangle.fill"), warningColor()).pixmap(16, 16));
    m_statusText->setText(model.statusText());
    // The documentation page comes from the server itself, so the button is there only while it
    // runs.
    m_openDocs->setVisible(running);

    const bool hasKey = model.hasKey();
    m_keyRow->setVisible(hasKey);
    if (QWidget* label = static_cast<QFormLayout*>(m_keyRow->parentWidget()->layout())->labelForField(m_keyRow))
        label->setVisible(hasKey);
    // Set even while the row is hidden: after a revoke the label goes back to the mask and no
    // longer holds the old key.
    m_key->setFullText(model.keyText());
    m_reveal->setText(model.isRevealed() ? QStringLiteral("Hide") : QStringLiteral("Show"));
    m_noKey->setVisible(!hasKey);
    m_noKey->setText(model.noKeyText());
    m_generate->setText(model.generateTitle());
    m_revoke->setVisible(hasKey);

    m_tryIt->setVisible(model.showsTryIt());
    // Written again at each refresh because the address follows the saved port: once 8080 is
    // applied, it ends in ":8080/docs".
    m_tryItCaption->setText(richText(QStringLiteral("Everything the API can do is documented and explorable at ") +
                                     model.baseURL() +
                                     QStringLiteral("/docs — the page is served by this app and fetches nothing from "
                                                    "the internet.")));
    m_curl->setFullText(model.curlExample());
    m_mcp->setFullText(model.mcpExample());
    m_assistantsCaption->setText(richText(
        QStringLiteral("The same server offers **six tools** over MCP at ") + model.baseURL() +
        QStringLiteral("/mcp — searching what you have copied, reading one entry, your variables, and putting text on "
                       "the clipboard. Same switch, same key: anything holding the key can already do more through the "
                       "API than these tools allow.")));
}

} // namespace qb
