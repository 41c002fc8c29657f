#pragma once

#include "models/Entry.h"

#include <QDateTime>

#include <climits>
#include <deque>

namespace bench {

/// How a made-up history is shaped beyond its length.
struct HistoryShape {
    /// The newest entry's date; each older one is 37 s before the one above it.
    QDateTime newest = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    /// At most this many images and pins: a history the program has kept holds no more than
    /// its limits allow.
    int images = INT_MAX;
    int pins = INT_MAX;
    /// Every thirteenth entry a copied file list, every seventeenth a list.
    bool filesAndLists = false;
};

/// A history shaped like a long-used one: mostly short texts, some long ones, every fifth entry
/// with older versions, every seventh with an HTML shape, every thirtieth an image, every
/// ninety-seventh pinned. Image files are named by the entry's position.
inline std::deque<qb::Entry> makeHistory(int count, const HistoryShape& shape = {})
{
    using namespace qb;
    std::deque<Entry> history;
    const QByteArray html = QByteArray("<p style=\"font-family: Helvetica\">").repeated(8) + "text</p>";
    int images = 0, pins = 0;
    for (int i = 0; i < count; ++i) {
        Entry entry;
        // Older versions are appended below, which may move the list: nothing after that reads
        // through `version`.
        const QDateTime date = shape.newest.addSecs(-qint64(i) * 37);
        EntryVersion& version = entry.versions.front();
        version.date = date;
        if (i % 30 == 0 && images < shape.images) {
            ++images;
            version.image = StoredImage{.type = QStringLiteral("public.png"),
                                        .file = QStringLiteral("%1.png").arg(i, 64, 16, QLatin1Char('0')),
                                        .byteCount = 120000,
                                        .pixelWidth = 800,
                                        .pixelHeight = 600,
                                        .text = QStringLiteral("words read from image %1").arg(i)};
        } else if (shape.filesAndLists && i % 13 == 0) {
            version.files = FileList{{QStringLiteral("/home/user/Documents/report-%1.pdf").arg(i),
                                      QStringLiteral("/home/user/Pictures/photo-%1.jpg").arg(i)}};
            version.value = version.files->paths.join(u'\n');
        } else if (shape.filesAndLists && i % 17 == 0) {
            version.list = ListValue{{QStringLiteral("first %1").arg(i), QStringLiteral("second"), QStringLiteral("third")}};
            version.value = version.list->elements.join(u'\n');
        } else if (i % 11 == 0) {
            version.value = QStringLiteral("A longer paragraph copied from a document, number %1. ").arg(i).repeated(12);
        } else {
            version.value = QStringLiteral("copied text %1 https://example.com/item/%1").arg(i);
        }
        if (i % 7 == 0 && !version.image && !version.files && !version.list)
            version.formatting = Formatting{{{QStringLiteral("public.html"), html}}};
        if (i % 97 == 0 && pins < shape.pins) {
            ++pins;
            entry.pinnedAt = date;
        }
        if (i % 5 == 0 && !version.image) {
            for (int v = 1; v <= 3; ++v)
                entry.versions.push_back(EntryVersion{.value = QStringLiteral("older value %1 of %2").arg(v).arg(i),
                                                      .date = date.addSecs(-v * 60),
                                                      .source = QStringLiteral("trim")});
        }
        history.push_back(std::move(entry));
    }
    return history;
}

} // namespace bench
