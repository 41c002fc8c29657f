/*
 * Reads the bytes gathered from a client as one HTTP request and tells whether it is whole, needs
 * more bytes or is to be refused. Each call starts again at the front of the buffer and keeps
 * nothing from the one before, so it can be repeated as bytes arrive. The head is measured, then
 * cut into request line and headers; the declared body length is held to its limit before the body
 * is waited for, and the target is split last. The same pass can stop short of the body, so a
 * request can be judged by its head alone.
 */
#include "api/http/HTTPRequestParser.h"

#include "util/Text.h"

#include <QStringDecoder>

#include <algorithm>

namespace qb {

namespace {

constexpr char blankLine[] = "\r\n\r\n";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-escapes read as UTF-8; nothing when an escape is broken or the bytes are not UTF-8.
std::optional<QString> percentDecoded(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // An escape needs two more bytes: "%41" becomes "A", while a text ending in "%4" is broken
        // and the whole decoding fails.
        const int high = i + 2 < utf8.size() ? hexValue(utf8[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(utf8[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a character cut off at the end an error instead of being held back for a
    // next call; ConvertInitialBom keeps a leading byte order mark as a character instead of
    // dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// Whether the blank line could still arrive so that the head stays within the limit: the
// buffer ends in part of it, started early enough. Otherwise how the client's bytes were
// cut into chunks would decide whether a head of exactly the limit is accepted.
bool blankLineMayEndHead(const QByteArray& buffer, qsizetype maxHead)
{
    // At most three bytes of the blank line can be present here. With a limit of 100, a buffer of
    // 102 bytes ending in "\r\n" has its part starting at 100, so the wait goes on; one byte later
    // would be too late.
    for (qsizetype start = std::max<qsizetype>(0, buffer.size() - 3); start <= std::min(buffer.size() - 1, maxHead); ++start)
        if (QByteArrayView(blankLine, 4).startsWith(QByteArrayView(buffer).sliced(start)))
            return true;
    return false;
}

QString formDecoded(QString text)
{
    // Plus signs must go before the escapes are decoded, or an escaped plus would turn into a
    // space too: "a%2Bb+c" gives "a+b c".
    text.replace(u'+', u' ');
    if (auto decoded = percentDecoded(text))
        return *decoded;
    return text;
}

} // namespace

HTTPRequestParser::Outcome HTTPRequestParser::parse() const { return read(true); }

std::optional<HTTPRequest> HTTPRequestParser::head() const
{
    // Both an unfinished head and a refused one come back as nothing; the reason for a refusal is
    // had only from parse().
    Outcome outcome = read(false);
    if (auto* request = std::get_if<HTTPRequest>(&outcome))
        return std::move(*request);
    return std::nullopt;
}

std::optional<QString> HTTPRequestParser::method() const
{
    // The words of the request line are parted by spaces, any number of them before the first.
    qsizetype start = 0;
    while (start < buffer.size() && buffer[start] == ' ')
        ++start;
    // The word counts only once the byte after it has come: "GE" gives nothing yet, "GET " gives
    // GET. This works before the head is complete.
    for (qsizetype at = start; at < buffer.size(); ++at)
        if (buffer[at] == ' ' || buffer[at] == '\r')
            return text::uppercased(QString::fromLatin1(buffer.constData() + start, at - start));
    return std::nullopt;
}

HTTPRequestParser::Outcome HTTPRequestParser::read(bool wholeRequest) const
{
    const qsizetype end = buffer.indexOf(QByteArrayView(blankLine, 4));
    if (end < 0) {
        if (buffer.size() > maxHeadBytes && !blankLineMayEndHead(buffer, maxHeadBytes))
            return Failure{413, QStringLiteral("The request head is too large.")};
        return Incomplete{};
    }
    if (end > maxHeadBytes)
        return Failure{413, QStringLiteral("The request head is too large.")};

    // Latin-1 decodes every byte sequence, so no head is refused for its encoding.
    const QString head = QString::fromLatin1(buffer.constData(), end);
    // The lines and words are views into head, which must outlive them unchanged; what the request
    // keeps is copied out.
    const QList<QStringView> lines = QStringView(head).split(u"\r\n");

    const QList<QStringView> words = lines.front().split(u' ', Qt::SkipEmptyParts);
    // An empty head ends here too, as it has no words. A third word, the protocol version, is not
    // looked at.
    if (words.size() < 2)
        return Failure{400, QStringLiteral("The request line could not be read.")};

    HTTPRequest request;
    request.method = text::uppercased(words[0]);
    request.target = words[1].toString();

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        QString name = text::lowercased(text::trimmedSpaces(line.left(colon)));
        if (request.headers.contains(name))
            continue;
        request.headers.emplace(std::move(name), text::trimmedSpaces(line.mid(colon + 1)));
    }

    std::int64_t length = 0;
    if (auto found = request.headers.find(QStringLiteral("content-length")); found != request.headers.end())
        length = HTTPRequest::wholeNumber(found->second).value_or(0);
    // One comparison refuses both a negative length and one above the limit.
    if (std::uint64_t(length) > std::uint64_t(maxBodyBytes))
        return Failure{413, QStringLiteral("The request body is too large.")};

    if (wholeRequest) {
        // The 4 is the length of the blank line: found at 60 with a length of 10, it needs 74
        // bytes in the buffer. Bytes beyond those are left out of the body.
        const qsizetype bodyStart = end + 4;
        if (buffer.size() - bodyStart < length)
            return Incomplete{};
        request.body = buffer.mid(bodyStart, qsizetype(length));
    }

    auto [path, query] = split(request.target);
    request.path = std::move(path);
    request.query = std::move(query);
    return request;
}

std::pair<QString, std::map<QString, QString>> HTTPRequestParser::split(const QString& target)
{
    const qsizetype mark = target.indexOf(u'?');
    const QString pathPart = mark < 0 ? target : target.left(mark);
    // A path with a broken escape is kept as it was sent instead of failing the request. A plus
    // sign stays a plus here, unlike in the query.
    std::pair<QString, std::map<QString, QString>> result{percentDecoded(pathPart).value_or(pathPart), {}};
    if (mark < 0)
        return result;

    auto& query = result.second;
    // Pieces are parted before they are decoded, so an escaped "&" or "=" stays part of its value:
    // "a=1%262&a=3&b" gives a as "1&2", drops the second a, and gives b an empty value.
    for (QStringView piece : QStringView(target).mid(mark + 1).split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        QString key = formDecoded((equals < 0 ? piece : piece.left(equals)).toString());
        if (key.isEmpty() || query.contains(key))
            continue;
        query.emplace(std::move(key), equals < 0 ? QString() : formDecoded(piece.mid(equals + 1).toString()));
    }
    return result;
}

} // namespace qb
