#include "platform/PasteboardFormats.h"

#include "platform/Pasteboard.h"

#include <vector>

namespace qb::pasteboardFormats {

namespace {

const QString textUtf8Format = QStringLiteral("text/plain;charset=utf-8");
const QString textFormat = QStringLiteral("text/plain");
const QString uriListFormat = QStringLiteral("text/uri-list");
const QString passwordHintFormat = QStringLiteral("x-kde-passwordManagerHint");
const QString copyQHiddenFormat = QStringLiteral("application/x-copyq-hidden");

struct Mapping {
    QString type;
    /// Written as all of these and read from the first offered.
    QStringList formats;
    /// Read from these too, after the others.
    QStringList alsoRead = {};
};

const std::vector<Mapping>& mappings()
{
    static const std::vector<Mapping> table{
        {Pasteboard::plainTextType, {textUtf8Format, textFormat}, {QStringLiteral("UTF8_STRING"), QStringLiteral("STRING")}},
        {QStringLiteral("public.html"), {QStringLiteral("text/html")}},
        {QStringLiteral("public.rtf"), {QStringLiteral("text/rtf")}, {QStringLiteral("application/rtf")}},
        {Pasteboard::fileURLType, {uriListFormat}},
        {QStringLiteral("public.png"), {QStringLiteral("image/png")}},
        {QStringLiteral("public.jpeg"), {QStringLiteral("image/jpeg")}},
        {QStringLiteral("com.compuserve.gif"), {QStringLiteral("image/gif")}},
        {QStringLiteral("public.tiff"), {QStringLiteral("image/tiff")}},
        // Written as the marks other clipboard managers leave out of their histories: the hint
        // KDE's password managers give, and CopyQ's own, which CopyQ before 7 alone honours.
        {Pasteboard::concealedType, {passwordHintFormat, copyQHiddenFormat}, {Pasteboard::concealedType}},
        // Rich text with attachments has no counterpart on this desktop.
        {QStringLiteral("public.rtfd"), {}},
    };
    return table;
}

const Mapping* mappingOf(const QString& type)
{
    for (const Mapping& mapping : mappings())
        if (mapping.type == type)
            return &mapping;
    return nullptr;
}

/// The selection protocol's own targets, and the alias Qt adds for any image it can decode.
bool isNoType(const QString& format)
{
    static const QStringList none{QStringLiteral("TARGETS"),       QStringLiteral("MULTIPLE"),
                                  QStringLiteral("TIMESTAMP"),     QStringLiteral("SAVE_TARGETS"),
                                  QStringLiteral("DELETE"),        QStringLiteral("INSERT_SELECTION"),
                                  QStringLiteral("INSERT_PROPERTY"), QStringLiteral("application/x-qt-image")};
    return none.contains(format);
}

} // namespace

QString typeOf(const QString& format)
{
    if (format.isEmpty() || isNoType(format))
        return {};
    for (const Mapping& mapping : mappings())
        if (mapping.formats.contains(format) || mapping.alsoRead.contains(format))
            return mapping.type;
    return format;
}

QStringList readFormats(const QString& type)
{
    if (const Mapping* mapping = mappingOf(type))
        return mapping->formats + mapping->alsoRead;
    return {type};
}

QStringList writeFormats(const QString& type)
{
    if (const Mapping* mapping = mappingOf(type))
        return mapping->formats;
    return {};
}

} // namespace qb::pasteboardFormats
