#pragma once

#include "util/Json.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

namespace qb {

/// A colour kept as text, always "#RRGGBB" with upper-case digits.
class HexColor {
public:
    /// Red, green and blue as fractions from 0 to 1.
    struct Components {
        double red = 0;
        double green = 0;
        double blue = 0;
        friend bool operator==(const Components&, const Components&) = default;
    };

    /// The text in "#RRGGBB" form, or nothing when it is not a colour. Spaces and tabs
    /// around it, lower case, a missing "#" and the three-digit short form are accepted.
    [[nodiscard]] static std::optional<QString> normalised(QStringView text);
    /// The colour named by `text`, or nothing when it is not one.
    [[nodiscard]] static std::optional<HexColor> fromText(QStringView text);
    /// The colour's sRGB form rounded to whole steps, or nothing for an invalid colour.
    [[nodiscard]] static std::optional<HexColor> fromColor(const QColor& color);

    [[nodiscard]] const QString& hex() const { return m_hex; }
    /// The components; black if the stored text cannot be read.
    [[nodiscard]] Components components() const;

    /// A JSON string, normalised on reading; anything that is not a colour fails.
    [[nodiscard]] static HexColor fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    friend bool operator==(const HexColor&, const HexColor&) = default;

private:
    explicit HexColor(QString hex) : m_hex(std::move(hex)) {}
    QString m_hex;
};

[[nodiscard]] inline size_t qHash(const HexColor& c, size_t seed = 0) noexcept
{
    return qHash(c.hex(), seed);
}

} // namespace qb
