#pragma once

#include "models/Settings.h"

#include <QString>

namespace qb::retentionWords {

// What the program tells the user of the retention while its review is open. The words name the
// periods as they stand, and say which kinds still wait for the user's choice (and so lose
// nothing for their age meanwhile): fixed sentences were right only while the periods were the
// defaults and no kind had been chosen yet, and in those cases the words are those sentences.

/// The notice shown at launch while the review is open.
[[nodiscard]] QString launchNotice(const Settings& settings);
/// The review box's sentence: the periods that "Use These Limits" puts in force, all of them.
[[nodiscard]] QString reviewText(const Settings& settings);
/// The review box's caption: what is kept safe until the user chooses.
[[nodiscard]] QString reviewCaption(const Settings& settings);

} // namespace qb::retentionWords
