/*
 * Exercises what an Entry computes and changes in memory: its preview, token and kind, and edits
 * to its history. Versions are held newest first, and the front one is what the entry currently
 * shows. One rule runs through the edits: a version without a source is rewritten in place, while
 * one that has a source is kept and a new version goes in front of it. Secrets are the exception,
 * since plain writes leave them alone and restoring a sealed version adds another.
 */
#include "models/Entry.h"
#include "models/EntryPreview.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Versions start at t0 and the edits pass t1, so the date alone shows whether an operation changed
// a version.
const QDateTime t0 = QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
const QDateTime t1 = t0.addSecs(60);

// Makes an entry with a single version. Whatever date the caller gave is overwritten with t0.
Entry withVersion(EntryVersion version, QString name = {})
{
    version.date = t0;
    return Entry{.name = std::move(name), .versions = {std::move(version)}};
}

} // namespace

TEST(EntryOperations, PreviewIsOneTrimmedLine)
{
    // A tab turns into two spaces and a line feed into the return symbol and a space, after which
    // both ends are trimmed. "  a\tb\nc  " thus becomes "a  b", the symbol, a space and "c". A
    // carriage return stays as it is. The no-break and ideographic spaces count as blanks at the
    // ends, and a text with nothing left gets a placeholder.
    struct Case { QString text; QString preview; };
    const Case cases[] = {
        {"\t\n", "\u23CE"},
        {"   ", "(whitespace)"},
        {"", "(whitespace)"},
        {"  a\tb\nc  ", "a  b\u23CE c"},
        {"line\r\n", "line\r\u23CE"},
        {"\u00A0x\u3000", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withVersion({.value = c.text}).preview(), c.preview) << c.text.toStdString();

    // A huge text previews as a line's worth of its beginning, the blanks before it not counted.
    const QString huge = QString(5000, u' ') + QString(10'000'000, u'w');
    EXPECT_EQ(withVersion({.value = huge}).preview(), QString(previewUnits, u'w'));
}

TEST(EntryOperations, PreviewPrefersSecretThenImageFilesAndList)
{
    const StoredImage image{"public.png", "a.png", 10, 640, 480};
    // Each case also carries what should lose: the secret has an image, the image has files, the
    // files have a list, and all have the text "x". An empty list is still a list, so it is
    // described instead of falling back to the text.
    EXPECT_EQ(withVersion({.value = "x", .image = image}, "!pw").preview(), secretBullets);
    EXPECT_EQ(withVersion({.value = "x", .image = image, .files = FileList{{"/a"}}}).preview(), "PNG image \u00B7 640\u00D7480");
    EXPECT_EQ(withVersion({.value = "x", .files = FileList{{"/a"}}, .list = ListValue{{"l"}}}).preview(), "a");
    EXPECT_EQ(withVersion({.value = "x", .list = ListValue{}}).preview(), "empty list");
}

TEST(EntryOperations, SecretNamesCountUserPerceivedCharacters)
{
    // A secret needs an exclamation mark and at least one more character as a reader sees it. A
    // combining accent directly after the mark merges with it into one character, so that name is
    // not a secret and comes back whole.
    struct Case { QString name; bool secret; QString secretName; };
    const Case cases[] = {
        {"!", false, "!"},
        {"!a", true, "a"},
        {"!e\u0301", true, "e\u0301"},
        {"!\u0301", false, "!\u0301"},
        {"a!", false, "a!"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        const Entry entry = withVersion({.value = "v"}, c.name);
        EXPECT_EQ(entry.isSecret(), c.secret) << c.name.toStdString();
        EXPECT_EQ(entry.secretName(), c.secretName) << c.name.toStdString();
    }
}

TEST(EntryOperations, TokenAndUndoLabel)
{
    // A list is referred to with @ and anything else with $. The exclamation mark of a secret
    // stays in the token, and an unnamed entry has none.
    EXPECT_EQ(withVersion({.value = "a\nb", .list = ListValue{{"a", "b"}}}, "x").token(), "@x");
    EXPECT_EQ(withVersion({.value = "a"}, "x").token(), "$x");
    EXPECT_EQ(withVersion({.value = "a"}, "!x").token(), "$!x");
    EXPECT_EQ(withVersion({.value = "a"}).token(), "");
    EXPECT_EQ(withVersion({.value = "a"}, "x").undoLabel(), "$x");
    EXPECT_EQ(withVersion({.value = "short"}).undoLabel(), "\u201Cshort\u201D");
    // An unnamed entry is labelled with its first 24 characters in quotes, so the alphabet stops
    // at x.
    EXPECT_EQ(withVersion({.value = "abcdefghijklmnopqrstuvwxyz"}).undoLabel(), "\u201Cabcdefghijklmnopqrstuvwx\u201D");
    // 24 user-perceived characters, each written as a letter and a combining mark.
    EXPECT_EQ(withVersion({.value = QString("e\u0301").repeated(30)}).undoLabel(),
              "\u201C" + QString("e\u0301").repeated(24) + "\u201D");
}

TEST(EntryOperations, AppAndKind)
{
    // The current version has no app, so the newest one that has it supplies the answer: B, not C.
    Entry entry{.versions = {EntryVersion{.value = "new"}, EntryVersion{.value = "mid", .app = SourceApp{"b", "B"}},
                             EntryVersion{.value = "old", .app = SourceApp{"c", "C"}}}};
    EXPECT_EQ(entry.app(), (SourceApp{"b", "B"}));
    EXPECT_EQ(entry.kind(), EntryKind::text);
    entry.current().files = FileList{{"/a"}};
    EXPECT_EQ(entry.kind(), EntryKind::files);
    // The files set above are still there; an image takes precedence over them.
    entry.current().image = StoredImage{"public.png", "a.png", 1, 1, 1};
    EXPECT_EQ(entry.kind(), EntryKind::image);
    EXPECT_TRUE(entry.isImage());
    EXPECT_FALSE(withVersion({.value = "x"}).app());
}

TEST(EntryOperations, SettingTheValueOfAUserMadeVersionRewritesItInPlace)
{
    // Every part that depends on the text is filled in, so the test can tell what an edit discards
    // and what it keeps.
    Entry entry = withVersion({.value = "a\nb",
                               .formatting = Formatting{{{"public.rtf", "{}"}}},
                               .image = StoredImage{"public.png", "a.png", 1, 1, 1},
                               .files = FileList{{"/a"}},
                               .list = ListValue{{"a", "b"}},
                               .app = SourceApp{"a", "A"}},
                              "x");
    entry.setValue("a\nb", t1);
    EXPECT_EQ(entry.current().date, t0) << "the same text changes nothing, not even the date";
    entry.setValue("c\n\nd", t1);
    ASSERT_EQ(entry.versions.size(), 1u);
    const EntryVersion& v = entry.current();
    EXPECT_EQ(v.value, "c\n\nd");
    EXPECT_EQ(v.date, t1);
    // The version was a list, so its items are rebuilt from the lines of the new text, including
    // the empty one in the middle.
    EXPECT_EQ(v.list, (ListValue{{"c", "", "d"}}));
    // Formatting and files described the old text and are dropped, while the image and the app
    // stay.
    EXPECT_FALSE(v.formatting || v.files);
    EXPECT_TRUE(v.image && v.app);
    entry.setValue("", t1);
    // An empty text gives a list with no items, not one with a single empty item, and the version
    // remains a list.
    EXPECT_EQ(entry.current().list, ListValue{});
}

TEST(EntryOperations, SettingTheValueOverASourcedVersionAddsAPlainOne)
{
    Entry entry = withVersion({.value = "0", .source = "upper", .app = SourceApp{"a", "A"}});
    for (int i = 1; i <= 25; ++i)
        entry.setValue(QString::number(i), t1);
    // Only the first write met a source; later ones rewrite the plain version in place.
    ASSERT_EQ(entry.versions.size(), 2u);
    // The added version takes over neither the source nor the app. Its id is generated, so the
    // expected value has to borrow it.
    EXPECT_EQ(entry.current(), (EntryVersion{.id = entry.current().id, .value = "25", .date = t1}));

    Entry sourced = withVersion({.value = "0", .source = "upper"});
    // addVersion adds each time, so 26 versions are made in all. The limit of 20 keeps "25" down
    // to "6".
    for (int i = 1; i <= 25; ++i)
        sourced.addVersion(EntryVersion{.value = QString::number(i), .source = "upper"});
    EXPECT_EQ(sourced.versions.size(), 20u);
    EXPECT_EQ(sourced.versions.back().value, "6");
}

TEST(EntryOperations, SecretIgnoresValueWrites)
{
    Entry entry = withVersion({.sealed = SealedValue{"k", "c"}}, "!pw");
    // The write is ignored without an error: no version is added and no plain text ends up beside
    // the seal.
    entry.setValue("plain", t1);
    EXPECT_EQ(entry.versions.size(), 1u);
    EXPECT_EQ(entry.value(), "");
    EXPECT_EQ(entry.current().displayValue(), secretBullets);
}

TEST(EntryOperations, EditingListItems)
{
    Entry entry = withVersion({.value = "a\nb", .formatting = Formatting{{{"public.rtf", "{}"}}}, .list = ListValue{{"a", "b"}}}, "l");
    // Identical items change nothing, as the date shows.
    entry.edit({"a", "b"}, t1);
    EXPECT_EQ(entry.current().date, t0);
    entry.edit({"c", ""}, t1);
    ASSERT_EQ(entry.versions.size(), 1u);
    // The text is the items joined by line feeds, so a last empty item shows as a trailing line
    // feed.
    EXPECT_EQ(entry.value(), "c\n");
    EXPECT_EQ(entry.current().list, (ListValue{{"c", ""}}));
    EXPECT_FALSE(entry.current().formatting);

    Entry fromAction = withVersion({.value = "a", .source = "split", .list = ListValue{{"a"}}}, "l");
    fromAction.edit({"z"}, t1);
    ASSERT_EQ(fromAction.versions.size(), 2u);
    // The new version carries the items and their text but not the source "split".
    EXPECT_EQ(fromAction.current(), (EntryVersion{.id = fromAction.current().id, .value = "z", .date = t1, .list = ListValue{{"z"}}}));
}

TEST(EntryOperations, RestoringAVersionEqualToTheCurrentOneRefreshesIt)
{
    Entry entry = withVersion({.value = "t", .source = "s", .image = StoredImage{"public.png", "a.png", 1, 1, 1},
                               .app = SourceApp{"old", "Old"}});
    // It agrees with the current version in text and in having no list, which is enough to count
    // as equal. The differing formatting, files, app, source and image do not matter for that.
    const EntryVersion chosen{.value = "t", .formatting = Formatting{{{"public.html", "<i>t</i>"}}}, .files = FileList{{"/f"}},
                              .list = std::nullopt, .app = SourceApp{"new", "New"}};
    entry.restore(chosen, t1);
    ASSERT_EQ(entry.versions.size(), 1u);
    const EntryVersion& v = entry.current();
    EXPECT_EQ(v.date, t1);
    EXPECT_EQ(v.formatting, chosen.formatting);
    EXPECT_EQ(v.files, chosen.files);
    EXPECT_EQ(v.app, chosen.app);
    // Formatting, files and app come from the chosen version, but the current source and image
    // stay, although the chosen version has neither.
    EXPECT_EQ(v.source, "s");
    EXPECT_TRUE(v.image);
}

TEST(EntryOperations, RestoringADifferentVersionAddsOneWithoutImageOrSeal)
{
    Entry entry = withVersion({.value = "t"});
    // An empty text differs from "t", so this one is added as a new version.
    const EntryVersion old{.value = "", .source = "ocr", .image = StoredImage{"public.png", "a.png", 1, 1, 1},
                           .list = ListValue{{"x"}}, .app = SourceApp{"a", "A"}};
    entry.restore(old, t1);
    ASSERT_EQ(entry.versions.size(), 2u);
    const EntryVersion& v = entry.current();
    // The image does not come along, while the source, list and app do. The copy gets an id of its
    // own, so both can be told apart in the history.
    EXPECT_FALSE(v.image);
    EXPECT_EQ(v.source, "ocr");
    EXPECT_EQ(v.list, old.list);
    EXPECT_EQ(v.app, old.app);
    EXPECT_NE(v.id, old.id);

    // Same text but a list the current version lacks counts as different.
    Entry plain = withVersion({.value = "x"});
    plain.restore(EntryVersion{.value = "x", .list = ListValue{{"x"}}}, t1);
    EXPECT_EQ(plain.versions.size(), 2u);
}

TEST(EntryOperations, RestoringASealedVersionAlwaysAddsOne)
{
    const SealedValue seal{"k", "c"};
    Entry entry = withVersion({.sealed = seal}, "!pw");
    // Both versions have an empty text and the same seal, which would look equal by the rule for
    // plain versions. A new one is added all the same, dated t1 and with seal and source carried
    // over.
    entry.restore(EntryVersion{.date = t0, .source = "api", .sealed = seal}, t1);
    ASSERT_EQ(entry.versions.size(), 2u);
    EXPECT_EQ(entry.current(), (EntryVersion{.id = entry.current().id, .date = t1, .source = "api", .sealed = seal}));
}

TEST(EntryOperations, TouchKeepsTheAppWhenNoneIsGiven)
{
    Entry entry = withVersion({.value = "x", .app = SourceApp{"a", "A"}});
    // Updates the date in place without adding a version. A missing app leaves the known one
    // standing instead of clearing it.
    entry.touch(t1, std::nullopt);
    EXPECT_EQ(entry.current().date, t1);
    EXPECT_EQ(entry.current().app, (SourceApp{"a", "A"}));
    entry.touch(t0, SourceApp{"b", "B"});
    EXPECT_EQ(entry.current().app, (SourceApp{"b", "B"}));
    EXPECT_EQ(entry.versions.size(), 1u);
}

TEST(EntryOperations, LinkDetection)
{
    struct Case { QString text; bool link; };
    const Case cases[] = {
        {"https://example.com/path?q=1", true},
        {"  \n https://example.com \r\n", true},
        {"HTTP://EXAMPLE.COM", true},
        {"two words", false},
        {"https://example.com more", false},
        {"www.example.com", true},
        {"WWW.example.com/path", true},
        {"www.example", false},
        {"example.com", false},
        {"file:///etc/hosts", false},
        {"mailto:someone@example.com", true},
        {"mailto:", false},
        {"tel:+441234", true},
        {"sms:", false},
        {"urn:isbn:0451450523", false},
        {"http://", false},
        {"", false},
        {" \n ", false},
        {"https://exa%zzmple.com", false},
        {"http://[::1", false},
        {"https://example.com/a|b{c}", true},
        {"https://example.com/" + QString(2048 - 20, 'a'), true},
        {"https://example.com/" + QString(2049 - 20, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Entry::isLink(c.text), c.link) << c.text.left(60).toStdString();
}

TEST(EntryOperations, NamedFindsTheFirstVariableUnderCanonicalEquivalence)
{
    // Both names spell the same word, one with a precomposed letter and one with a combining
    // accent. Either spelling must find the entry with value "1", because it comes first.
    std::vector<Entry> entries{withVersion({.value = "history"}), withVersion({.value = "1"}, "caf\u00E9"),
                               withVersion({.value = "2"}, "cafe\u0301")};
    ASSERT_TRUE(named(entries, u"cafe\u0301"));
    EXPECT_EQ(named(entries, u"cafe\u0301")->value(), "1");
    EXPECT_FALSE(named(entries, u"Caf\u00E9"));
    EXPECT_FALSE(named(std::as_const(entries), u"nothing"));
    // The result refers to the element inside the vector, so a change made through it shows up in
    // entries[1].
    named(entries, u"caf\u00E9")->setValue("changed", t1);
    EXPECT_EQ(entries[1].value(), "changed");
}
