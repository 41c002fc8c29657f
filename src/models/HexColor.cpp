/*
 * Turns loosely typed colour text, a QColor or a JSON string into one spelling, and reads that
 * spelling back as fractions. Text and JSON both pass through `normalised`, while a QColor is
 * formatted directly, so equal colours compare equal as strings.
 */
#include "models/HexColor.h"

#include "util/Text.h"

#include <cmath>

namespace qb {

std::optional<QString> HexColor::normalised(QStringView text)
{
    // Folding case first lets the digit check below test only A to F.
    QString digits = text::uppercased(text::trimmedSpaces(text));
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    for (QChar c : std::as_const(digits)) {
        const bool hexDigit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hexDigit)
            return std::nullopt;
    }
    // The short form doubles each digit: "#abc" becomes "ABC", then "AABBCC". Empty text or four
    // digits fail the size check.
    if (digits.size() == 3) {
        QString doubled;
        for (QChar c : std::as_const(digits))
            doubled += QString(2, c);
        digits = doubled;
    }
    if (digits.size() != 6)
        return std::nullopt;
    return QLatin1Char('#') + digits;
}

std::optional<HexColor> HexColor::fromText(QStringView text)
{
    if (auto hex = normalised(text))
        return HexColor(*hex);
    return std::nullopt;
}

std::optional<HexColor> HexColor::fromColor(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    // Qt keeps every colour spec convertible to sRGB; an extended colour is clamped into range.
    const QColor rgb = color.toRgb();
    // Rounds to the nearest step: 0.5 gives 127.5, then 128, written "80".
    const auto step = [](float fraction) { return int(std::lround(double(fraction) * 255.0)); };
    return HexColor(QString::asprintf("#%02X%02X%02X", step(rgb.redF()), step(rgb.greenF()),
                                      step(rgb.blueF())));
}

HexColor::Components HexColor::components() const
{
    bool ok = false;
    const uint value = m_hex.mid(1).toUInt(&ok, 16);
    if (!ok)
        return {};
    // "#FF8000" gives 1, 128/255 and 0.
    return {double((value >> 16) & 0xFF) / 255.0, double((value >> 8) & 0xFF) / 255.0,
            double(value & 0xFF) / 255.0};
}

HexColor HexColor::fromJson(const json::Value& value)
{
    const QString text = json::decode<QString>(value);
    if (auto color = fromText(text))
        return *color;
    json::throwCorrupted(text + QStringLiteral(" is not a colour like #RRGGBB"));
}

json::Value HexColor::toJson() const
{
    return json::fromString(m_hex);
}

} // namespace qb
