#pragma once

#include "platform/Notices.h"

#include <QString>

#include <vector>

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

} // namespace qbtest
