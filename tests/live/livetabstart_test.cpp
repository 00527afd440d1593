/*
 * Starts and stops live tabs on the fixture's fakes and checks how far each start got. A test sets
 * up the resolver, and where sound matters the fake ffmpeg, before it starts the tab, since
 * start() draws on both as it runs. A watch page is resolved into a picture address and then a
 * sound address, while a direct address goes straight to the player. The outcome is read from the
 * load state, the player's source, the audio extractor and the resolver's recorded calls.
 */
#include "livetabfixture.h"
#include "support/waitceiling.h"

namespace quillora {
namespace {

using test::FakeStreamResolver;
using test::LiveTabTest;

using test::kWatchPage;
using test::kDirect;
// yt-dlp tries the alternatives between slashes from left to right: HLS with both sound and
// picture, then any format with both, then whatever is best. The tests compare the whole string,
// so it must change together with the selector the tab passes.
const QString kVideoFormat =
    QStringLiteral("best[protocol^=m3u8][acodec!=none][vcodec!=none]/best[acodec!=none][vcodec!=none]/best");
// There is no alternative after a slash, so a page without separate HLS sound yields nothing and
// the tab reads the sound from the playback address.
const QString kAudioFormat = QStringLiteral("bestaudio[protocol^=m3u8]");
const QString kCouldNotResolve = QStringLiteral(
    "Could not resolve stream. The site may be unsupported, geo-blocked, or require login — try signing in via "
    "Firefox/Chrome first.");

TEST_F(LiveTabTest, WithoutYtDlpAWatchPageFailsWithTheInstallTextAndADirectAddressPlays)
{
    resolver->installed = false;
    auto page = makeTab(storedSession(kWatchPage));
    ASSERT_TRUE(started(*page));
    EXPECT_EQ(page->loadState(), LiveTabLoadState::failed(QStringLiteral("yt-dlp not installed — run: sudo apt install yt-dlp")));
    EXPECT_FALSE(player->hasSource());
    EXPECT_FALSE(page->isTranscribing());
    EXPECT_FALSE(page->isAlertScanRunning());

    auto direct = makeTab(storedSession(kDirect));
    ASSERT_TRUE(started(*direct));
    EXPECT_EQ(direct->loadState(), LiveTabLoadState::playing());
    EXPECT_EQ(player->source, QUrl(kDirect));
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(direct->isTranscribing());
    EXPECT_TRUE(direct->isAlertScanRunning());
    // The count spans both tabs: the watch page made the one call, even with the tool missing, and
    // the direct address added none.
    EXPECT_EQ(resolver->calls.size(), 1) << "the direct address went to yt-dlp";
}

TEST_F(LiveTabTest, AnAnswerThatIsNoWebAddressFailsTheResolveAndABadDirectAddressIsInvalid)
{
    const struct {
        const char *name;
        QString address;
        std::optional<QString> answer;
        QString failure;
    } cases[] = {
        {"nothing_resolved", kWatchPage, std::nullopt, kCouldNotResolve},
        {"a_local_file", kWatchPage, QStringLiteral("file:///etc/passwd"), kCouldNotResolve},
        {"a_line_that_is_no_url", kWatchPage, QStringLiteral("ERROR: sign in to confirm"), kCouldNotResolve},
        {"another_scheme", kWatchPage, QStringLiteral("ftp://cdn.example/a.m3u8"), kCouldNotResolve},
        {"a_direct_address_with_a_space", QStringLiteral("https://cdn.example/my live.m3u8"), std::nullopt,
         QStringLiteral("Invalid stream URL")},
        {"a_direct_address_without_a_scheme", QStringLiteral("cdn.example/live.m3u8"), std::nullopt,
         QStringLiteral("Invalid stream URL")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // For the two direct addresses the resolver would answer with nothing, which on a watch
        // page gives the could-not-resolve text. The different text expected there shows that the
        // address itself was rejected.
        resolver->answerFor = [&](const QString &) { return c.answer; };
        auto tab = makeTab(storedSession(c.address));
        ASSERT_TRUE(started(*tab));
        EXPECT_EQ(tab->loadState(), LiveTabLoadState::failed(c.failure));
        EXPECT_FALSE(player->hasSource());
        EXPECT_FALSE(tab->isTranscribing());
    }
}

TEST_F(LiveTabTest, AWatchPageResolvesItsPictureAndThenItsSound)
{
    givenFakeFfmpeg();
    resolver->answerFor = [](const QString &format) {
        // The prefix tells the two requests apart: the sound selector begins with "bestaudio", the
        // picture selector with "best[".
        return std::optional<QString>(format.startsWith(u"bestaudio") ? QStringLiteral("https://cdn.example/audio.m3u8")
                                                                       : QStringLiteral("https://cdn.example/av.m3u8"));
    };
    auto tab = makeTab(storedSession(kWatchPage));
    ASSERT_TRUE(started(*tab));
    EXPECT_EQ(resolver->calls,
              (QList<FakeStreamResolver::Call>{{kWatchPage, kVideoFormat}, {kWatchPage, kAudioFormat}}));
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
    EXPECT_EQ(player->source, QUrl(QStringLiteral("https://cdn.example/av.m3u8")));
    ASSERT_NE(tab->audioExtractor(), nullptr);
    EXPECT_EQ(ffmpegAddress(), QStringLiteral("https://cdn.example/audio.m3u8"));
    tab->stop();
}

TEST_F(LiveTabTest, WithoutAnAudioAddressTheSoundIsReadFromThePlaybackAddress)
{
    const struct {
        const char *name;
        std::optional<QString> audioAnswer;
    } cases[] = {
        {"nothing_resolved", std::nullopt},
        {"a_local_file", QStringLiteral("file:///home/user/secret.wav")},
        {"a_line_that_is_no_url", QStringLiteral("Requested format is not available")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        givenFakeFfmpeg();
        // Each case expects the same address, so a log left by the pass before would satisfy the
        // check even if this tab had not run ffmpeg.
        QFile::remove(ffmpegLog());
        resolver->answerFor = [&](const QString &format) {
            return format.startsWith(u"bestaudio") ? c.audioAnswer
                                                   : std::optional<QString>(QStringLiteral("https://cdn.example/av.m3u8"));
        };
        auto tab = makeTab(storedSession(kWatchPage));
        ASSERT_TRUE(started(*tab));
        EXPECT_EQ(ffmpegAddress(), QStringLiteral("https://cdn.example/av.m3u8"));
        tab->stop();
    }
}

TEST_F(LiveTabTest, WithoutFfmpegTheStreamPlaysWithNoTranscript)
{
    auto tab = makeTab(storedSession(kDirect, {"words"}));
    ASSERT_TRUE(started(*tab));
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
    // The flag does not depend on ffmpeg: transcribing is on without an extractor, and the scan
    // simply finds no lines.
    EXPECT_TRUE(tab->isTranscribing());
    EXPECT_EQ(tab->audioExtractor(), nullptr);
    tab->scanForAlerts();
    EXPECT_TRUE(tab->recentTranscript().empty());
    EXPECT_TRUE(tab->alerts().empty());
    // The model is asked for at once, so its download begins while the audio is prepared.
    EXPECT_EQ(recognizer->requestedModels, QStringList{"openai_whisper-small"});
}

TEST_F(LiveTabTest, AStopWhileResolvingStartsNothingAfterwards)
{
    // ffmpeg is made available so that its missing log at the end means it was not started, rather
    // than that it could not be found.
    givenFakeFfmpeg();
    resolver->holding = true;
    resolver->answerFor = [](const QString &) { return std::optional<QString>(QStringLiteral("https://cdn.example/av.m3u8")); };
    auto tab = makeTab(storedSession(kWatchPage));
    // A QCoro task runs at once up to its first real suspension, here the held resolve, so the
    // call is already recorded when start() returns.
    QCoro::Task<> starting = tab->start();
    ASSERT_EQ(resolver->calls.size(), 1);

    tab->stop();
    resolver->release();
    // The task is moved into the coroutine's parameter, which lives in its frame. Returning true
    // gives the wait a value, so an empty result means the start did not finish in time.
    ASSERT_TRUE(test::awaitTaskWithin(
                    [](QCoro::Task<> running) -> QCoro::Task<bool> {
                        co_await running;
                        co_return true;
                    }(std::move(starting)))
                    .has_value());

    EXPECT_EQ(tab->loadState(), LiveTabLoadState());
    EXPECT_FALSE(player->hasSource());
    EXPECT_FALSE(tab->isAlertScanRunning());
    EXPECT_FALSE(tab->isTranscribing());
    EXPECT_EQ(tab->audioExtractor(), nullptr);
    EXPECT_EQ(resolver->calls.size(), 1) << "the sound was resolved after the stop";
    EXPECT_FALSE(QFile::exists(ffmpegLog())) << "ffmpeg was started after the stop";
}

TEST_F(LiveTabTest, StopClearsThePlayerEndsTheScanAndFfmpegAndStoresTheSessionAsEnded)
{
    givenFakeFfmpeg();
    auto tab = makeTab(storedSession(kDirect));
    ASSERT_TRUE(started(*tab));
    ASSERT_NE(tab->audioExtractor(), nullptr);
    ASSERT_FALSE(ffmpegAddress().isEmpty());
    // The extractor is gone after the stop, so the process id has to be taken now.
    const qint64 ffmpeg = tab->audioExtractor()->processId();
    ASSERT_GT(ffmpeg, 0);

    // The fraction shows that the end time is cut to whole seconds, not rounded: a clock at
    // 1600.75 is stored as 1600.
    clockSeconds += 600.75;
    tab->stop();

    EXPECT_FALSE(player->hasSource());
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(tab->isAlertScanRunning());
    EXPECT_FALSE(tab->isTranscribing());
    EXPECT_EQ(tab->audioExtractor(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !test::processExists(ffmpeg); }, test::waitCeiling())) << "ffmpeg outlived the stop";
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing()) << "stop leaves the load state";
    const LiveSession &expected = tab->session();
    EXPECT_EQ(expected.state, LiveSessionState::Ended);
    EXPECT_EQ(expected.endedAt, std::int64_t(clockSeconds));
    // Reading the row by SQL shows that the stop reached the database and not just the session in
    // memory.
    auto fetched = db->dbQueue().read([&](Connection &c) {
        return c.fetchStrings("SELECT state || ' ' || endedAt FROM live_sessions WHERE id = ?", {tab->sessionId()});
    });
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(*fetched, (std::vector<QString>{QStringLiteral("ended %1").arg(std::int64_t(clockSeconds))}));
}

} // namespace
} // namespace quillora
