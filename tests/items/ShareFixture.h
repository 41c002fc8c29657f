/*
 * Gives tests a common starting state. SetUp waits until the state's files are loaded and then
 * replaces its actions, triggers, variables and abbreviations, leaving the shipped actions as the
 * only entries. The static makers build records without touching the state, so a test has to hand
 * them over itself, actions through addUserActions.
 */
#pragma once

#include "items/ItemBundle.h"
#include "store/StateFixture.h"

namespace qbtest {

/// A state with nothing of the user's in it but the shipped actions, and small record makers.
class ShareTest : public StateTest {
protected:
    // The wait comes first so that loading is over before the lists are replaced. When it runs
    // out, the ASSERT returns and the lists stay unset.
    void SetUp() override
    {
        ASSERT_TRUE(qbtest::spinUntil([&] { return state->files().isLoaded(); }));
        state->setActions(qb::Action::standardLibrary());
        state->setTriggers({});
        state->setVariables({});
        state->setAbbreviations({});
    }

    static qb::Action action(const QString& keyword, const QString& folder = {})
    {
        qb::Action a;
        a.name = keyword;
        a.folder = folder;
        return a;
    }
    static qb::Trigger trigger(const QString& name, QStringList keywords, const QString& folder = {})
    {
        qb::Trigger t;
        t.name = name;
        t.actionNames = std::move(keywords);
        t.folder = folder;
        // One default condition, so the condition list is not empty.
        t.conditions = {qb::TriggerCondition{}};
        return t;
    }
    static qb::Abbreviation abbreviation(const QString& typed, const QString& expansion = QStringLiteral("x"))
    {
        qb::Abbreviation a;
        a.typed = typed;
        a.expansion = expansion;
        return a;
    }
    /// Puts user actions in front of the shipped ones.
    void addUserActions(const std::vector<qb::Action>& actions)
    {
        // Order matters: lookup by keyword takes the first match, so a user action hides a shipped
        // one of the same name.
        std::vector<qb::Action> all = actions;
        for (const qb::Action& shipped : state->actions())
            all.push_back(shipped);
        state->setActions(all);
    }
    void addVariable(const QString& name, const QString& value) { state->variableEdits().setVariable(name, value); }
    [[nodiscard]] static QString shippedKeyword() { return qb::Action::standardLibrary().front().name; }
};

} // namespace qbtest
