/*
 * Checks the pasteboard that presents clipboard formats under type names such as public.html. The
 * first test covers the static mapping in both directions, the second writes and reads through
 * live objects. The second is one continuous sequence: each step works on the clipboard the
 * previous one left, and changes are counted from the value at the start, so its steps cannot be
 * reordered freely.
 */
#include "support/TestSupport.h"

#include "platform/linux/X11Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace qb;

namespace {

TEST(X11PasteboardTypes, MapsClipboardFormatsToTypes)
{
    // Several formats may share one type. A format without a mapping, such as text/x-moz-url-priv,
    // keeps its own name, while those paired with an empty string are not reported as content:
    // TARGETS, for instance, belongs to the X selection protocol.
    const std::vector<std::pair<QString, QString>> cases{
        {"text/plain", "public.utf8-plain-text"},
        {"text/plain;charset=utf-8", "public.utf8-plain-text"},
        {"UTF8_STRING", "public.utf8-plain-text"},
        {"STRING", "public.utf8-plain-text"},
        {"text/html", "public.html"},
        {"text/rtf", "public.rtf"},
        {"application/rtf", "public.rtf"},
        {"text/uri-list", "public.file-url"},
        {"image/png", "public.png"},
        {"image/jpeg", "public.jpeg"},
        {"image/gif", "com.compuserve.gif"},
        {"image/tiff", "public.tiff"},
        {"x-kde-passwordManagerHint", "org.nspasteboard.ConcealedType"},
        {"org.nspasteboard.ConcealedType", "org.nspasteboard.ConcealedType"},
        {"application/x-copyq-hidden", "org.nspasteboard.ConcealedType"},
        {"text/x-moz-url-priv", "text/x-moz-url-priv"},
        {"TARGETS", ""},
        {"SAVE_TARGETS", ""},
        {"application/x-qt-image", ""},
        {"application/x-quillbarrow-own-write", ""},
    };
    for (const auto& [format, type] : cases)
        EXPECT_EQ(X11Pasteboard::typeOf(format), type) << format.toStdString();

    // Reading accepts either RTF format, in this order of preference, but writing offers only the
    // first.
    EXPECT_EQ(X11Pasteboard::readFormats("public.rtf"), (QStringList{"text/rtf", "application/rtf"}));
    EXPECT_EQ(X11Pasteboard::writeFormats("public.rtf"), QStringList{"text/rtf"});
    // This type has no clipboard format in either direction, which is why the write in the next
    // test loses it.
    EXPECT_TRUE(X11Pasteboard::writeFormats("public.rtfd").isEmpty());
    EXPECT_TRUE(X11Pasteboard::readFormats("public.rtfd").isEmpty());
    EXPECT_EQ(X11Pasteboard::writeFormats("org.nspasteboard.ConcealedType"),
              (QStringList{"x-kde-passwordManagerHint", "application/x-copyq-hidden"}));
}

// Without an X display (these tests run offscreen) the clipboard is Qt's own, in this process.
TEST(X11PasteboardWithoutDisplay, WritesAndReadsItsOwnClipboard)
{
    X11Pasteboard pasteboard;
    const qint64 start = pasteboard.changeCount();
    pasteboard.writeText("hello", {{"public.html", "<b>hello</b>"}, {"public.rtfd", "dropped"}});
    // One write is one change, however many formats it sets.
    EXPECT_EQ(pasteboard.changeCount(), start + 1);
    EXPECT_TRUE(pasteboard.holdsOwnWrite());
    EXPECT_EQ(pasteboard.types(), (QStringList{"public.html", "public.utf8-plain-text"}));
    EXPECT_EQ(pasteboard.text(), "hello");
    EXPECT_EQ(pasteboard.data("public.html"), "<b>hello</b>");
    EXPECT_TRUE(pasteboard.data("public.rtfd").isEmpty());

    // The mark is this pasteboard's own: another run's writes are not ours.
    X11Pasteboard other;
    EXPECT_FALSE(other.holdsOwnWrite());

    // A copy made with the clipboard directly, as a text field does.
    auto* mime = new QMimeData;
    // The space checks that the path survives URL encoding, and the web address must be left out
    // of the file URLs.
    mime->setUrls({QUrl::fromLocalFile("/tmp/a b"), QUrl("https://example.com/")});
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    // Writes by others count too: one of our own and this one make start + 2.
    EXPECT_EQ(pasteboard.changeCount(), start + 2);
    EXPECT_FALSE(pasteboard.holdsOwnWrite());
    EXPECT_EQ(pasteboard.fileURLs(), QList<QUrl>{QUrl::fromLocalFile("/tmp/a b")});
    // QMimeData falls back to its URLs when asked for text it does not have. The pasteboard must
    // not pass that off as copied text.
    EXPECT_EQ(pasteboard.text(), std::nullopt);

    pasteboard.write({.text = "x", .fileURLs = {QUrl::fromLocalFile("/tmp/x")}});
    EXPECT_EQ(pasteboard.fileURLs(), QList<QUrl>{QUrl::fromLocalFile("/tmp/x")});
    EXPECT_EQ(pasteboard.text(), "x");
    // File managers expect the operation on the first line and the file URLs after it.
    EXPECT_EQ(pasteboard.data("x-special/gnome-copied-files"), "copy\nfile:///tmp/x");

    // A concealed write carries the hint that other clipboard managers skip, whatever bytes
    // the writer gave the mark.
    pasteboard.writeText("api key", {{Pasteboard::concealedType, QByteArray()}});
    // Read from Qt's clipboard directly, because the pasteboard folds both hint formats into one
    // type and would hide a missing one.
    const QMimeData* concealed = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(concealed, nullptr);
    EXPECT_EQ(concealed->data("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(concealed->data("application/x-copyq-hidden"), "1");
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    EXPECT_EQ(pasteboard.text(), "api key");
}

} // namespace
