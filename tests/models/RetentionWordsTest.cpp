#include "models/RetentionWords.h"

#include <gtest/gtest.h>

using namespace qb;
using P = RetentionPeriod;

TEST(RetentionWords, NameThePeriodsAsTheyStandAndTheKindsThatStillWait)
{
    struct Case {
        Retention retention;
        std::vector<EntryKind> chosen;
        QString launch;
        QString review;
        QString caption;
    };
    const QString untouched = "Your history has not been touched. Nothing older will be dropped until you choose.";
    const Case cases[] = {
        // The defaults, nothing chosen: the words as they have always been.
        {Retention{}, {},
         "Quillbarrow now keeps text for 3 months and images for 7 days. Nothing has been dropped — choose in "
         "Preferences → General.",
         "Quillbarrow now keeps text and file lists for 3 months, and images for 7 days.", untouched},
        // Periods read back from a retention that was only partly readable: stated as they are,
        // since "Use These Limits" applies them.
        {Retention{P::day, P::week, P::forever}, {},
         "Quillbarrow now keeps text for 24 hours, images for 7 days and file lists with no time limit. Nothing has "
         "been dropped — choose in Preferences → General.",
         "Quillbarrow now keeps text for 24 hours, images for 7 days and file lists with no time limit.", untouched},
        // Text chosen: it expires already, so nothing is said to be untouched.
        {Retention{P::week, P::week, P::quarter}, {EntryKind::text},
         "Quillbarrow keeps text for 7 days. Images and file lists are kept whatever their age until you choose how "
         "long — see Preferences → General.",
         "Quillbarrow keeps text for 7 days, and will keep images for 7 days and file lists for 3 months once you "
         "choose.",
         "Nothing older will be dropped from images and file lists until you choose their period."},
        // Defaults, but one of them chosen: the defaults' words would hide that it expires.
        {Retention{}, {EntryKind::image, EntryKind::files},
         "Quillbarrow keeps images for 7 days and file lists for 3 months. Text is kept whatever its age until you "
         "choose how long — see Preferences → General.",
         "Quillbarrow keeps images for 7 days and file lists for 3 months, and will keep text for 3 months once you "
         "choose.",
         "Nothing older will be dropped from text until you choose its period."},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.retention = c.retention;
        settings.reopenRetentionReview();
        for (const EntryKind kind : c.chosen)
            settings.markRetentionReviewed(kind);
        SCOPED_TRACE(c.review.toStdString());
        EXPECT_EQ(retentionWords::launchNotice(settings), c.launch);
        EXPECT_EQ(retentionWords::reviewText(settings), c.review);
        EXPECT_EQ(retentionWords::reviewCaption(settings), c.caption);
    }
}
