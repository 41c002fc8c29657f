/*
 * Checks the sound settings through the pane's model and then through its widgets. The sound
 * services are replaced by two lists, one with the sounds on offer and one that collects the names
 * played, so nothing is heard and the order of playing can be compared. Choices are verified in
 * settings that were saved and read back.
 */
#include "store/StateFixture.h"
#include "ui/preferences/sounds/SoundsPaneModel.h"
#include "ui/preferences/sounds/SoundsPreferencesView.h"

#include <QCheckBox>
#include <QComboBox>

using namespace qb;

namespace {

class SoundsPaneTest : public qbtest::StateTest {
protected:
    // Both functions capture the fixture, so available is read anew at each call and a sound added
    // during a test can be found later.
    SoundsPaneModel::Services services()
    {
        return {.available = [this] { return available; }, .play = [this](const QString& name) { played.append(name); }};
    }
    SoundSettings saved()
    {
        state->files().saveAll();
        return makeState()->settings().sounds;
    }

    QStringList available{"bell", "Blow", "Glass", "Pop", "Purr", "Tink"};
    QStringList played;
    // Declared last, since the model can ask for the sounds while it is being built and available
    // must be initialised by then.
    SoundsPaneModel model{*state, services()};
};

// Choosing Pop for copy adds nothing to played, because that cue already had this name.
TEST_F(SoundsPaneTest, SwitchesAndCuesReachTheConfiguration)
{
    model.setEnabled(true);
    model.setCueEnabled(SoundEvent::paste, false);
    model.chooseSound(SoundEvent::trigger, "bell");
    model.chooseSound(SoundEvent::copy, "Pop");
    const SoundSettings sounds = saved();
    EXPECT_TRUE(sounds.enabled);
    EXPECT_FALSE(sounds.paste.enabled);
    EXPECT_EQ(sounds.paste.sound, "Tink");
    EXPECT_EQ(sounds.trigger.sound, "bell");
    EXPECT_TRUE(sounds.trigger.enabled);
    // Only a different name plays, at once; "Play" plays whether or not the cue is on.
    EXPECT_EQ(played, QStringList{"bell"});
    model.play(SoundEvent::paste);
    EXPECT_EQ(played, (QStringList{"bell", "Tink"}));

    // The master switch leaves every cue as it was.
    model.setEnabled(false);
    const SoundSettings off = saved();
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.trigger, sounds.trigger);
    EXPECT_EQ(off.paste, sounds.paste);
}

TEST_F(SoundsPaneTest, AMissingSoundIsSortedIntoItsOwnMenuOnly)
{
    EXPECT_EQ(model.menu("Pop"), available);
    EXPECT_EQ(model.menu(""), available);
    EXPECT_EQ(model.menu("chime"), (QStringList{"bell", "Blow", "chime", "Glass", "Pop", "Purr", "Tink"}));
    // Equal names letter case aside keep their order.
    EXPECT_EQ(model.menu("BELL"), (QStringList{"bell", "BELL", "Blow", "Glass", "Pop", "Purr", "Tink"}));
    // Sounds added meanwhile are offered the next time the pane comes on screen.
    available.append("Zap");
    EXPECT_FALSE(model.choices().contains("Zap"));
    model.appeared();
    EXPECT_TRUE(model.choices().contains("Zap"));
}

// The pickers follow the order of the cues: index 1 is paste and 4 is abbreviation. The last one
// has 7 entries, the 6 available sounds plus its own missing chime.
TEST_F(SoundsPaneTest, RowsAreGreyedWhileSoundsAreOff)
{
    Settings settings = state->settings();
    settings.sounds.abbreviation.sound = "chime";
    state->setSettings(settings);
    SoundsPreferencesView view(*state, services());
    const QList<QComboBox*> pickers = view.findChildren<QComboBox*>();
    ASSERT_EQ(pickers.size(), 5);
    for (QComboBox* picker : pickers)
        EXPECT_FALSE(picker->parentWidget()->isEnabled());
    EXPECT_EQ(pickers[4]->currentText(), "chime");
    EXPECT_EQ(pickers[4]->count(), 7);
    EXPECT_EQ(pickers[0]->count(), 6);

    // The first check box is the master switch, so one click enables all rows.
    view.findChildren<QCheckBox*>().front()->click();
    for (QComboBox* picker : pickers)
        EXPECT_TRUE(picker->parentWidget()->isEnabled());
    // Emitted by hand, because QComboBox sends textActivated only for a choice made by the user.
    Q_EMIT pickers[1]->textActivated("Glass");
    EXPECT_EQ(saved().paste.sound, "Glass");
    EXPECT_EQ(played, QStringList{"Glass"});
}

} // namespace
