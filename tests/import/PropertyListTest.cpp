/*
 * Checks how PropertyList turns bytes, XML or binary, into a tree of nodes. Bytes go to
 * PropertyList::dictionary, which answers with a Failure or a list; from its root the checks walk
 * down with keys and indexes and ask a node for text or a number. The inputs come from generators
 * in plists, from one handwritten XML text, and from the plist library's own writer by way of
 * written(). A result must be known to be ok before its value is used, so the ok() assertions come
 * first.
 */
#include "HostilePropertyLists.h"
#include "ImportFixture.h"
#include "import/PropertyList.h"

using namespace qb;
using namespace qbtest;

namespace {

/// Down the first elements of "store"/"jcList" to the first text, or the first clipping's.
std::optional<QString> deepestText(const PropertyList& list)
{
    // Looking a key up gives another node, so the two lookups chain without a check between them;
    // a key that is absent gives a node that tests false.
    PropertyList::Node node = list.root()["store"]["jcList"];
    // A loop, not recursion, so the 512 levels that must still read cost this helper no stack.
    while (node.isArray())
        node = node.at(0);
    // The descent can end in either of two shapes: a clipping, whose text is under "Contents", or
    // a bare text. Asking a node of another type for its text gives an empty optional, which the
    // caller reports as a failed expectation.
    return node.isDictionary() ? node["Contents"].string() : node.string();
}

// Serializes a tree with the plist library. The tree stays the caller's to free.
QByteArray written(plist_t root, bool binary)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(root, &bytes, &length);
    else
        plist_to_xml(root, &bytes, &length);
    // QByteArray copies the given number of bytes, so the library's buffer can be freed straight
    // after. The explicit length matters for binary output, which may hold zero bytes anywhere.
    QByteArray out(bytes, qsizetype(length));
    free(bytes);
    return out;
}

} // namespace

// The deepest list that reads has 512 levels and 513 is refused, in both formats. The
// 200,000-level inputs would exhaust the stack of a reader that called itself once per level, and
// a list holding itself would never end.
TEST(PropertyLists, DepthAndExpansionAreBoundedWithoutRecursion)
{
    using Failure = PropertyList::Failure;
    // Size is judged by what sharing would expand to: 100,000 references to a text of 1,048,576
    // characters stand for about 105 billion, which is too large, while 1,000 references to 1,024
    // characters stand for about a million and read.
    const struct {
        const char* name;
        QByteArray bytes;
        // No value means that the bytes must be read.
        std::optional<Failure> failure;
    } cases[] = {
        {"XML 512 deep", plists::nestedXml(512), std::nullopt},
        {"XML 513 deep", plists::nestedXml(513), Failure::unreadable},
        {"XML 200,000 deep", plists::nestedXml(200000), Failure::unreadable},
        {"binary 512 deep", plists::nestedBinary(512), std::nullopt},
        {"binary 513 deep", plists::nestedBinary(513), Failure::unreadable},
        {"binary chain of 200,000", plists::nestedBinary(200000), Failure::unreadable},
        {"binary list that holds itself", plists::cyclicBinary(), Failure::unreadable},
        {"1 MB text shared 100,000 times", plists::sharedBinary(100000, 1 << 20), Failure::tooLarge},
        {"1 KB text shared 1,000 times", plists::sharedBinary(1000, 1 << 10), std::nullopt},
        {"binary cut short", plists::sharedBinary(3, 10).chopped(1), Failure::unreadable},
        {"XML left open", plists::nestedXml(5).chopped(20), Failure::unreadable},
        {"XML whose top is a list", "<plist><array><string>a</string></array></plist>", Failure::unreadable},
        {"XML key without a value", "<plist><dict><key>a</key></dict></plist>", Failure::unreadable},
        {"XML of an unknown element", "<plist><dict><key>a</key><blob/></dict></plist>", Failure::unreadable},
        {"no property list", "\x01\x02 just bytes", Failure::unreadable},
        {"nothing", "", Failure::unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = PropertyList::dictionary(c.bytes);
        if (c.failure) {
            ASSERT_FALSE(list.ok());
            EXPECT_EQ(list.error(), *c.failure);
            continue;
        }
        ASSERT_TRUE(list.ok());
        EXPECT_TRUE(deepestText(list.value()).has_value());
    }

    // Shared objects stay shared: every clipping is the one object.
    const auto shared = PropertyList::dictionary(plists::sharedBinary(1000, 1 << 10));
    ASSERT_TRUE(shared.ok());
    const PropertyList::Node clippings = shared.value().root()["store"]["jcList"];
    // Asserted before indexing: with 1,000 clippings the last index is 999, and index 1000 gives a
    // node that tests false.
    ASSERT_EQ(clippings.size(), 1000u);
    EXPECT_EQ(clippings.at(999)["Contents"].string(), QString(1 << 10, 'x'));
    EXPECT_FALSE(clippings.at(1000));
}

TEST(PropertyLists, XmlTextIsReadAsWritersWriteIt)
{
    // Control characters and NULs stand in the text as they were copied; entities, CDATA and
    // comments mean what XML says; a `>` quoted in the document type or an attribute ends
    // nothing; a repeated key gives its last value.
    static const char xml[] = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\" [ <!ENTITY gt2 '>]>'> ]>\n"
                           "<plist version=\"1>0\"><dict>"
                           "<!-- a <dict> in a comment -->"
                           "<key>controls</key><string>a\x01\x1b[0m\0b</string>"
                           "<key>entities</key><string>&lt;a&gt; &amp; &#233; &#x1F600; &bogus; &#0;</string>"
                           "<key>cdata</key><string><![CDATA[<b>&amp;]]><!-- gone -->!</string>"
                           "<key>empty</key><string/>"
                           "<key>n</key><integer> -5 </integer><key>hex</key><integer>0x10</integer>"
                           "<key>word</key><integer>ten</integer><key>yes</key><true/><key>r</key><real>1.5</real>"
                           "<key>twice</key><string>first</string><key>twice</key><string>last</string>"
                           "</dict></plist>";
    // The literal holds a NUL inside "controls", so a length found by searching for the terminator
    // would stop there. sizeof counts the whole array, and the 1 taken off is the closing NUL.
    const QByteArray bytes(xml, sizeof xml - 1);
    const auto list = PropertyList::dictionary(bytes);
    ASSERT_TRUE(list.ok());
    const PropertyList::Node root = list.value().root();
    // The length is given because of the NUL: a, 0x01, 0x1B, [, 0, m, NUL and b make 8 bytes.
    EXPECT_EQ(root["controls"].string(), QString::fromUtf8("a\x01\x1b[0m\0b", 8));
    // Known entities and character references are decoded, so &#233; becomes é. An unknown entity,
    // and a reference to character 0, stay in the text as written.
    EXPECT_EQ(root["entities"].string(), QString::fromUtf8("<a> & \xC3\xA9 \xF0\x9F\x98\x80 &bogus; &#0;"));
    // Inside CDATA, markup and &amp; are plain text. The comment after it vanishes, and the "!"
    // that follows joins the same string.
    EXPECT_EQ(root["cdata"].string(), "<b>&amp;!");
    EXPECT_EQ(root["empty"].string(), "");
    // Spaces around the digits are ignored, and hexadecimal is accepted, so 0x10 gives 16.
    EXPECT_EQ(root["n"].integer(), -5);
    EXPECT_EQ(root["hex"].integer(), 16);
    // An integer element without a number still lets the file read; only asking for its value
    // gives nothing. Booleans and reals are not converted to integers either.
    EXPECT_FALSE(root["word"].integer());
    EXPECT_FALSE(root["yes"].integer());
    EXPECT_FALSE(root["r"].integer());
    EXPECT_EQ(root["twice"].string(), "last");
    EXPECT_FALSE(root["missing"]);
    EXPECT_FALSE(root["n"].string());
}

TEST(PropertyLists, WhatTheLibraryWritesReadsBack)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        plist_t many = plist_new_array();
        // Twenty items are more than the 14 a binary list can count in its marker byte, so the
        // count is stored as a separate integer.
        for (int i = 0; i < 20; ++i)
            plist_array_append_item(many, plist_new_string(qPrintable(QString::number(i))));
        plist_t root = plist_new_dict();
        // The literal is split before the "e" because a hex escape takes every hex digit after it,
        // and \x9Fe would not fit a char.
        plist_dict_set_item(root, "text", plist_new_string("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"));
        plist_dict_set_item(root, "big", plist_new_uint(std::uint64_t(1) << 40));
        // The conversion wraps -3 to 2^64 - 3, and reading it as a signed 64-bit number must give
        // -3 again.
        plist_dict_set_item(root, "negative", plist_new_uint(std::uint64_t(-3)));
        plist_dict_set_item(root, "many", many);
        plist_dict_set_item(root, "flag", plist_new_bool(1));
        // The length is passed because the data starts with a zero byte.
        plist_dict_set_item(root, "data", plist_new_data("\0\1\2", 3));
        const QByteArray bytes = written(root, binary);
        // The dictionary owns the items set on it, "many" included, so this one call frees them
        // all; the bytes must be written before it.
        plist_free(root);

        const auto list = PropertyList::dictionary(bytes);
        ASSERT_TRUE(list.ok());
        const PropertyList::Node read = list.value().root();
        EXPECT_EQ(read["text"].string(), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"));
        EXPECT_EQ(read["big"].integer(), std::int64_t(1) << 40);
        EXPECT_EQ(read["negative"].integer(), -3);
        ASSERT_EQ(read["many"].size(), 20u);
        EXPECT_EQ(read["many"].at(19).string(), "19");
        EXPECT_FALSE(read["flag"].integer());
        EXPECT_FALSE(read["data"].string());
    }
}
