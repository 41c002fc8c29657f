#include "models/RetentionWords.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace qb::retentionWords {

namespace {

QString kindName(EntryKind kind)
{
    switch (kind) {
    case EntryKind::text:
        return QStringLiteral("text");
    case EntryKind::image:
        return QStringLiteral("images");
    case EntryKind::files:
        return QStringLiteral("file lists");
    }
    return {};
}

/// "A", "A and B", "A, B and C".
QString joined(const QStringList& parts, const QString& lastJoin = QStringLiteral(" and "))
{
    if (parts.size() <= 1)
        return parts.value(0);
    return QStringList(parts.begin(), parts.end() - 1).join(QStringLiteral(", ")) + lastJoin + parts.back();
}

/// The kinds, in the order the pane shows them, whose review is (or is not) over.
std::vector<EntryKind> kinds(const Settings& settings, bool reviewed)
{
    std::vector<EntryKind> out;
    for (const EntryKind kind : {EntryKind::text, EntryKind::image, EntryKind::files})
        if (settings.isRetentionReviewed(kind) == reviewed)
            out.push_back(kind);
    return out;
}

/// How long each kind is kept, kinds of one period together: "text and file lists for 3 months,
/// and images for 7 days"; "file lists with no time limit".
QString periods(const std::vector<EntryKind>& kinds, const Retention& retention)
{
    std::vector<std::pair<RetentionPeriod, QStringList>> groups;
    for (const EntryKind kind : kinds) {
        const RetentionPeriod period = retention.period(kind);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == period; });
        if (group == groups.end())
            groups.push_back({period, {kindName(kind)}});
        else
            group->second.append(kindName(kind));
    }
    QStringList parts;
    bool anyJoined = false;
    for (const auto& [period, names] : groups) {
        anyJoined = anyJoined || names.size() > 1;
        parts.append(joined(names)
                     + (period == RetentionPeriod::forever ? QStringLiteral(" with no time limit")
                                                           : QStringLiteral(" for ") + phrase(period)));
    }
    return joined(parts, anyJoined ? QStringLiteral(", and ") : QStringLiteral(" and "));
}

QString names(const std::vector<EntryKind>& kinds)
{
    QStringList out;
    for (const EntryKind kind : kinds)
        out.append(kindName(kind));
    return joined(out);
}

/// "Text" takes a verb and a pronoun of its own: "text is … its", "images are … their".
bool onlyText(const std::vector<EntryKind>& kinds)
{
    return kinds.size() == 1 && kinds.front() == EntryKind::text;
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

/// Nothing chosen yet and every period the default: the words the program has always said.
bool untouchedDefaults(const Settings& settings)
{
    return settings.reviewedRetentionKinds.empty() && settings.retention == Retention{};
}

} // namespace

QString launchNotice(const Settings& settings)
{
    if (untouchedDefaults(settings))
        return QStringLiteral("Quillbarrow now keeps text for 3 months and images for 7 days. Nothing has been "
                              "dropped — choose in Preferences → General.");
    const std::vector<EntryKind> chosen = kinds(settings, true);
    const std::vector<EntryKind> waiting = kinds(settings, false);
    if (chosen.empty())
        return QStringLiteral("Quillbarrow now keeps %1. Nothing has been dropped — choose in Preferences → General.")
            .arg(periods(waiting, settings.retention));
    // Some kinds expire already: nothing may be said to be untouched.
    return QStringLiteral("Quillbarrow keeps %1. %2 %3 kept whatever %4 age until you choose how long — see "
                          "Preferences → General.")
        .arg(periods(chosen, settings.retention), capitalized(names(waiting)),
             onlyText(waiting) ? QStringLiteral("is") : QStringLiteral("are"),
             onlyText(waiting) ? QStringLiteral("its") : QStringLiteral("their"));
}

QString reviewText(const Settings& settings)
{
    if (untouchedDefaults(settings))
        return QStringLiteral("Quillbarrow now keeps text and file lists for 3 months, and images for 7 days.");
    const std::vector<EntryKind> chosen = kinds(settings, true);
    const std::vector<EntryKind> waiting = kinds(settings, false);
    if (chosen.empty())
        return QStringLiteral("Quillbarrow now keeps %1.").arg(periods(waiting, settings.retention));
    return QStringLiteral("Quillbarrow keeps %1, and will keep %2 once you choose.")
        .arg(periods(chosen, settings.retention), periods(waiting, settings.retention));
}

QString reviewCaption(const Settings& settings)
{
    const std::vector<EntryKind> waiting = kinds(settings, false);
    if (settings.reviewedRetentionKinds.empty())
        return QStringLiteral("Your history has not been touched. Nothing older will be dropped until you choose.");
    return QStringLiteral("Nothing older will be dropped from %1 until you choose %2 period.")
        .arg(names(waiting), onlyText(waiting) ? QStringLiteral("its") : QStringLiteral("their"));
}

} // namespace qb::retentionWords
