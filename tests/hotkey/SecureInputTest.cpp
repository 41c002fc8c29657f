#include "hotkey/SecureInput.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

struct Sample {
    int at;
    bool isOn;
    std::optional<QString> holder;
    bool frontmost;
    SecureInputWatch::Verdict expected;
};

} // namespace

TEST(SecureInputWatch, ReportsABackgroundHolderAfter45Seconds)
{
    const SecureInputWatch::Verdict clear;
    const auto by = [](std::optional<QString> name) { return SecureInputWatch::Verdict{true, std::move(name)}; };
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    const std::vector<std::vector<Sample>> runs{
        // one holder: clear until exactly 45 s
        {{0, true, a, false, clear}, {30, true, a, false, clear}, {45, true, a, false, by(a)}},
        // a change of holder starts again: B at 30, so 75 is the first report
        {{0, true, a, false, clear}, {30, true, b, false, clear}, {60, true, b, false, clear}, {75, true, b, false, by(b)}},
        // the holder in front ends the stretch
        {{0, true, a, false, clear}, {40, true, a, true, clear}, {60, true, a, false, clear}, {104, true, a, false, clear},
         {105, true, a, false, by(a)}},
        // no name known: reported without one; a name appearing is a new holder
        {{0, true, std::nullopt, false, clear}, {45, true, std::nullopt, false, by(std::nullopt)},
         {50, true, a, false, clear}},
        // off: always clear, and the next stretch starts from scratch
        {{0, true, a, false, clear}, {50, false, a, false, clear}, {60, true, a, false, clear}, {90, true, a, false, clear}},
    };
    for (std::size_t run = 0; run < runs.size(); ++run) {
        SecureInputWatch watch;
        for (const Sample& s : runs[run])
            EXPECT_EQ(watch.sample(s.isOn, s.holder, s.frontmost, start.addSecs(s.at)), s.expected)
                << "run " << run << " at " << s.at;
    }
    EXPECT_FALSE(secureInput::isOn());
    EXPECT_EQ(secureInput::holder(), std::nullopt);
}
