/*
 * Checks when ReviewPromptService asks for a review, judged by the settings it stores and the
 * lines it prints. A value moment asks if more than ninety days have passed since the stored date;
 * a saved note asks once, when the lifetime count reaches 25, whatever that date is. Both paths
 * write reviewPrompt.lastDate, so a changed date is the sign of a request. Times are passed in as
 * seconds, so no test waits for the clock.
 */
#include "settings/reviewpromptservice.h"
#include "support/temphome.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <cstdio>

namespace quillora {
namespace {

// 90 days of 86,400 seconds.
constexpr double ninetyDays = 7'776'000;
constexpr double now = 1'800'000'000;

class ReviewPromptTest : public test::TempHomeTest {
protected:
    double lastDate() const { return QSettings().value("reviewPrompt.lastDate", 0.0).toDouble(); }
};

TEST_F(ReviewPromptTest, FirstBriefAsksAndLaterOnesOnlyAfterMoreThanNinetyDays)
{
    ReviewPromptService::recordValueMoment(now); // nothing stored: 1970 is long ago
    EXPECT_EQ(lastDate(), now);

    struct Case {
        const char *name;
        double elapsed;
        bool asks;
    };
    const Case cases[] = {
        {"a day later", 86'400, false},
        {"exactly ninety days later", ninetyDays, false},
        {"a second more", ninetyDays + 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored afresh for each case, because a case that asks moves the date.
        QSettings().setValue("reviewPrompt.lastDate", now);
        ReviewPromptService::recordValueMoment(now + c.elapsed);
        EXPECT_EQ(lastDate(), c.asks ? now + c.elapsed : now);
    }
}

TEST_F(ReviewPromptTest, TwentyFifthNoteAsksOnceWhateverTheDate)
{
    for (int i = 1; i <= 24; ++i)
        ReviewPromptService::recordNoteSaved(now);
    EXPECT_EQ(lastDate(), 0);
    EXPECT_FALSE(QSettings().value("reviewPrompt.firstShown", false).toBool());

    testing::internal::CaptureStdout();
    ReviewPromptService::recordNoteSaved(now);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ReviewPromptService] requested review (first-prompt-after-25-lifetime-notes)\n");
    EXPECT_EQ(lastDate(), now);
    EXPECT_TRUE(QSettings().value("reviewPrompt.firstShown").toBool());

    // 900 days on, far past the ninety-day limit, yet this path doesn't ask again; only the count
    // goes up, to 26.
    ReviewPromptService::recordNoteSaved(now + 10 * ninetyDays);
    EXPECT_EQ(lastDate(), now);
    EXPECT_EQ(QSettings().value("reviewPrompt.lifetimeNoteCount").toInt(), 26);
}

TEST_F(ReviewPromptTest, BriefAndNotePathsAreIndependent)
{
    // One short of the threshold, so a single saved note reaches 25. It comes 60 seconds after the
    // value moment's request, which must not hold it back.
    QSettings().setValue("reviewPrompt.lifetimeNoteCount", 24);
    testing::internal::CaptureStdout();
    ReviewPromptService::recordValueMoment(now);
    ReviewPromptService::recordNoteSaved(now + 60);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ReviewPromptService] requested review (value-moment)\n"
              "[ReviewPromptService] requested review (first-prompt-after-25-lifetime-notes)\n");
}

} // namespace
} // namespace quillora
