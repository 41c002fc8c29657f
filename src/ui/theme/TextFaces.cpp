/*
 * Tests a text character by character against the font at the requested weight, and settles for
 * the regular weight at the first one missing.
 */
#include "ui/theme/TextFaces.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace qb {

int TextFaces::weightFor(const QString& text, int weight, const QString& family) const
{
    if (weight == QFont::Normal)
        return weight;
    QFont font = QGuiApplication::font();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setWeight(QFont::Weight(weight));
    const QFontMetricsF metrics(font);
    // Read as UCS-4 so that a character stored as a surrogate pair is tested as one, not as two
    // halves.
    for (const char32_t character : text.toUcs4()) {
        const QChar::Category category = QChar::category(character);
        // Spaces, controls and joiners draw nothing of their own.
        if (QChar::isSpace(character) || category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        if (!metrics.inFontUcs4(character))
            return QFont::Normal;
    }
    return weight;
}

} // namespace qb
