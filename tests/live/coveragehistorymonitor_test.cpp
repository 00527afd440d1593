#include "live/coveragehistorymodel.h"

#include "live/coveragebriefservice.h"
#include "briefproviders.h"
#include "coveragepagefakes.h"
#include "livemonitorfixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The history page over a live monitor whose tabs run on fakes.
class CoverageHistoryMonitorTest : public test::LiveMonitorTest {
protected:
    std::unique_ptr<CoverageHistoryModel> makeHistory(LiveMonitorService &monitor)
    {
        auto model = std::make_unique<CoverageHistoryModel>(CoverageHistoryCollaborators{
            db.get(),
            [this] { return new CoverageBriefService(*providers.ai, *db, [] { return std::int64_t(0); }); },
            {db.get(), home.applicationFolder() + QStringLiteral("/live-captures"), [] { return std::int64_t(0); }},
            [](const FileDialogSetup &) { return std::optional<QString>(); },
            std::make_shared<test::RecordingFeedback>(),
            std::make_shared<test::FakeSaveDialog>(),
        });
        model->setMonitor(&monitor);
        return model;
    }

    std::int64_t rows(std::string_view sql, const QString &id)
    {
        auto found = db->dbQueue().read([&](Connection &c) { return c.fetchInt(sql, {id}); });
        EXPECT_TRUE(found.ok());
        return found.ok() ? found->value_or(-1) : -1;
    }

    test::BriefProviders providers;
};

TEST_F(CoverageHistoryMonitorTest, DeletingTheCoverageBeingRecordedEndsItFirstSoNothingComesBack)
{
    std::unique_ptr<LiveMonitorService> service = makeService();
    LiveTab *tab = addStream(*service);
    const QString sessionId = tab->session().id;
    const CoverageSession coverage = service->startCoverage(QStringLiteral("Night"));
    givenWindowAt(*tab, 5, QStringLiteral("Polls close in the east."));
    ASSERT_EQ(rows("SELECT COUNT(*) FROM live_transcript_segments WHERE videoId = ?", sessionId), 1);
    const std::unique_ptr<CoverageHistoryModel> history = makeHistory(*service);
    ASSERT_EQ(history->selection(), coverage.id);

    history->requestDelete();
    history->confirmDelete();

    EXPECT_FALSE(service->hasCurrentCoverage());
    EXPECT_TRUE(service->activeSessions().empty());
    // The stopped tab goes, a second "End Coverage" finds none, and the page closes.
    QTest::qWait(50);
    service->endCoverage();
    service.reset();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM live_sessions WHERE id = ?", sessionId), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM coverage_sessions WHERE id = ?", coverage.id), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM live_transcript_segments WHERE videoId = ?", sessionId), 0);
    EXPECT_FALSE(history->showsDetail());
}

TEST_F(CoverageHistoryMonitorTest, DeletingAnotherCoverageLeavesTheCurrentOneRecording)
{
    std::unique_ptr<LiveMonitorService> service = makeService();
    LiveTab *tab = addStream(*service);
    const CoverageSession current = service->startCoverage(QStringLiteral("Tonight"));
    CoverageSession past{QStringLiteral("PAST"), QStringLiteral("Last week"), 1, 2, 1};
    ASSERT_TRUE(db->saveCoverageSession(past).ok());
    const std::unique_ptr<CoverageHistoryModel> history = makeHistory(*service);
    history->setSelection(past.id);

    history->requestDelete();
    history->confirmDelete();

    EXPECT_EQ(service->currentCoverageId(), current.id);
    ASSERT_EQ(service->activeSessions().size(), 1u);
    EXPECT_EQ(service->activeSessions().front(), tab);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM coverage_sessions WHERE id = ?", past.id), 0);
}

} // namespace
} // namespace quillora
