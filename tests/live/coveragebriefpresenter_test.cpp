/*
 * Drives the presenter behind the live page's brief button through whole runs: button title,
 * sheet, alert, and what remains in the database. The fixture connects a presenter to a live
 * monitor and gives it a factory for brief services that share the fixture's providers and store.
 * Tests that need just the outcome run a click to its end, while those that interfere start it
 * without waiting and use the server's request count to know that the run is under way. The
 * monitor is created before the presenter in each test and goes after it.
 */
#include "live/coveragebriefpresenter.h"

#include "live/coveragebriefservice.h"
#include "briefproviders.h"
#include "coveragepagefakes.h"
#include "livemonitorfixture.h"
#include "support/waitceiling.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::BriefProviders;

// The live page's "Generate Brief" over a live monitor whose tabs run on fakes, and
// real providers sent to a local server.
class CoverageBriefPresenterTest : public test::LiveMonitorTest {
protected:
    std::unique_ptr<CoverageBriefPresenter> makePresenter(LiveMonitorService &monitor)
    {
        auto presenter = std::make_unique<CoverageBriefPresenter>(CoverageBriefPresenterCollaborators{
            [this] {
                // The clock is read through the fixture on each call, so a service made earlier
                // also sees a later change of clockSeconds.
                return new CoverageBriefService(*providers.ai, *db, [this] { return std::int64_t(clockSeconds); });
            },
            std::make_shared<test::FakeSaveDialog>(),
            std::make_shared<test::RecordingFeedback>(),
        });
        presenter->setMonitor(&monitor);
        return presenter;
    }

    // A coverage with one stream that has said something.
    CoverageSession givenCoverageWithAStream(LiveMonitorService &monitor)
    {
        // The coverage is started before the stream is added, so that it is the current one when
        // the tab and its words arrive.
        const CoverageSession coverage = monitor.startCoverage(QStringLiteral("Election night"));
        LiveTab *tab = addStream(monitor);
        givenWindowAt(*tab, 5, QStringLiteral("Polls close in the east."));
        return coverage;
    }

    // Runs one click of "Generate Brief" to its end.
    void generate(CoverageBriefPresenter &presenter)
    {
        bool done = false;
        // The lambda captures nothing and takes its references as parameters, because a
        // coroutine's frame keeps its parameters but not the closure, which is gone after this
        // statement. A capture would dangle once the task suspends.
        [](CoverageBriefPresenter &p, bool &finished) -> QCoro::Task<> {
            QCoro::Task<> generating = p.generateForCurrentCoverage();
            co_await std::move(generating);
            finished = true;
        }(presenter, done);
        // The coroutine writes to a local variable, so this function has to stay until the run has
        // finished. The assertion ends this helper only, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, test::waitCeiling()));
    }

    std::vector<CoverageBrief> storedBriefs(const QString &coverageId)
    {
        auto briefs = db->fetchCoverageBriefs(coverageId);
        // A failed read looks like an empty list, so a test that expects a brief fails on the size
        // and does not touch an error as a value.
        return briefs.ok() ? *briefs : std::vector<CoverageBrief>{};
    }

    // As a member of the derived fixture this is built after the base fixture and destroyed before
    // it.
    BriefProviders providers;
};

TEST_F(CoverageBriefPresenterTest, ABriefOpensItsSheetWithTheCoveragesName)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Tonight", 200));
    const std::unique_ptr<LiveMonitorService> monitor = makeService();
    const CoverageSession coverage = givenCoverageWithAStream(*monitor);
    const std::unique_ptr<CoverageBriefPresenter> presenter = makePresenter(*monitor);
    EXPECT_EQ(presenter->buttonTitle(), QStringLiteral("Generate Brief"));
    QStringList titles;
    // The title is read inside the signal, which catches the short-lived "Generating" state. Two
    // entries mean one change at the start and one at the end; the title before the click is
    // checked separately, as no signal announces it.
    QObject::connect(presenter.get(), &CoverageBriefPresenter::isGeneratingChanged, presenter.get(),
                     [&] { titles << presenter->buttonTitle(); });

    generate(*presenter);

    EXPECT_EQ(titles, (QStringList{QStringLiteral("Generating\u2026"), QStringLiteral("Generate Brief")}));
    ASSERT_TRUE(presenter->briefPanel());
    EXPECT_EQ(presenter->briefPanel()->bodyMarkdown(), QStringLiteral("# Tonight"));
    EXPECT_EQ(presenter->briefPanel()->coverageName(), QStringLiteral("Election night"));
    EXPECT_FALSE(presenter->hasBriefError());
    // The run both opens the sheet and stores one row, so closing the sheet below loses nothing.
    EXPECT_EQ(storedBriefs(coverage.id).size(), 1u);
    presenter->closeBrief();
    EXPECT_FALSE(presenter->briefPanel());
}

TEST_F(CoverageBriefPresenterTest, NoBriefShowsTheServicesSentenceUntilTheAlertIsClosed)
{
    providers.givenKeys({apikeyaccount::anthropic, apikeyaccount::openai});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::rateLimited());
    providers.server.setReply(BriefProviders::openaiPath, BriefProviders::serverError());
    // The local model needs no key in these tests, so it has to fail too, or it would write the
    // brief after both cloud providers gave up.
    providers.local->failAnswersWith = "The local model is not downloaded";
    struct Case {
        const char *name;
        bool withStream;
        QString alert;
    };
    const Case cases[] = {
        {"no stream yet", false,
         QStringLiteral("No activity found for this coverage yet \u2014 let streams run longer and retry.")},
        {"every provider fails", true,
         QStringLiteral("Brief generation failed: Anthropic: Too many requests (rate_limit_error); OpenAI: The server had an error"
                        "; Local AI: The local model is not downloaded")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new monitor and presenter for each case keep the coverage and the alert of one case
        // out of the next.
        const std::unique_ptr<LiveMonitorService> monitor = makeService();
        if (c.withStream)
            givenCoverageWithAStream(*monitor);
        else
            monitor->startCoverage(QStringLiteral("Empty"));
        const std::unique_ptr<CoverageBriefPresenter> presenter = makePresenter(*monitor);

        generate(*presenter);

        EXPECT_FALSE(presenter->briefPanel());
        EXPECT_TRUE(presenter->hasBriefError());
        EXPECT_EQ(presenter->briefErrorText(), c.alert);
        // Closing the alert clears the error alone; the run itself had already ended, which the
        // button title confirms.
        presenter->clearBriefError();
        EXPECT_FALSE(presenter->hasBriefError());
        EXPECT_FALSE(presenter->isGenerating());
        EXPECT_EQ(presenter->buttonTitle(), QStringLiteral("Generate Brief"));
    }
}

TEST_F(CoverageBriefPresenterTest, ACoverageEndedDuringTheRunNamesTheSheetCoverage)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Late", 300));
    const std::unique_ptr<LiveMonitorService> monitor = makeService();
    givenCoverageWithAStream(*monitor);
    const std::unique_ptr<CoverageBriefPresenter> presenter = makePresenter(*monitor);

    // Started without waiting for the end, so the test can end the coverage while the run is going
    // on.
    presenter->generateBrief();
    // One request at the server means the timeline was gathered and the run is now waiting for the
    // reply, held back by 300 ms. Ending the coverage sooner would test a different moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return providers.server.requestCount() == 1; }, test::waitCeiling()));
    monitor->endCoverage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->briefPanel() != nullptr; }, test::waitCeiling()));

    // The name is taken when the brief arrives. By then no coverage is current, so the sheet gets
    // the general word and not "Election night".
    EXPECT_EQ(presenter->briefPanel()->coverageName(), QStringLiteral("Coverage"));
}

TEST_F(CoverageBriefPresenterTest, WithoutACurrentCoverageNothingIsAsked)
{
    providers.givenKeys({apikeyaccount::anthropic});
    const std::unique_ptr<LiveMonitorService> monitor = makeService();
    // There is a stream but no coverage, which shows that the missing coverage alone stops the
    // run, without an alert.
    addStream(*monitor);
    const std::unique_ptr<CoverageBriefPresenter> presenter = makePresenter(*monitor);

    generate(*presenter);

    EXPECT_EQ(providers.server.requestCount(), 0);
    EXPECT_FALSE(presenter->hasBriefError());
    EXPECT_FALSE(presenter->briefPanel());
}

TEST_F(CoverageBriefPresenterTest, ClosingThePageDuringARunStoresTheBriefAndShowsNothing)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Stored anyway", 300));
    std::unique_ptr<LiveMonitorService> monitor = makeService();
    const CoverageSession coverage = givenCoverageWithAStream(*monitor);
    std::unique_ptr<CoverageBriefPresenter> presenter = makePresenter(*monitor);

    presenter->generateBrief();
    ASSERT_TRUE(QTest::qWaitFor([&] { return providers.server.requestCount() == 1; }, test::waitCeiling()));
    // The presenter goes before the monitor it was given. The run carries on in its service, which
    // works with the fixture's providers and database, and these outlive both.
    presenter.reset();
    monitor.reset();

    // With no presenter left to ask, the stored row is the only sign that the run has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedBriefs(coverage.id).size() == 1; }, test::waitCeiling()));
    EXPECT_EQ(storedBriefs(coverage.id)[0].bodyMarkdown, QStringLiteral("# Stored anyway"));
    QTest::qWait(50); // the released service goes from the event loop
}

} // namespace
} // namespace quillora
