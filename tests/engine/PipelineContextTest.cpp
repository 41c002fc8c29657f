/*
 * Checks how a pipeline context turns references into values, and how a reference that reads
 * nothing is explained. Most tests start from a new copy of fixture() and change its history,
 * input or secret access before reading again. Two lookups are compared throughout: read() gives
 * the text and list a reference stands for, while entry() gives the stored entry behind it, which
 * may exist even when nothing can be read. Secrets pass through three modes, locked, masked and
 * unlocked, which change what reads, the variable map and the locked-secret queries return.
 */
#include "engine/PipelineContext.h"
#include "engine/PipelineDiagnostics.h"

#include <gtest/gtest.h>

using qb::Entry;
using qb::ListValue;
namespace pipeline = qb::pipeline;
using Ref = qb::pipeline::Reference;
using Access = qb::pipeline::Context::SecretAccess;
using Value = qb::pipeline::Value;

namespace {

// Eight bullets regardless of the secret, so a masked read does not give away its length.
const QString bullets = u"\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"_qs;

Entry textEntry(const QString& text, const QString& name = {})
{
    Entry entry;
    entry.name = name;
    entry.versions.front().value = text;
    return entry;
}

Entry listEntry(const QString& name, const QStringList& elements)
{
    Entry entry = textEntry(elements.join(u'\n'), name);
    entry.versions.front().list = ListValue{elements};
    return entry;
}

// Has no recognised words and no list, so a read of it as text finds nothing.
Entry imageEntry()
{
    Entry entry;
    entry.versions.front().image = qb::StoredImage{u"public.png"_qs, u"abc.png"_qs, 10, 1, 1, std::nullopt};
    return entry;
}

/// Three history entries, newest first, and variables including shadowed, numeric and secret ones.
pipeline::Context fixture()
{
    pipeline::Context context;
    context.history = {textEntry(u"newest"_qs), textEntry(u"middle"_qs), textEntry(u"oldest"_qs)};
    // Order matters: the first "x" hides the second, "!pin" stands before "!other", and one test
    // addresses "three" by its position, 5. Append new variables at the end.
    context.variables = {
        textEntry(u"first"_qs, u"x"_qs),
        textEntry(u"second"_qs, u"x"_qs),
        textEntry(u"invisible"_qs, u"12"_qs),
        textEntry(u"a\nb\n"_qs, u"lines"_qs),
        textEntry(u""_qs, u"empty"_qs),
        listEntry(u"three"_qs, {u"a"_qs, u"b"_qs, u"c"_qs}),
        textEntry(u""_qs, u"!pin"_qs),
        textEntry(u"plain"_qs, u"!"_qs),
        textEntry(u""_qs, u"!other"_qs),
    };
    context.secrets = Access::locked();
    return context;
}

// Drops the list part for tests that care about the text alone. An empty text comes back as an
// empty string, which differs from the nullopt of a failed read.
std::optional<QString> textOf(const pipeline::Context& context, const Ref& reference)
{
    const auto value = context.read(reference);
    return value ? std::optional(value->text) : std::nullopt;
}

} // namespace

TEST(PipelineContext, ReadsHistoryPositions)
{
    pipeline::Context context = fixture();
    // Positions count from 1, so with three entries 0, -1 and 4 all fall outside.
    EXPECT_EQ(textOf(context, Ref::index(0)), std::nullopt);
    EXPECT_EQ(textOf(context, Ref::index(-1)), std::nullopt);
    EXPECT_EQ(textOf(context, Ref::index(4)), std::nullopt);
    EXPECT_EQ(textOf(context, Ref::index(1)), u"newest"_qs);
    EXPECT_EQ(textOf(context, Ref::index(3)), u"oldest"_qs);
    // Compares addresses: position 3 must be the entry at history[2] itself, not an equal copy.
    EXPECT_EQ(context.entry(Ref::index(3)), &context.history[2]);
    EXPECT_EQ(context.entry(Ref::index(4)), nullptr);

    // The image becomes position 1. It has an entry but no text, which lets a caller tell "cannot
    // be read" from "does not exist".
    context.history.insert(context.history.begin(), imageEntry());
    EXPECT_EQ(context.read(Ref::index(1)), std::nullopt);
    EXPECT_NE(context.entry(Ref::index(1)), nullptr);
}

TEST(PipelineContext, ReadsTheHandedOverInput)
{
    pipeline::Context context = fixture();
    // With no text handed over, the input falls back to the newest history entry.
    EXPECT_EQ(context.read(Ref::input()), (Value{u"newest"_qs, std::nullopt}));
    EXPECT_EQ(context.entry(Ref::input()), &context.history.front());
    context.input = u"handed"_qs;
    EXPECT_EQ(context.read(Ref::input()), (Value{u"handed"_qs, std::nullopt}));
    // Handed-over text wins over the history and has no entry behind it, so the entry lookup must
    // not fall back to the newest one.
    EXPECT_EQ(context.entry(Ref::input()), nullptr);
    // Both have to go: either the handed-over text or a history entry would still supply an input.
    context.input.reset();
    context.history.clear();
    EXPECT_EQ(context.read(Ref::input()), std::nullopt);
    EXPECT_EQ(context.entry(Ref::input()), nullptr);
    // What the evaluator produces itself is never read here.
    for (const Ref& r : {Ref::literal(u"x"_qs), Ref::substitution(u"$1"_qs), Ref::listLiteral({u"a"_qs})}) {
        EXPECT_EQ(context.read(r), std::nullopt);
        EXPECT_EQ(context.entry(r), nullptr);
    }
}

TEST(PipelineContext, ReadsVariablesAndLists)
{
    const pipeline::Context context = fixture();
    EXPECT_EQ(textOf(context, Ref::name(u"x"_qs)), u"first"_qs);
    // Names are case-sensitive.
    EXPECT_EQ(textOf(context, Ref::name(u"X"_qs)), std::nullopt);
    EXPECT_EQ(textOf(context, Ref::name(u"nosuch"_qs)), std::nullopt);
    // A variable named with digits is a history position and stays invisible.
    EXPECT_EQ(textOf(context, Ref::name(u"12"_qs)), std::nullopt);
    EXPECT_EQ(context.entry(Ref::name(u"12"_qs)), nullptr);

    // A text variable read as a list is split at each newline, and the piece after the last one
    // counts: "a\nb\n" gives "a", "b" and "".
    EXPECT_EQ(context.read(Ref::list(u"lines"_qs)), (Value{u"a\nb\n"_qs, ListValue{{u"a"_qs, u"b"_qs, u""_qs}}}));
    // Empty text is the exception to the splitting rule: it gives no elements, not one empty
    // element.
    EXPECT_EQ(context.read(Ref::list(u"empty"_qs)), (Value{u""_qs, ListValue{}}));
    EXPECT_EQ(context.read(Ref::list(u"x"_qs)), (Value{u"first"_qs, ListValue{{u"first"_qs}}}));
    // A variable stored as a list keeps its elements even when read by plain name, alongside the
    // joined text.
    EXPECT_EQ(context.read(Ref::name(u"three"_qs)), (Value{u"a\nb\nc"_qs, ListValue{{u"a"_qs, u"b"_qs, u"c"_qs}}}));
    EXPECT_EQ(context.read(Ref::list(u"nosuch"_qs)), std::nullopt);

    EXPECT_EQ(textOf(context, Ref::listItem(u"three"_qs, 0)), u"a"_qs);
    // Negative indexes count from the end: with 3 elements, -1 becomes 2 and -3 becomes 0, while
    // -4 would be -1 and reads nothing.
    EXPECT_EQ(textOf(context, Ref::listItem(u"three"_qs, -1)), u"c"_qs);
    EXPECT_EQ(textOf(context, Ref::listItem(u"three"_qs, -3)), u"a"_qs);
    EXPECT_EQ(textOf(context, Ref::listItem(u"three"_qs, -4)), std::nullopt);
    EXPECT_EQ(textOf(context, Ref::listItem(u"three"_qs, 3)), std::nullopt);
    EXPECT_EQ(textOf(context, Ref::listItem(u"lines"_qs, 2)), u""_qs);
    // One item is plain text, so it carries no list of its own.
    EXPECT_EQ(context.read(Ref::listItem(u"three"_qs, 1))->list, std::nullopt);
    // The entry lookup goes by the variable's name and ignores the index, so even 99 finds the
    // entry.
    EXPECT_EQ(context.entry(Ref::listItem(u"three"_qs, 99)), &context.variables[5]);
}

TEST(PipelineContext, SecretsInEachAccessMode)
{
    pipeline::Context context = fixture();
    // Locked: nothing, and the secret is named so the run can wait for an unlock.
    EXPECT_EQ(context.read(Ref::name(u"!pin"_qs)), std::nullopt);
    EXPECT_EQ(context.read(Ref::list(u"!pin"_qs)), std::nullopt);
    EXPECT_EQ(context.lockedSecret(Ref::name(u"!pin"_qs)), u"!pin"_qs);
    EXPECT_EQ(context.lockedSecret(Ref::listItem(u"!pin"_qs, 0)), u"!pin"_qs);
    EXPECT_EQ(context.lockedSecret(Ref::name(u"x"_qs)), std::nullopt);
    // A name that matches no variable is not reported as locked, since an unlock could not make it
    // readable.
    EXPECT_EQ(context.lockedSecret(Ref::name(u"!nosuch"_qs)), std::nullopt);
    EXPECT_EQ(context.lockedSecret(Ref::index(1)), std::nullopt);
    // A variable named exactly "!" is no secret.
    EXPECT_EQ(textOf(context, Ref::name(u"!"_qs)), u"plain"_qs);
    EXPECT_EQ(context.lockedSecret(Ref::name(u"!"_qs)), std::nullopt);
    EXPECT_EQ(context.lockedSecretNamedIn(u"pin and other"_qs), std::nullopt);
    // "!other" comes first in the text, yet "!pin" is reported, as it comes first among the
    // fixture's variables.
    EXPECT_EQ(context.lockedSecretNamedIn(u"say $!other and $!pin"_qs), u"!pin"_qs);
    EXPECT_EQ(context.lockedSecretNamedIn(u""_qs), std::nullopt);

    // Masked: bullets, whatever the value; nothing is locked.
    context.secrets = Access::masked();
    EXPECT_EQ(context.read(Ref::name(u"!pin"_qs)), (Value{bullets, std::nullopt}));
    // The mask is a single element, so the number of lines in a secret stays hidden too.
    EXPECT_EQ(context.read(Ref::list(u"!pin"_qs)), (Value{bullets, ListValue{{bullets}}}));
    EXPECT_EQ(context.lockedSecret(Ref::name(u"!pin"_qs)), std::nullopt);
    EXPECT_EQ(context.lockedSecretNamedIn(u"$!pin"_qs), std::nullopt);

    // Unlocked: the plain text; a secret missing from the map is as good as locked.
    context.secrets = Access::unlocked({{u"!pin"_qs, u"1234\n5678"_qs}});
    EXPECT_EQ(context.read(Ref::name(u"!pin"_qs)), (Value{u"1234\n5678"_qs, std::nullopt}));
    // Unlocked text is split like any other: "1234\n5678" has two elements, and -1 picks "5678".
    EXPECT_EQ(textOf(context, Ref::listItem(u"!pin"_qs, -1)), u"5678"_qs);
    EXPECT_EQ(context.lockedSecret(Ref::name(u"!pin"_qs)), std::nullopt);
    EXPECT_EQ(context.read(Ref::name(u"!other"_qs)), std::nullopt);
    EXPECT_EQ(context.lockedSecret(Ref::name(u"!other"_qs)), u"!other"_qs);
    // "!pin" can be read now, so the search passes over it and names the secret that still needs
    // unlocking.
    EXPECT_EQ(context.lockedSecretNamedIn(u"$!pin $!other"_qs), u"!other"_qs);
}

TEST(PipelineContext, VariableMapHoldsWhatCanBeRead)
{
    pipeline::Context context = fixture();
    // While locked, both secrets are absent, as is the digit-named "12", and "x" maps to the first
    // of its two values.
    qb::VariableMap expected{{u"x"_qs, u"first"_qs},      {u"lines"_qs, u"a\nb\n"_qs}, {u"empty"_qs, u""_qs},
                                    {u"three"_qs, u"a\nb\nc"_qs}, {u"!"_qs, u"plain"_qs}};
    EXPECT_EQ(context.variableMap(), expected);
    context.secrets = Access::unlocked({{u"!pin"_qs, u"1234"_qs}});
    // "!other" stays out, because the unlocked map holds no text for it.
    expected[u"!pin"_qs] = u"1234"_qs;
    EXPECT_EQ(context.variableMap(), expected);
    context.secrets = Access::masked();
    expected[u"!pin"_qs] = bullets;
    expected[u"!other"_qs] = bullets;
    EXPECT_EQ(context.variableMap(), expected);
}

TEST(PipelineContext, ResolvesNamesWrittenInsideText)
{
    const pipeline::Context context = fixture();
    // One variable is passed to all the calls below, so the checks also show which calls leave it
    // alone.
    std::optional<QString> locked;
    EXPECT_EQ(pipeline::resolved(u"1", context, locked), u"newest"_qs);
    // Leading zeros are ignored: "003" is position 3.
    EXPECT_EQ(pipeline::resolved(u"003", context, locked), u"oldest"_qs);
    EXPECT_EQ(pipeline::resolved(u"9", context, locked), std::nullopt);
    EXPECT_EQ(pipeline::resolved(u"x", context, locked), u"first"_qs);
    EXPECT_EQ(pipeline::resolved(u"three", context, locked), u"a\nb\nc"_qs);
    // U+0661 is a digit in Unicode but not in ASCII, so it does not count as position 1.
    EXPECT_EQ(pipeline::resolved(u"\u0661", context, locked), std::nullopt);
    EXPECT_EQ(pipeline::resolved(u"12", context, locked), std::nullopt);
    // Names and positions that are simply missing must not be reported as locked.
    EXPECT_EQ(locked, std::nullopt);
    EXPECT_EQ(pipeline::resolved(u"!pin", context, locked), std::nullopt);
    EXPECT_EQ(locked, u"!pin"_qs);
    // The first locked secret met is the one named.
    EXPECT_EQ(pipeline::resolved(u"!other", context, locked), std::nullopt);
    EXPECT_EQ(locked, u"!pin"_qs);
}

TEST(PipelineDiagnostics, ExplainsWhyASourceReadNothing)
{
    pipeline::Context context = fixture();
    // The history is now newest, image, middle, oldest: $2 is the image and the count in the
    // messages is 4.
    context.history.insert(context.history.begin() + 1, imageEntry());
    // The kind of reference decides the wording: index(-3) is a bad position, while name("-2") is
    // just an unknown variable. A list item reports a missing list before it looks at the index.
    const std::pair<Ref, QString> cases[] = {
        {Ref::index(0), u"$0 is not a clipboard item — they start at $1."_qs},
        {Ref::index(-3), u"$-3 is not a clipboard item — they start at $1."_qs},
        {Ref::index(5), u"$5 is past the end of the history (4 items)."_qs},
        {Ref::index(2), u"$2 is an image — filters read text. ocr reads the words in one."_qs},
        {Ref::name(u"-2"_qs), u"No variable named “-2”."_qs},
        {Ref::name(u"nosuch"_qs), u"No variable named “nosuch”."_qs},
        {Ref::name(u"12"_qs), u"$12 is a clipboard position, not a variable."_qs},
        {Ref::list(u"12"_qs), u"@12 is a clipboard position, not a list."_qs},
        {Ref::list(u"nosuch"_qs), u"No list named “nosuch”."_qs},
        {Ref::listItem(u"12"_qs, 0), u"@12 is a clipboard position, not a list."_qs},
        {Ref::listItem(u"nosuch"_qs, 7), u"No list named “nosuch”."_qs},
        {Ref::listItem(u"three"_qs, 7), u"There is no item 7: the list holds 3, numbered 0 to 2."_qs},
        {Ref::listItem(u"empty"_qs, 0), u"There is no item 0: the list is empty."_qs},
        {Ref::input(), u"There is nothing to read: the clipboard history is empty."_qs},
    };
    pipeline::Context empty;
    // The input case needs the empty context, because the fixture has a newest entry that would be
    // read instead.
    for (const auto& [reference, message] : cases)
        EXPECT_EQ(pipeline::unknownReferenceMessage(reference, reference.as<Ref::Input>() ? empty : context), message)
            << reference.token().toStdString();

    pipeline::Context one;
    one.history = {textEntry(u"a"_qs)};
    EXPECT_EQ(pipeline::unknownReferenceMessage(Ref::index(5), one), u"$5 is past the end of the history (1 item)."_qs);
    EXPECT_EQ(pipeline::unknownReferenceMessage(Ref::index(5), empty), u"$5 is past the end of the history (0 items)."_qs);
    // The image goes to the front because the input reads the newest entry; the text behind it
    // must not be used instead.
    one.history.insert(one.history.begin(), imageEntry());
    EXPECT_EQ(pipeline::unknownReferenceMessage(Ref::input(), one),
              u"The clipboard holds an image — filters read text. ocr reads the words in one."_qs);
}
