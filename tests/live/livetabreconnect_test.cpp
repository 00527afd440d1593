/*
 * Follows a LiveTab whose stream goes away, from the report of the player, of ffmpeg or of a
 * picture that stands still, to the next try. A stream that has played becomes Lost, gives up its
 * player source and its ffmpeg, and leaves one delayed try with the scheduler; runTheTry runs it,
 * and the stream plays again or is lost with a longer wait. A stream that never played fails for
 * good. Tests steer this with answersAtOnce, which decides whether the fake player delivers a
 * picture by itself, and wait with becomes() after a reported failure.
 */
#include "livetabfixture.h"
#include "support/waitceiling.h"

namespace quillora {
namespace {

using test::kDirect;
using test::kWatchPage;
using test::LiveTabTest;
using Kind = LiveTabLoadState::Kind;

// Streams that go away: the player or ffmpeg reports it, and the tab tries again.
class LiveTabReconnectTest : public LiveTabTest {
protected:
    // A direct stream that played: its first picture came.
    std::unique_ptr<LiveTab> playingTab()
    {
        auto tab = makeTab(storedSession(kDirect));
        EXPECT_TRUE(started(*tab));
        EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
        return tab;
    }
    // The player's report reaches the tab one event-loop turn later.
    static bool becomes(LiveTab &tab, Kind kind)
    {
        return QTest::qWaitFor([&] { return tab.loadState().kind == kind; }, test::waitCeiling());
    }
    // The wait of the one try scheduled, which is then run.
    std::chrono::milliseconds runTheTry()
    {
        EXPECT_EQ(scheduler.entries.size(), 1u);
        // The delay is read before the run, since a try that fails may leave a new entry. With
        // nothing scheduled the result is -1, which no real wait can equal.
        const std::chrono::milliseconds delay = scheduler.entries.empty() ? std::chrono::milliseconds(-1)
                                                                          : scheduler.entries.front().delay;
        scheduler.runAll();
        return delay;
    }
};

TEST_F(LiveTabReconnectTest, TheWaitsBetweenTriesDoubleFromTwoSecondsUpToThirty)
{
    // The wait is 2 seconds doubled once per earlier try; the fifth would be 32 and is cut to 30.
    const std::vector<int> expected{2, 4, 8, 16, 30, 30, 30};
    for (int attempt = 0; attempt < int(expected.size()); ++attempt)
        EXPECT_EQ(LiveTab::reconnectDelay(attempt).count(), expected[size_t(attempt)]) << "attempt " << attempt;
}

TEST_F(LiveTabReconnectTest, AStreamIsResolvingUntilItsFirstPictureComes)
{
    auto tab = makeTab(storedSession(kDirect));
    // The cast holds because makeRealPlayer is unset, so the collaborators built a FakeLivePlayer.
    auto *fake = static_cast<test::FakeLivePlayer *>(tab->player());
    // Turned off before start(), or the fake would send its first picture at once and the state in
    // between could not be seen.
    fake->answersAtOnce = false;

    ASSERT_TRUE(started(*tab));
    EXPECT_EQ(tab->loadState(), LiveTabLoadState()) << "a source set is not yet a stream playing";
    EXPECT_TRUE(fake->playing);
    EXPECT_TRUE(tab->isTranscribing());

    // The frame's content plays no part; its arrival is what counts.
    fake->deliverFrame(QVideoFrame(QVideoFrameFormat(QSize(4, 4), QVideoFrameFormat::Format_BGRA8888)));
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
}

TEST_F(LiveTabReconnectTest, AnAddressThatNeverPlayedSaysItCouldNotBePlayedAndIsNotTriedAgain)
{
    const struct {
        const char *name;
        QString cause;
    } cases[] = {
        {"a_refused_port", QStringLiteral("the address could not be opened")},
        {"a_text_file_named_m3u8", QStringLiteral("the address holds no video the player can read")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        givenFakeFfmpeg();
        auto tab = makeTab(storedSession(kDirect));
        auto *fake = static_cast<test::FakeLivePlayer *>(tab->player());
        fake->answersAtOnce = false;
        ASSERT_TRUE(started(*tab));
        // Checked first, because a null extractor after the failure proves nothing unless there
        // was one before.
        ASSERT_NE(tab->audioExtractor(), nullptr);

        fake->fail(c.cause);

        ASSERT_TRUE(becomes(*tab, Kind::Failed));
        EXPECT_EQ(tab->loadState().message, QStringLiteral("Could not play this stream: %1.").arg(c.cause));
        EXPECT_FALSE(fake->hasSource());
        EXPECT_EQ(tab->audioExtractor(), nullptr) << "ffmpeg reads on for a stream that failed";
        EXPECT_FALSE(tab->isTranscribing());
        EXPECT_TRUE(scheduler.entries.empty()) << "a stream that never played was tried again";
    }
}

TEST_F(LiveTabReconnectTest, ALostStreamIsTriedAgainWithGrowingWaitsUntilItPlaysInTheSameSession)
{
    givenFakeFfmpeg();
    auto tab = playingTab();
    auto *fake = player;
    givenWindowAt(*tab, 10, QStringLiteral("before the drop"));

    // WHEN the stream goes, and every try fails while its server is away
    fake->answersAtOnce = false;
    fake->fail();
    std::vector<int> waits;
    for (int attempt = 0; attempt < 6; ++attempt) {
        ASSERT_TRUE(becomes(*tab, Kind::Lost));
        EXPECT_FALSE(fake->hasSource()) << "a lost stream keeps its player";
        EXPECT_EQ(tab->audioExtractor(), nullptr) << "a lost stream keeps its ffmpeg";
        // The state announces in seconds the same wait the scheduler got in milliseconds.
        EXPECT_EQ(tab->loadState().retrySeconds * 1000, int(scheduler.entries.front().delay.count()));
        waits.push_back(int(runTheTry().count() / 1000));
        ASSERT_EQ(tab->loadState(), LiveTabLoadState::reconnecting());
        EXPECT_EQ(fake->source, QUrl(kDirect));
        EXPECT_TRUE(fake->playing);
        EXPECT_NE(tab->audioExtractor(), nullptr) << "the sound is not tried again";
        // Failing here, before a picture, makes the next wait longer: a source set and a player
        // started do not reset the count.
        fake->fail();
    }
    EXPECT_EQ(waits, (std::vector<int>{2, 4, 8, 16, 30, 30}));

    // WHEN the server is back: the picture comes, and the waits start over
    ASSERT_TRUE(becomes(*tab, Kind::Lost));
    runTheTry();
    fake->deliverFrame(QVideoFrame(QVideoFrameFormat(QSize(4, 4), QVideoFrameFormat::Format_BGRA8888)));
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
    fake->fail();
    ASSERT_TRUE(becomes(*tab, Kind::Lost));
    // The picture reset the waits; without that, this eighth loss would wait 30 seconds.
    EXPECT_EQ(tab->loadState().retrySeconds, 2);

    // THEN it is the same session, still running, and its transcript goes on from it
    runTheTry();
    fake->deliverFrame(QVideoFrame(QVideoFrameFormat(QSize(4, 4), QVideoFrameFormat::Format_BGRA8888)));
    givenWindowAt(*tab, 300, QStringLiteral("after the return"));
    ASSERT_EQ(tab->recentTranscript().size(), 2u);
    // Times run from the start of the session and not from the return: arrival 300 less five is
    // 295.
    EXPECT_EQ(tab->recentTranscript().back().startSeconds, 295.0);
    EXPECT_EQ(tab->recentTranscript().back().videoId, tab->sessionId());
    EXPECT_EQ(tab->session().state, LiveSessionState::Active);
    EXPECT_EQ(db->fetchTranscriptSegments(tab->sessionId())->size(), 2u);
    tab->stop();
}

TEST_F(LiveTabReconnectTest, FfmpegEndingByItselfLosesTheStreamAndTheTryStartsBothAgain)
{
    // An ffmpeg that ends at once, while the fake player reports no trouble: the loss comes from
    // the sound alone.
    givenFakeFfmpeg("exit 0");
    auto tab = playingTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->audioExtractor() != nullptr; }, test::waitCeiling()));

    ASSERT_TRUE(becomes(*tab, Kind::Lost)) << "the tile would say Listening... for ever";
    EXPECT_FALSE(player->hasSource());
    const int playsBefore = player->playCount;

    givenFakeFfmpeg();
    // ffmpegAddress() is content with a log that exists, so one left from the first run would pass
    // for the new one.
    QFile::remove(ffmpegLog());
    runTheTry();
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing()) << "the picture came back at once";
    EXPECT_EQ(player->playCount, playsBefore + 1);
    ASSERT_NE(tab->audioExtractor(), nullptr);
    EXPECT_EQ(ffmpegAddress(), kDirect) << "the sound was not read again";
    tab->stop();
}

TEST_F(LiveTabReconnectTest, AFailureThatComesWhileLostOrAfterStopChangesNothing)
{
    auto tab = playingTab();
    player->answersAtOnce = false;
    player->fail();
    // The second report comes before the event loop has had a turn, so the tab meets both in a
    // row.
    player->fail(QStringLiteral("the stream ended"));
    ASSERT_TRUE(becomes(*tab, Kind::Lost));
    QCoreApplication::processEvents();
    EXPECT_EQ(scheduler.entries.size(), 1u) << "one loss reported twice was tried twice";

    tab->stop();
    // Runs a try that stop() may have left behind; it must find the tab stopped and do nothing.
    scheduler.runAll();
    player->fail();
    QCoreApplication::processEvents();
    EXPECT_FALSE(player->hasSource()) << "a stopped stream was tried again";
    // stop() leaves the load state as it was: it says how the stream stood, not whether the
    // session runs.
    EXPECT_EQ(tab->loadState().kind, Kind::Lost);
    EXPECT_TRUE(scheduler.entries.empty());
}

TEST_F(LiveTabReconnectTest, APageIsResolvedAgainForEachTry)
{
    resolver->answerFor = [](const QString &format) {
        return std::optional<QString>(format.startsWith(u"bestaudio") ? QStringLiteral("https://cdn.example/audio.m3u8")
                                                                       : QStringLiteral("https://cdn.example/av.m3u8"));
    };
    auto tab = makeTab(storedSession(kWatchPage));
    ASSERT_TRUE(started(*tab));
    // One question for the picture and one for the sound, whose format begins with bestaudio.
    ASSERT_EQ(resolver->calls.size(), 2);
    player->fail();
    ASSERT_TRUE(becomes(*tab, Kind::Lost));

    // A page that answers nothing now: lost again, with the next wait.
    resolver->answerFor = [](const QString &) { return std::optional<QString>(); };
    runTheTry();
    ASSERT_TRUE(becomes(*tab, Kind::Lost));
    EXPECT_EQ(tab->loadState().retrySeconds, 4);
    // The first question got no answer, so the second was not asked: 2 + 1 = 3. The next try gets
    // answers and asks both, which makes 5.
    EXPECT_EQ(resolver->calls.size(), 3);

    resolver->answerFor = [](const QString &) { return std::optional<QString>(QStringLiteral("https://cdn.example/new.m3u8")); };
    runTheTry();
    ASSERT_TRUE(becomes(*tab, Kind::Playing));
    EXPECT_EQ(player->source, QUrl(QStringLiteral("https://cdn.example/new.m3u8")));
    EXPECT_EQ(resolver->calls.size(), 5);
}

TEST_F(LiveTabReconnectTest, APictureThatStopsWithoutAWordLosesTheStreamAndIsTriedAgain)
{
    auto tab = playingTab();
    auto *fake = player;
    EXPECT_TRUE(tab->isPictureWatched());
    const QVideoFrame next(QVideoFrameFormat(QSize(4, 4), QVideoFrameFormat::Format_BGRA8888));

    // Pictures still coming: each look finds new ones.
    for (int look = 0; look < 3; ++look) {
        fake->deliverFrame(next);
        tab->checkPictureMoving();
        EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing()) << "look " << look;
    }

    // None since the last look: the stream is lost, and tried again.
    tab->checkPictureMoving();
    // The tab goes to Lost within the call above, so the state is read with no turn of the event
    // loop in between.
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::lost(2)) << "a frozen picture kept a green dot";
    EXPECT_FALSE(tab->isPictureWatched());
    fake->answersAtOnce = true;
    runTheTry();
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
    EXPECT_TRUE(tab->isPictureWatched());

    // Stopped: nothing more is watched.
    tab->stop();
    EXPECT_FALSE(tab->isPictureWatched());
    // A look after stop() must not take the missing frames for a loss, or a try would be scheduled
    // for a stopped stream.
    tab->checkPictureMoving();
    EXPECT_TRUE(scheduler.entries.empty());
}

TEST_F(LiveTabReconnectTest, AnAddressOfAnotherSchemeHoldsNoStreamAndFailsAtOnce)
{
    for (const QString &address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("file:///tmp/live.m3u8"),
                                   QStringLiteral("ftp://cdn.example/live"), QStringLiteral("mailto:desk@example.com")}) {
        SCOPED_TRACE(address.toStdString());
        auto tab = makeTab(storedSession(address));
        ASSERT_TRUE(started(*tab));
        EXPECT_EQ(tab->loadState(), LiveTabLoadState::failed(QStringLiteral(
                                        "This address holds no stream: only http and https addresses can be watched.")));
        EXPECT_FALSE(player->hasSource());
    }
    // The resolver is shared by the tabs of the loop, so this one check covers the four addresses.
    EXPECT_TRUE(resolver->calls.isEmpty()) << "yt-dlp was asked about an address that holds no stream";
}

} // namespace
} // namespace quillora
