#include "app/startup.h"

#include "app/quilloraapp.h"
#include "store/appdatabase.h"
#include "support/readonlyfile.h"
#include "support/temphome.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>

#include <gtest/gtest.h>

#include <vector>

namespace quillora {
namespace {

using Step = StartupStep;

// Start-up opens the one shared store of the process, so it runs in a child
// process of its own, whatever other tests of this binary opened before.
void runStartupInAFreshHome()
{
    test::TempHome home;
    // GIVEN a model cache chosen elsewhere before launch and a finished onboarding
    qputenv("HF_HUB_CACHE", "/elsewhere/hub");
    qputenv("HF_HOME", "/elsewhere/home");
    QSettings().setValue(QStringLiteral("onboardingComplete"), true);

    // WHEN Quillora starts
    std::vector<Step> steps;
    auto started = Startup::run([&](Step step) {
        steps.push_back(step);
        if (step == Step::OpenDatabase) {
            EXPECT_TRUE(QFileInfo::exists(home.applicationFolder() + QStringLiteral("/quillora.sqlite")));
        }
    });

    // THEN
    ASSERT_TRUE(started) << started.error().toStdString();
    const std::vector<Step> expected = {Step::InstallDelegate,    Step::DeclarePlayerViewModel,
                                        Step::ReadOnboardingFlag, Step::CreateHotkeyService,
                                        Step::ConfigureModelCache, Step::MigrateTranscriptionEngine,
                                        Step::OpenDatabase,       Step::StartUpdater};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(qEnvironmentVariable("HF_HUB_CACHE"), home.applicationFolder() + QStringLiteral("/huggingface"));
    EXPECT_EQ(qEnvironmentVariable("HF_HOME"), home.applicationFolder() + QStringLiteral("/hf-home"));
    EXPECT_EQ(QSettings().value(QStringLiteral("transcriptionEngine")).toString(), QStringLiteral("whisper"));
    EXPECT_TRUE((*started)->onboardingComplete());
    EXPECT_FALSE((*started)->updater()->canCheckForUpdates());
    // The migrated store answers a query before any window exists.
    EXPECT_TRUE(AppDatabase::shared().fetchAllVideos());
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Startup, RunsEveryStepInItsOrderAndLeavesTheStoreReady)
{
    // A fresh run of this binary, not a fork of one that holds threads and a display.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runStartupInAFreshHome(), ::testing::ExitedWithCode(0), "");
}

// A library the user may read but not change stops start-up with what to do, and
// its bytes stay as they were.
void startOverAReadOnlyLibrary()
{
    test::TempHome home;
    QSettings().setValue(QStringLiteral("onboardingComplete"), true);
    const QString path = home.applicationFolder() + QStringLiteral("/quillora.sqlite");
    ASSERT_TRUE(QDir().mkpath(home.applicationFolder()));
    ASSERT_TRUE(AppDatabase::open(path));
    const QByteArray before = test::readFile(path);
    test::ReadOnlyFile readOnly(path);
    if (!readOnly.active())
        std::exit(0);

    auto started = Startup::run();
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().contains(path)) << started.error().toStdString();
    EXPECT_TRUE(started.error().contains(QStringLiteral("can only be read"))) << started.error().toStdString();
    EXPECT_TRUE(started.error().contains(QStringLiteral("chmod u+w"))) << started.error().toStdString();
    EXPECT_EQ(test::readFile(path), before);
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Startup, AReadOnlyLibraryEndsStartUpWithWhatToDo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startOverAReadOnlyLibrary(), ::testing::ExitedWithCode(0), "");
}

// A process that was ended (SIGTERM at logout, a crash) while a coverage ran left its
// stream and coverage marked running; the next start ends both at their last activity.
void startAfterAProcessThatLeftACoverageRunning()
{
    test::TempHome home;
    QSettings().setValue(QStringLiteral("onboardingComplete"), true);
    const QString path = home.applicationFolder() + QStringLiteral("/quillora.sqlite");
    ASSERT_TRUE(QDir().mkpath(home.applicationFolder()));
    {
        auto left = AppDatabase::open(path);
        ASSERT_TRUE(left);
        ASSERT_TRUE((*left)->saveCoverageSession({"C", "Night", 100, std::nullopt, 100}));
        ASSERT_TRUE((*left)->saveLiveSession(LiveSession{"S", "Stream", "https://example.invalid/s.m3u8",
                                                         LiveSessionState::Active, 100, std::nullopt, 0, {}, 100,
                                                         QStringLiteral("C")}));
        ASSERT_TRUE((*left)->insertTranscriptSegments({{"t", "S", 0, 5, "last words", 700}}));
    }

    auto started = Startup::run();
    ASSERT_TRUE(started) << started.error().toStdString();

    const auto coverages = AppDatabase::shared().fetchAllCoverageSessions();
    ASSERT_TRUE(coverages);
    ASSERT_EQ(coverages->size(), 1u);
    EXPECT_EQ(coverages->front().endedAt, std::optional<std::int64_t>(700)) << "History would show it ongoing";
    const auto sessions = AppDatabase::shared().fetchCoverageLiveSessions(QStringLiteral("C"));
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ(sessions->front().state, LiveSessionState::Ended);
    EXPECT_EQ(sessions->front().endedAt, std::optional<std::int64_t>(700));
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Startup, EndsTheStreamsAndCoveragesAGoneProcessLeftRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startAfterAProcessThatLeftACoverageRunning(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quillora
