#include "live/livetab.h"

#include "sentencerecognizer.h"
#include "store/appdatabase.h"
#include "support/livestreamfixture.h"
#include "support/temphome.h"
#include "support/waitceiling.h"
#include "transcription/sources/ytdlpservice.h"
#include "transcription/transcriptionservice.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace quillora {
namespace {

const QString kVideoFormat =
    QStringLiteral("best[protocol^=m3u8][acodec!=none][vcodec!=none]/best[acodec!=none][vcodec!=none]/best");

// The real resolver, counting the runs it is asked for by format.
class CountingResolver final : public StreamResolver {
public:
    explicit CountingResolver(YtDlpService &service) : m_inner(service) {}
    QCoro::Task<std::optional<QString>> resolveStreamURL(QString address, QString format) override
    {
        formats.append(format);
        return m_inner.resolveStreamURL(std::move(address), std::move(format));
    }
    bool isToolInstalled() override { return m_inner.isToolInstalled(); }
    QStringList formats;

private:
    YtDlpStreamResolver m_inner;
};

using LiveTabStreamTest = test::TempHomeTest;

TEST_F(LiveTabStreamTest, AWatchPageOnTheLoopbackPlaysAndItsWindowsBecomeStoredSegmentsAndOneAlert)
{
    // GIVEN the loopback stream's page, the real yt-dlp, player and ffmpeg, and a
    // speech model that hears "budget" in every window
    auto opened = AppDatabase::open(home.path() + QStringLiteral("/quillora.sqlite"));
    ASSERT_TRUE(opened.ok());
    std::unique_ptr<AppDatabase> db = std::move(*opened);
    auto factory = std::make_shared<test::SentenceRecognizerFactory>();
    TranscriptionService transcription(*db, factory);
    YtDlpService ytdlp;
    auto resolver = std::make_shared<CountingResolver>(ytdlp);
    auto stream = test::LiveStreamFixture::live();
    ASSERT_TRUE(stream);

    LiveSession session;
    session.id = QStringLiteral("LOOPBACK-SESSION");
    session.title = QStringLiteral("Loopback");
    session.sourceURL = stream->pageUrl();
    session.alertKeywords = {QStringLiteral("budget")};
    ASSERT_TRUE(db->saveLiveSession(session).ok());
    LiveTabCollaborators collaborators = LiveTabCollaborators::defaults();
    collaborators.resolver = resolver;
    collaborators.recognizer = std::make_shared<ServiceLiveRecognizer>(transcription);
    collaborators.queue = std::make_shared<RecognitionQueue>();
    collaborators.store = db.get();
    LiveTab tab(session, std::move(collaborators));
    int fired = 0;
    tab.setOnAlertFired([&](const LiveAlert &) { ++fired; });

    // WHEN it starts
    QCoro::Task<> starting = tab.start();

    // THEN it plays after one resolve of the picture, and ffmpeg reads the sound
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.loadState() != LiveTabLoadState(); }, test::waitCeiling()));
    ASSERT_EQ(tab.loadState(), LiveTabLoadState::playing());
    // (The sound's resolve begins as soon as playback has.)
    EXPECT_EQ(resolver->formats.count(kVideoFormat), 1);
    EXPECT_TRUE(tab.player()->hasSource());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.audioExtractor() != nullptr; }, test::waitCeiling())) << "ffmpeg did not start";
    EXPECT_EQ(resolver->formats, (QStringList{kVideoFormat, QStringLiteral("bestaudio[protocol^=m3u8]")}));

    // THEN two windows become rows of the live transcript, found by the search, and
    // the keyword in both (five seconds apart) raises one stored alert
    ASSERT_TRUE(QTest::qWaitFor([&] { return db->fetchTranscriptSegments(session.id)->size() >= 2; }, test::waitCeiling()))
        << "the windows were not stored";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, test::waitCeiling())) << "no alert";
    // A second alert would come from the windows scanned after the first: wait for one more.
    const std::size_t storedAtAlert = db->fetchTranscriptSegments(session.id)->size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return db->fetchTranscriptSegments(session.id)->size() > storedAtAlert; },
                                test::waitCeiling()))
        << "no window after the alert's";
    const auto found = db->searchTranscriptSegments(QStringLiteral("budget"));
    ASSERT_TRUE(found.ok());
    ASSERT_GE(found->size(), 2u);
    EXPECT_EQ(found->front().videoId, session.id);
    EXPECT_EQ(db->fetchLiveAlerts(session.id)->size(), 1u);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(tab.alerts().size(), 1u);
    EXPECT_EQ(factory->recognizer->windowSizes.front(), 80000u);
    EXPECT_TRUE(tab.player()->hasFrame());

    tab.stop();
}

} // namespace
} // namespace quillora
