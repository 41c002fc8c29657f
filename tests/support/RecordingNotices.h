#pragma once

#include "platform/Notices.h"

#include <QString>

#include <ostream>
#include <vector>

namespace qb {
/// Lets GoogleTest show a notice's tone by its name.
inline void PrintTo(Notices::Tone tone, std::ostream* out)
{
    switch (tone) {
    case Notices::Tone::plain:
        *out << "plain";
        return;
    case Notices::Tone::warning:
        *out << "warning";
        return;
    case Notices::Tone::failure:
        *out << "failure";
        return;
    }
    *out << "tone " << int(tone);
}
} // namespace qb

namespace qbtest {

/// Notices that are recorded, not shown.
class RecordingNotices : public qb::Notices {
public:
    struct Shown {
        QString text;
        Tone tone;
        double duration;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shown;
    void show(const QString& text, Tone tone, double duration) override { shown.push_back({text, tone, duration}); }
    void hide() override {}
};

/// Lets GoogleTest show a notice as it was shown: "text" (tone, duration s).
inline void PrintTo(const RecordingNotices::Shown& shown, std::ostream* out)
{
    *out << '"' << shown.text.toStdString() << "\" (";
    qb::PrintTo(shown.tone, out);
    *out << ", " << shown.duration << " s)";
}

} // namespace qbtest
