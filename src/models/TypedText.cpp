/*
 * Keeps the newest typed characters by appending and then cutting from the front: with a limit of
 * 3, "abc" followed by "d" leaves "bcd".
 */
#include "models/TypedText.h"

#include "util/Text.h"

#include <QChar>

namespace qb {

namespace {

bool breaksTyping(QStringView characters)
{
    // Goes by code points because format characters above U+FFFF are surrogate pairs in UTF-16.
    for (char32_t codePoint : characters.toUcs4()) {
        const QChar::Category category = QChar::category(codePoint);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

void TypedText::append(QStringView characters)
{
    if (characters.isEmpty())
        return;
    if (breaksTyping(characters)) {
        text.clear();
        return;
    }
    text += characters;
    if (text::characterCount(text) > limit)
        text = text::suffixCharacters(text, std::max<qsizetype>(limit, 0));
}

} // namespace qb
