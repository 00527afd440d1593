/*
 * Drives the live monitor service without a window and compares three places after each step: the
 * tabs in memory, the players they own and the rows in the store. Every test makes its service
 * from the fixture, adds streams through it and then pins, stops, groups or releases them. Where a
 * time matters, the test moves the fixture's clock by hand, so the stored value can be compared
 * exactly. Ids are copied out of the tabs before a step that ends them, because the rows are
 * looked up by id afterwards.
 */
#include "livemonitorfixture.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QFileInfo>

namespace quillora {
namespace {

using test::LiveMonitorTest;

// Muted flags of the service's tabs, in order, as the tab and its player both say.
std::vector<bool> mutedFlags(const LiveMonitorService &service)
{
    std::vector<bool> flags;
    for (LiveTab *tab : service.activeSessions()) {
        // The flag lives in the tab and again in its player. Comparing them here makes each case
        // that asks for the flags also catch a player that fell out of step.
        EXPECT_EQ(tab->isMuted(), tab->player()->isMuted()) << qPrintable(tab->sessionId());
        flags.push_back(tab->isMuted());
    }
    return flags;
}

// Each row gets a fresh service with three streams. The flags are compared as a whole list, so a
// stream too many or too few fails as well as a wrong flag: pinning index 1 of three must give
// exactly true, false, true.
TEST_F(LiveMonitorTest, OneStreamIsHeardAtMostAndNewStreamsAreSilent)
{
    const struct {
        const char *name;
        // A std::function, because some rows capture the fixture to add streams and others capture
        // nothing, and both must fit one array.
        std::function<void(LiveMonitorService &)> steps; // on three running streams
        std::vector<bool> muted;
        // An index, since the ids do not exist until the loop makes the service. It counts in the
        // list as the steps leave it.
        std::optional<int> pinned; // index of the pinned stream
        // Read only when the index is empty, for a pin that matches no running stream.
        std::optional<QString> pinnedId = std::nullopt;
    } cases[] = {
        {"a_pinned_stream_alone_is_heard", [](LiveMonitorService &s) { s.pinAudio(s.activeSessions()[1]->sessionId()); },
         {true, false, true}, 1},
        {"a_new_stream_is_muted_and_the_pin_stays",
         [this](LiveMonitorService &s) {
             s.pinAudio(s.activeSessions()[0]->sessionId());
             addStream(s);
         },
         {false, true, true, true}, 0},
        {"pinning_none_mutes_every_stream",
         [](LiveMonitorService &s) {
             s.pinAudio(s.activeSessions()[2]->sessionId());
             // A stream is pinned first, so this has to silence one that was heard, not just leave
             // silent ones alone.
             s.pinAudio(std::nullopt);
         },
         {true, true, true}, std::nullopt},
        {"an_unknown_id_mutes_every_stream_and_stays_pinned",
         [](LiveMonitorService &s) {
             s.pinAudio(s.activeSessions()[2]->sessionId());
             // The service keeps the id without matching it to a stream: nothing equals it, so all
             // three are muted, yet it is still reported as the pin.
             s.pinAudio(QStringLiteral("NO-SUCH-STREAM"));
         },
         {true, true, true}, std::nullopt, QStringLiteral("NO-SUCH-STREAM")},
        {"stopping_the_pinned_stream_clears_the_pin",
         [](LiveMonitorService &s) {
             s.pinAudio(s.activeSessions()[1]->sessionId());
             // The sound does not move on to a neighbour: the two streams left stay muted.
             s.stopStream(s.activeSessions()[1]->sessionId());
         },
         {true, true}, std::nullopt},
        {"stopping_another_stream_leaves_the_pin",
         [](LiveMonitorService &s) {
             s.pinAudio(s.activeSessions()[1]->sessionId());
             // The stopped stream stands behind the pinned one, so the pin is still at index 1 of
             // the shorter list.
             s.stopStream(s.activeSessions()[2]->sessionId());
         },
         {true, false}, 1},
        {"the_service_adds_a_sixth_stream",
         [this](LiveMonitorService &s) {
             // Three more on top of three make six. The limit of five belongs to the page; the
             // service itself does not refuse.
             for (int i = 0; i < 3; ++i)
                 addStream(s);
         },
         {true, true, true, true, true, true}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto service = makeService();
        for (int i = 0; i < 3; ++i)
            addStream(*service);
        c.steps(*service);
        EXPECT_EQ(mutedFlags(*service), c.muted);
        // Looked up after the steps have run, so the index is turned into the id of a stream that
        // is still there.
        const std::optional<QString> expectedPin =
            c.pinned ? std::optional(service->activeSessions()[size_t(*c.pinned)]->sessionId()) : c.pinnedId;
        EXPECT_EQ(service->pinnedAudioTabId(), expectedPin);
    }
}

TEST_F(LiveMonitorTest, AnAddedStreamIsStoredActiveWithTheAddressAsTyped)
{
    auto service = makeService();
    // The folder is expected before any stream is added or frame captured.
    EXPECT_TRUE(QFileInfo(service->capturesDirectory()).isDir());
    EXPECT_EQ(service->capturesDirectory(), home.applicationFolder() + QStringLiteral("/live-captures"));
    // The space and the query must come back exactly as typed; an address that had been normalised
    // would hold %20 instead of the space.
    LiveTab *tab = service->addStream(QStringLiteral("https://cdn.example/Live Now.m3u8?a=1&b=2"),
                                      QStringLiteral("Evening news"), {QStringLiteral("budget")});
    const std::optional<LiveSession> row = sessionRow(tab->sessionId());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sourceURL, QStringLiteral("https://cdn.example/Live Now.m3u8?a=1&b=2"));
    EXPECT_EQ(row->title, QStringLiteral("Evening news"));
    EXPECT_EQ(row->state, LiveSessionState::Active);
    // The row holds whole seconds, so the clock is cast the same way before comparing.
    EXPECT_EQ(row->startedAt, std::int64_t(clockSeconds));
    EXPECT_EQ(row->alertKeywords, QStringList{QStringLiteral("budget")});
    EXPECT_EQ(row->coverageId, std::nullopt);
    // 36 characters is the length of a UUID with its hyphens but no braces: 32 digits and 4
    // hyphens.
    EXPECT_EQ(tab->sessionId().size(), 36);
    EXPECT_EQ(tab->sessionId(), tab->sessionId().toUpper());
}

TEST_F(LiveMonitorTest, WritesTheStoreRefusesLeaveTheStreamAndTheCoverageInPlace)
{
    auto service = makeService();
    // Temporary triggers belong to the connection, not to the database file, and they fire before
    // inserts only. Every new session or coverage row is therefore refused while reads still work,
    // which the checks below rely on.
    ASSERT_TRUE(db->dbQueue()
                    .write([](Connection &c) {
                        return c.executeScript(
                            "CREATE TEMP TRIGGER refuse_sessions BEFORE INSERT ON live_sessions "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                            "CREATE TEMP TRIGGER refuse_coverages BEFORE INSERT ON coverage_sessions "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
                    })
                    .ok());
    LiveTab *tab = addStream(*service);
    ASSERT_EQ(service->activeSessions().size(), 1u);
    EXPECT_FALSE(sessionRow(tab->sessionId())) << "the refused row was stored";

    const CoverageSession coverage = service->startCoverage(QStringLiteral("Unstored"));
    // The coverage is opened in memory and given to the running stream although its row was
    // refused; only the table stays empty.
    EXPECT_EQ(service->currentCoverageId(), coverage.id);
    EXPECT_EQ(tab->session().coverageId, coverage.id);
    EXPECT_TRUE(db->fetchAllCoverageSessions()->empty());

    // An id that names no stream stops nothing.
    service->stopStream(QStringLiteral("NO-SUCH-STREAM"));
    EXPECT_EQ(service->activeSessions().size(), 1u);
    EXPECT_EQ(tab->loadState(), LiveTabLoadState::playing());
}

TEST_F(LiveMonitorTest, ACoverageTakesInTheRunningStreamsAndThoseAddedWhileItIsOpen)
{
    auto service = makeService();
    LiveTab *first = addStream(*service);
    LiveTab *elsewhere = addStream(*service);
    // This stream already carries a coverage, which startCoverage must leave alone.
    elsewhere->setCoverageId(QStringLiteral("ANOTHER-COVERAGE"));

    const CoverageSession coverage = service->startCoverage(QStringLiteral("Election night"));
    ASSERT_TRUE(service->currentCoverage());
    EXPECT_EQ(service->currentCoverageId(), coverage.id);
    EXPECT_EQ(service->currentCoverageName(), QStringLiteral("Election night"));
    EXPECT_EQ(coverage.endedAt, std::nullopt);
    EXPECT_EQ(first->session().coverageId, coverage.id);
    // Joining also updates the row that was stored before the coverage existed.
    EXPECT_EQ(sessionRow(first->sessionId())->coverageId, coverage.id);
    EXPECT_EQ(elsewhere->session().coverageId, QStringLiteral("ANOTHER-COVERAGE")) << "a stream left its coverage";

    // A stream added now carries the coverage from its first write.
    LiveTab *later = addStream(*service);
    EXPECT_EQ(sessionRow(later->sessionId())->coverageId, coverage.id);
    const auto members = db->fetchCoverageLiveSessions(coverage.id);
    ASSERT_TRUE(members.ok());
    // Three streams run, but only the first and the later one belong to this coverage.
    EXPECT_EQ(members->size(), 2u);
    const auto stored = db->fetchAllCoverageSessions();
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front().name, QStringLiteral("Election night"));
}

TEST_F(LiveMonitorTest, EndingACoverageStopsOnlyItsStreamsAndKeepsASurvivingPin)
{
    const struct {
        const char *name;
        bool pinMember;
    } cases[] = {{"pin_on_a_surviving_stream", false}, {"pin_on_a_member", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto service = makeService();
        LiveTab *member = addStream(*service);
        LiveTab *survivor = addStream(*service);
        // Must come before startCoverage. Without a coverage of its own the survivor would join
        // the new one and be stopped with it.
        survivor->setCoverageId(QStringLiteral("ANOTHER-COVERAGE"));
        const CoverageSession coverage = service->startCoverage(QStringLiteral("Summit"));
        const QString memberId = member->sessionId(), survivorId = survivor->sessionId();
        service->pinAudio(c.pinMember ? memberId : survivorId);

        // An hour passes so that the end time differs from the start time; a row that repeated its
        // start would fail.
        clockSeconds += 3600;
        service->endCoverage();

        ASSERT_EQ(service->activeSessions().size(), 1u);
        EXPECT_EQ(service->activeSessions().front()->sessionId(), survivorId);
        EXPECT_EQ(service->activeSessions().front()->loadState(), LiveTabLoadState::playing());
        EXPECT_EQ(service->pinnedAudioTabId(), c.pinMember ? std::nullopt : std::optional(survivorId));
        EXPECT_FALSE(service->currentCoverage());
        const std::optional<LiveSession> ended = sessionRow(memberId);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->state, LiveSessionState::Ended);
        EXPECT_EQ(ended->endedAt, std::int64_t(clockSeconds));
        EXPECT_EQ(sessionRow(survivorId)->state, LiveSessionState::Active);
        const auto coverages = db->fetchAllCoverageSessions();
        ASSERT_TRUE(coverages.ok());
        // Both rounds write to the fixture's store, so the row is found by id and not by its
        // position.
        const auto stored = std::find_if(coverages->begin(), coverages->end(),
                                         [&](const CoverageSession &row) { return row.id == coverage.id; });
        ASSERT_NE(stored, coverages->end());
        EXPECT_EQ(stored->endedAt, std::int64_t(clockSeconds));
        EXPECT_EQ(stored->name, QStringLiteral("Summit"));
        service->endCoverage(); // none open: nothing happens
    }
}

TEST_F(LiveMonitorTest, ReleasingTheServiceEndsItsStreamsAndTheirFfmpegChildren)
{
    // Comes before the streams are added, so that each tab has a child process to watch.
    givenFakeFfmpeg();
    auto service = makeService();
    const QString firstId = addStream(*service)->sessionId();
    const QString secondId = addStream(*service)->sessionId();
    std::vector<qint64> children;
    for (LiveTab *tab : service->activeSessions()) {
        ASSERT_NE(tab->audioExtractor(), nullptr);
        // The process ids are copied because the extractors go with the service. Requiring them to
        // be above 0 proves that children ran; otherwise their absence at the end would show
        // nothing.
        children.push_back(tab->audioExtractor()->processId());
        ASSERT_GT(children.back(), 0);
    }
    service->startCoverage(QStringLiteral("Open coverage"));

    clockSeconds += 90;
    // The rows are read straight after this with no wait, so the streams must be marked ended
    // before the release returns. The child processes may take longer to disappear and are polled
    // for.
    service.reset();

    for (const QString &id : {firstId, secondId}) {
        const std::optional<LiveSession> row = sessionRow(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->state, LiveSessionState::Ended);
        EXPECT_EQ(row->endedAt, std::int64_t(clockSeconds));
    }
    for (qint64 child : children)
        EXPECT_TRUE(QTest::qWaitFor([&] { return !test::processExists(child); }, test::waitCeiling())) << "ffmpeg outlived the page";
    // Closing the page ends no coverage.
    EXPECT_EQ(db->fetchAllCoverageSessions()->front().endedAt, std::nullopt);
}

} // namespace
} // namespace quillora
