/*
 * Builds the sounds pane once and afterwards only updates its widgets from the model. A click
 * calls a setter on the model, the model emits changed when the settings have changed, and refresh
 * writes the stored values back into the widgets with their signals blocked. The widgets are thus
 * never the source of truth. Showing the pane makes the model look up the sound names again, which
 * ends in the same refresh.
 */
#include "ui/preferences/sounds/SoundsPreferencesView.h"

#include "ui/preferences/PaneKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

// The order matters: build connects widgets to m_model, and refresh dereferences the widgets that
// build makes. The last call is needed because the model emits nothing while it is being
// constructed.
SoundsPreferencesView::SoundsPreferencesView(AppState& state, SoundsPaneModel::Services services, QWidget* parent)
    : QWidget(parent), m_model(new SoundsPaneModel(state, std::move(services), this))
{
    build();
    connect(m_model, &SoundsPaneModel::changed, this, &SoundsPreferencesView::refresh);
    refresh();
}

void SoundsPreferencesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appeared();
}

// Runs once, from the constructor. The widgets belong to their Qt parents; m_rows keeps plain
// pointers for refresh to use.
void SoundsPreferencesView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    outer->addWidget(form);
    QWidget* content = form->widget();

    {
        QFormLayout* section = form->addSection(QStringLiteral("Sounds"));
        m_enabled = new QCheckBox(QStringLiteral("Play sounds"), content);
        m_enabled->setToolTip(QStringLiteral("The one switch over all of them. Off, Quillbarrow makes no sound at all, "
                                             "whatever the rows below say."));
        section->addRow(m_enabled);
        connect(m_enabled, &QCheckBox::toggled, m_model, &SoundsPaneModel::setEnabled);
        section->addRow(caption(QStringLiteral("Quillbarrow has no taskbar entry and no window of its own, so most of "
                                               "what it does happens while you are looking at something else. A sound "
                                               "says that it happened without asking you to look — the HUD at the "
                                               "bottom of the screen still says what."),
                                content));
    }
    {
        QFormLayout* section = form->addSection(QStringLiteral("What makes a sound"));
        // One row per entry of the model's events array, in that order. An event left out of the
        // array gets no row, and refresh never touches it.
        for (SoundEvent event : SoundsPaneModel::events) {
            CueRow cue;
            cue.row = new QWidget(content);
            auto* column = new QVBoxLayout(cue.row);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            auto* top = new QHBoxLayout;
            cue.enabled = new QCheckBox(SoundsPaneModel::title(event), cue.row);
            cue.sound = new QComboBox(cue.row);
            cue.sound->setFixedWidth(150);
            auto* play = new QPushButton(QStringLiteral("Play"), cue.row);
            top->addWidget(cue.enabled);
            top->addStretch(1);
            top->addWidget(cue.sound);
            top->addWidget(play);
            column->addLayout(top);
            column->addWidget(caption(SoundsPaneModel::description(event), cue.row));
            section->addRow(cue.row);
            connect(cue.enabled, &QCheckBox::toggled, m_model,
                    [this, event](bool on) { m_model->setCueEnabled(event, on); });
            // textActivated fires only when the user picks an entry, not when refresh sets the
            // text, so filling the box plays no sound.
            connect(cue.sound, &QComboBox::textActivated, m_model,
                    [this, event](const QString& name) { m_model->chooseSound(event, name); });
            connect(play, &QPushButton::clicked, m_model, [this, event] { m_model->play(event); });
            m_rows[event] = cue;
        }
    }
    {
        QFormLayout* section = form->addSection({});
        section->addRow(caption(
            QStringLiteral("The choices are Quillbarrow's own five sounds, the sounds of your desktop's sound theme, and "
                           "any sound of your own in `~/.local/share/sounds`. Choosing one plays it; **Play** hears it "
                           "again."),
            content));
    }
}

// Can run at any time after build, and as often as needed: it reads everything afresh from the
// model.
void SoundsPreferencesView::refresh()
{
    const SoundSettings& sounds = m_model->sounds();
    {
        // Without the blocker, setChecked would emit toggled and send the value just read back to
        // the model as if it were a click.
        const QSignalBlocker blocker(m_enabled);
        m_enabled->setChecked(sounds.enabled);
    }
    for (auto& [event, cue] : m_rows) {
        const SoundSettings::Cue& settings = sounds.cue(event);
        // The master switch greys out the whole row, Play button included, but leaves the cue's
        // own stored switch as it was.
        cue.row->setEnabled(sounds.enabled);
        const QSignalBlocker enabledBlocker(cue.enabled);
        cue.enabled->setChecked(settings.enabled);
        const QSignalBlocker soundBlocker(cue.sound);
        // The menu contains the stored name even when it is no longer on offer, so setCurrentText
        // below has an entry to find.
        const QStringList names = m_model->menu(settings.sound);
        QStringList shown;
        for (int i = 0; i < cue.sound->count(); ++i)
            shown.append(cue.sound->itemText(i));
        // The entries are replaced only when they differ, so toggling a check box does not empty
        // and refill every combo box.
        if (shown != names) {
            cue.sound->clear();
            cue.sound->addItems(names);
        }
        cue.sound->setCurrentText(settings.sound);
    }
}

} // namespace qb
