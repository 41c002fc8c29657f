/*
 * Checks two answers that an Action gives according to its kind: the one-line summary, and whether
 * it behaves the same as another action. In both, the kind decides which fields count. Test
 * actions are made by setting the kind and then changing a few fields through a callback, so every
 * other field keeps its default and the expected result shows what the changed ones do.
 */
#include "models/Action.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qb;

namespace {

// The callback is tested first because calling an empty std::function throws.
Action of(ActionKind kind, const std::function<void(Action&)>& set = {})
{
    Action action;
    action.kind = kind;
    if (set)
        set(action);
    return action;
}

} // namespace

// A row without a callback shows what the defaults give. Where the field that matters is empty,
// many kinds fall back to a general phrase: arithmetic has the operator "+" and no operand, hence
// "Add a number", while "-" with "4" gives "Subtract 4". An operator that is not one of the four
// known ones reads "Apply".
TEST(ActionSummary, SaysWhatEveryKindDoes)
{
    // A script is summed up by its first line that is neither empty nor starts with "#!", so
    // "#!/bin/sh", an empty line and "sort -u" give "sort -u". The line is not trimmed: three
    // spaces count as a line and are shown as they are, and so is an ordinary comment. A pipeline,
    // on the other hand, is trimmed, and one of white space alone counts as empty.
    struct Case { Action action; QString summary; };
    // For a substitution the pattern decides: without one the general phrase is used, even if a
    // replacement is set. The closing "g" follows replaceAll, which is on by default. Join shows
    // its separator even when that is empty, whereas split and concat treat an empty text as not
    // set.
    const Case cases[] = {
        {of(ActionKind::substitute, [](Action& a) { a.pattern = R"(\s+$)"; }), R"(s/\s+$//g)"},
        {of(ActionKind::substitute, [](Action& a) { a.pattern = R"(\s+$)"; a.replaceAll = false; }), R"(s/\s+$//)"},
        {of(ActionKind::substitute, [](Action& a) { a.replacement = "x"; }), "Substitute regex"},
        {of(ActionKind::substitute, [](Action& a) { a.pattern = " "; a.replacement = "_"; }), "s/ /_/g"},
        {of(ActionKind::script, [](Action& a) { a.script = "#!/bin/sh\n\nsort -u\nuniq"; }), "sort -u"},
        {of(ActionKind::script, [](Action& a) { a.script = "#!/bin/sh\n#!/usr/bin/env zsh\n"; }), "Run script"},
        {of(ActionKind::script), "Run script"},
        {of(ActionKind::script, [](Action& a) { a.script = "\n   \nls"; }), "   "},
        {of(ActionKind::script, [](Action& a) { a.script = "# comment\nls"; }), "# comment"},
        {of(ActionKind::pipeline, [](Action& a) { a.pipeline = "  \n| trim | upper\n "; }), "| trim | upper"},
        {of(ActionKind::pipeline, [](Action& a) { a.pipeline = " \n \r\n "; }), "Run a pipeline"},
        {of(ActionKind::undo), "Go back to an earlier value"},
        {of(ActionKind::ocr), "Read the text in an image"},
        {of(ActionKind::strftime), "Reformat a date as %Y-%m-%d %H:%M:%S"},
        {of(ActionKind::strftime, [](Action& a) { a.dateFormat.clear(); }), "Reformat a date"},
        {of(ActionKind::now), "The time now"},
        {of(ActionKind::now, [](Action& a) { a.dateZone = "UTC"; }), "The time now in UTC"},
        {of(ActionKind::addTimeZone), "Say which zone a date is in"},
        {of(ActionKind::addTimeZone, [](Action& a) { a.dateZone = "Europe/Paris"; }), "Read a date as Europe/Paris"},
        {of(ActionKind::toTimeZone), "Move a date to another zone"},
        {of(ActionKind::toTimeZone, [](Action& a) { a.dateZone = "Asia/Tokyo"; }), "Move a date to Asia/Tokyo"},
        {of(ActionKind::dateAdd), "Move a date forwards or back"},
        {of(ActionKind::dateAdd, [](Action& a) { a.dateOffset = "+2d"; }), "Move a date by +2d"},
        {of(ActionKind::arithmetic), "Add a number"},
        {of(ActionKind::arithmetic, [](Action& a) { a.arithmeticOperator = "-"; a.arithmeticOperand = "4"; }), "Subtract 4"},
        {of(ActionKind::arithmetic, [](Action& a) { a.arithmeticOperator = "*"; a.arithmeticOperand = "1.2"; }), "Multiply by 1.2"},
        {of(ActionKind::arithmetic, [](Action& a) { a.arithmeticOperator = "/"; }), "Divide by a number"},
        {of(ActionKind::arithmetic, [](Action& a) { a.arithmeticOperator = "%"; a.arithmeticOperand = "3"; }), "Apply 3"},
        // The operator is not trimmed: " +" is no operator.
        {of(ActionKind::arithmetic, [](Action& a) { a.arithmeticOperator = " +"; }), "Apply a number"},
        {of(ActionKind::concat), "Join text on the end"},
        {of(ActionKind::concat, [](Action& a) { a.concatText = ".txt"; }), QString::fromUtf8("Join “.txt” on the end")},
        {of(ActionKind::split), "Split into a list, a line each"},
        {of(ActionKind::split, [](Action& a) { a.listDelimiter = " "; }), QString::fromUtf8("Split into a list on “ ”")},
        {of(ActionKind::join), QString::fromUtf8("Join a list with “, ”")},
        {of(ActionKind::join, [](Action& a) { a.listSeparator.clear(); }), QString::fromUtf8("Join a list with “”")},
        {of(ActionKind::listItem, [](Action& a) { a.listPosition = "-1"; }), "Take item -1 of a list"},
        {of(ActionKind::listContinue), "Carry on where the clipboard left off"},
        {of(ActionKind::listReverse), "Turn a list back to front"},
        {of(ActionKind::listFrom, [](Action& a) { a.listPosition = "2"; }), "Take a list from item 2 onward"},
        {of(ActionKind::listMap), "Run a filter over every item"},
        {of(ActionKind::eval), "Expand the references in the text"},
        {of(ActionKind::forget), "Keep it out of the history"},
        {of(ActionKind::plainText), "Paste without formatting"},
        {of(ActionKind::html), "Paste as HTML"},
        {of(ActionKind::markdownHTML), "Markdown to HTML"},
        {of(ActionKind::markdownRichText), "Paste Markdown as formatted text"},
    };
    // All rows are checked on one line, so the message names the kind of the row that failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.action.summary(), c.summary) << json::rawValue(c.action.kind).toStdString();
}

TEST(ActionSummary, NeverEmptyForAnyKindOrShippedAction)
{
    // Goes through all cases of the enum, so a kind added later is checked here even if it has no
    // row in the table above.
    for (ActionKind kind : json::allCases<ActionKind>()) {
        Action bare = of(kind);
        // These three defaults are not empty and show up in summaries; clearing them leaves the
        // barest action that can reach the fallbacks.
        bare.listPosition.clear();
        bare.listSeparator.clear();
        bare.dateFormat.clear();
        EXPECT_FALSE(bare.summary().isEmpty()) << json::rawValue(kind).toStdString();
    }
    for (const Action& action : Action::standardLibrary())
        EXPECT_FALSE(action.summary().isEmpty()) << action.name.toStdString();
}

// Equality with == looks at the whole record, behavesTheSameAs only at the kind and at the
// parameters this kind uses.
TEST(ActionEquivalence, ComparesOnlyTheParametersTheKindReads)
{
    Action a = of(ActionKind::substitute, [](Action& x) { x.pattern = "a"; x.replacement = "b"; });
    // A copy, so the differences are exactly the ones set below: identity, display, the enabled
    // and built-in flags, and a script that a substitution does not read.
    Action b = a;
    b.id = QUuid::createUuid();
    b.name = "other";
    b.description = "Other";
    b.folder = "Work";
    b.help = "help";
    b.enabled = false;
    b.isBuiltIn = true;
    b.script = "ignored";
    b.allowsLivePreview = true;
    EXPECT_TRUE(a.behavesTheSameAs(b));
    // Asked both ways round, since the answer must not depend on which action is the receiver.
    EXPECT_TRUE(b.behavesTheSameAs(a));
    // Shows that the changes did reach the record and are merely passed over by behavesTheSameAs.
    EXPECT_NE(a, b);

    // A substitution does read replaceAll, so this one difference is enough.
    b.replaceAll = false;
    EXPECT_FALSE(a.behavesTheSameAs(b));

    // The parameters are all copied; the kind alone makes the difference.
    Action script = a;
    script.kind = ActionKind::script;
    EXPECT_FALSE(a.behavesTheSameAs(script));
    EXPECT_FALSE(script.behavesTheSameAs(a));

    Action live = of(ActionKind::script, [](Action& x) { x.script = "sort"; });
    Action held = live;
    // Flipped rather than set, so the two differ whatever the default is. The live preview flag
    // does not count even for a script, but the form of its output, changed next, does.
    held.allowsLivePreview = !live.allowsLivePreview;
    EXPECT_TRUE(live.behavesTheSameAs(held));
    held.scriptOutput = ScriptOutput::rtf;
    EXPECT_FALSE(live.behavesTheSameAs(held));

    // Undo reads no pattern, so two different ones still behave the same.
    const Action undoA = of(ActionKind::undo, [](Action& x) { x.pattern = "one"; });
    const Action undoB = of(ActionKind::undo, [](Action& x) { x.pattern = "two"; });
    EXPECT_TRUE(undoA.behavesTheSameAs(undoB));

    // Parameters are compared as text: canonically equivalent forms are equal, case is not.
    const Action composed = of(ActionKind::concat, [](Action& x) { x.concatText = QString::fromUtf8("caf\u00e9"); });
    const Action decomposed = of(ActionKind::concat, [](Action& x) { x.concatText = QString::fromUtf8("cafe\u0301"); });
    const Action upper = of(ActionKind::concat, [](Action& x) { x.concatText = QString::fromUtf8("CAF\u00c9"); });
    EXPECT_TRUE(composed.behavesTheSameAs(decomposed));
    EXPECT_FALSE(composed.behavesTheSameAs(upper));
}

// Changes one field at a time. Rows marked false change a parameter that the kind reads, rows
// marked true one that belongs to other kinds.
TEST(ActionEquivalence, EachKindComparesItsOwnParameter)
{
    // A row marked false works only if its value differs from the default. The operator starts as
    // "+", the separator as ", " and the position as "0", so the rows use "*", ";" and "1". Write
    // new rows with this in mind.
    struct Case { ActionKind kind; std::function<void(Action&)> change; bool same; };
    const Case cases[] = {
        {ActionKind::pipeline, [](Action& a) { a.pipeline = "| x"; }, false},
        {ActionKind::strftime, [](Action& a) { a.dateFormat = "%H"; }, false},
        {ActionKind::now, [](Action& a) { a.dateZone = "UTC"; }, false},
        {ActionKind::addTimeZone, [](Action& a) { a.dateZone = "UTC"; }, false},
        {ActionKind::toTimeZone, [](Action& a) { a.dateZone = "UTC"; }, false},
        {ActionKind::dateAdd, [](Action& a) { a.dateOffset = "1d"; }, false},
        {ActionKind::arithmetic, [](Action& a) { a.arithmeticOperator = "*"; }, false},
        {ActionKind::arithmetic, [](Action& a) { a.arithmeticOperand = "2"; }, false},
        {ActionKind::concat, [](Action& a) { a.concatText = "!"; }, false},
        {ActionKind::split, [](Action& a) { a.listDelimiter = ","; }, false},
        {ActionKind::join, [](Action& a) { a.listSeparator = ";"; }, false},
        {ActionKind::listItem, [](Action& a) { a.listPosition = "1"; }, false},
        {ActionKind::listFrom, [](Action& a) { a.listPosition = "1"; }, false},
        {ActionKind::script, [](Action& a) { a.discardsOutput = true; }, false},
        {ActionKind::script, [](Action& a) { a.pattern = "x"; }, true},
        {ActionKind::join, [](Action& a) { a.listPosition = "3"; }, true},
        {ActionKind::listMap, [](Action& a) { a.listPosition = "3"; }, true},
        {ActionKind::markdownRichText, [](Action& a) { a.script = "x"; }, true},
    };
    for (const Case& c : cases) {
        const Action base = of(c.kind);
        // Copied from base, so the id and the rest are equal and only the callback's change can
        // tell the two apart.
        Action changed = base;
        c.change(changed);
        EXPECT_EQ(base.behavesTheSameAs(changed), c.same) << json::rawValue(c.kind).toStdString();
    }
}
