/*
 * Checks that AppUpdater passes on the answer of the UpdaterController it is given, both the one
 * held at construction and later changes, and hands a check request down to it. The last test
 * takes the shared instance instead, which must refuse checks where these tests run.
 */
#include "settings/appupdater.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// An update framework whose answer the test changes.
class FakeUpdaterController : public UpdaterController {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    void setCanCheck(bool value)
    {
        canCheck = value;
        emit canCheckForUpdatesChanged();
    }

    bool canCheck = false;
    int checks = 0;
};

TEST(AppUpdater, FollowsTheControllersAnswerAsItChanges)
{
    auto controller = std::make_unique<FakeUpdaterController>();
    // Taken before the move below, which leaves the unique_ptr empty; the test drives the
    // controller through this reference while updater owns it.
    FakeUpdaterController &fake = *controller;
    AppUpdater updater(std::move(controller));
    EXPECT_FALSE(updater.canCheckForUpdates());

    int told = 0;
    QObject::connect(&updater, &AppUpdater::canCheckForUpdatesChanged, [&] { ++told; });
    fake.setCanCheck(true);
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(told, 1);

    updater.checkForUpdates();
    EXPECT_EQ(fake.checks, 1);
}

TEST(AppUpdater, TakesTheAnswerTheControllerHasAtStart)
{
    auto controller = std::make_unique<FakeUpdaterController>();
    // Set directly, with no signal, so the updater has to read the answer itself at construction.
    controller->canCheck = true;
    EXPECT_TRUE(AppUpdater(std::move(controller)).canCheckForUpdates());
}

TEST(AppUpdater, TheSharedUpdaterCanNeverCheckHere)
{
    EXPECT_FALSE(AppUpdater::shared().canCheckForUpdates());
    EXPECT_EQ(&AppUpdater::shared(), &AppUpdater::shared());
}

} // namespace
} // namespace quillora
