/*
 * Opens the coverage history page in a real window and checks what it shows and does for coverages
 * stored in a database. A test first adds its rows, then calls show(), which builds the model,
 * hands it to the page and waits for the window. Items can be looked up by object name only after
 * that, since the lookups go through the window pointer that show() sets. Effects of clicks and
 * key presses are awaited up to a ceiling, because they arrive through the event loop.
 */
#include "live/coveragehistorymodel.h"

#include "coveragehistoryfixture.h"
#include "coverageviewhelpers.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The history page in a window of its own, over a real database file.
class CoverageHistoryViewTest : public test::CoverageHistoryTest {
protected:
    QQuickWindow &show()
    {
        model = makeModel();
        object = test::createFromText(*engine, "import Quillora.Live\nCoverageHistoryView {}",
                                      {{"model", QVariant::fromValue(model.get())}});
        window = qobject_cast<QQuickWindow *>(object.get());
        EXPECT_TRUE(window && test::showAndWait(*window));
        return *window;
    }

    QString textOf(const char *name) { return test::itemIn(*window, name)->property("text").toString(); }
    // isVisible() gives the effective state: an item counts as hidden when a parent is hidden,
    // whatever its own flag says.
    bool shown(const char *name) { return test::itemIn(*window, name)->isVisible(); }

    // Two streams and 11 quotes, 8 of them listed.
    CoverageSession givenBusyNight(std::optional<std::int64_t> endedAt)
    {
        // Passing no end time leaves the coverage running; the two streams get no end time in
        // either case.
        const CoverageSession coverage = addCoverage(QStringLiteral("Election night"), T0, endedAt);
        const LiveSession cbs = addSession(coverage, QStringLiteral("CBS Live"), T0,
                                           std::nullopt, QStringLiteral("https://www.youtube.com/watch?v=cbs-election-night-live-2025"));
        const LiveSession bloomberg = addSession(coverage, QStringLiteral("Bloomberg: Markets"), T0 + 20,
                                                 std::nullopt, QStringLiteral("https://bloomberg.example/live/master.m3u8"));
        // Even numbers go to the first stream and odd ones to the second, so six and five quotes,
        // a minute apart from T0 to T0 + 600.
        for (int i = 0; i < 11; ++i)
            addQuote(i % 2 ? bloomberg : cbs,
                     i == 0 ? QStringLiteral("First results are in, and the count in the eastern counties is running "
                                             "well ahead of what the campaigns expected at this hour of the night, "
                                             "with turnout above the last three elections.")
                            : QStringLiteral("Quote number %1 of the night.").arg(i + 1),
                     T0 + 60 * i);
        addCapture(cbs, capturesFolder + QStringLiteral("/A.png"), 30);
        addBrief(coverage, QStringLiteral("# Brief"), T0 + 900);
        return coverage;
    }

    // Members are destroyed from the last to the first: the page goes before the model it reads,
    // and the engine that made the page goes last.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<CoverageHistoryModel> model;
    std::unique_ptr<QObject> object;
    QQuickWindow *window = nullptr;
};

TEST_F(CoverageHistoryViewTest, ARunningCoverageShowsItsStreamsAndEightOfElevenQuotes)
{
    givenBusyNight(std::nullopt);
    // This one began a day earlier and lasted 6400 seconds; the title checked below shows that the
    // page opens on the running coverage instead.
    addCoverage(QStringLiteral("Summit press conference"), T0 - 86400, T0 - 80000, T0 - 86400);

    QQuickWindow &page = show();

    EXPECT_GE(page.width(), 880);
    EXPECT_GE(page.height(), 560);
    EXPECT_TRUE(shown("coverageDetail"));
    EXPECT_FALSE(shown("placeholder"));
    EXPECT_EQ(textOf("coverageTitle"), QStringLiteral("Election night"));
    EXPECT_EQ(textOf("statusText"), QStringLiteral("Active"));
    EXPECT_EQ(textOf("streamsHeading"), QStringLiteral("Streams (2)"));
    EXPECT_EQ(textOf("quotesHeading"), QStringLiteral("Quotes (11)"));
    EXPECT_EQ(test::itemIn(page, "quoteRows")->property("count").toInt(), 8);
    EXPECT_EQ(textOf("moreQuotes"), QStringLiteral("+ 3 more in the exported bundle"));
    EXPECT_TRUE(shown("openBriefButton"));
    EXPECT_EQ(textOf("briefButton"), QStringLiteral("Regenerate Brief"));
    test::saveScreenshot(page, QStringLiteral("coverage-history-running"));
}

TEST_F(CoverageHistoryViewTest, AnEndedCoverageShowsBothDates)
{
    const CoverageSession coverage = addCoverage(QStringLiteral("Summit press conference"), T0, T0 + 5400);
    addSession(coverage, QStringLiteral("Reuters"), T0, T0 + 5400);

    QQuickWindow &page = show();

    EXPECT_EQ(textOf("statusText"), QStringLiteral("Ended"));
    // 5400 seconds are 90 minutes, so 7:00 becomes 8:30. A narrow no-break space stands before PM,
    // and an ordinary space there would not compare equal.
    EXPECT_EQ(textOf("dateRange"), QStringLiteral("Jan 5, 2025, 7:00\u202fPM \u2192 Jan 5, 2025, 8:30\u202fPM"));
    // No brief was added, so there is nothing to open and the other button offers a first one.
    EXPECT_FALSE(shown("openBriefButton"));
    EXPECT_EQ(textOf("briefButton"), QStringLiteral("Generate Brief"));
    EXPECT_FALSE(shown("quotesHeading"));
    test::saveScreenshot(page, QStringLiteral("coverage-history-ended"));
}

TEST_F(CoverageHistoryViewTest, WithoutCoveragesThePlaceholderShows)
{
    QQuickWindow &page = show();

    EXPECT_TRUE(shown("placeholder"));
    EXPECT_FALSE(shown("coverageDetail"));
    test::saveScreenshot(page, QStringLiteral("coverage-history-placeholder"));
}

TEST_F(CoverageHistoryViewTest, DeleteAsksFirstThenLeavesThePlaceholder)
{
    givenBusyNight(T0 + 3600);
    QQuickWindow &page = show();

    test::clickItem(page, test::itemIn(page, "deleteButton"));

    // Waits for both the model's flag and the visible button, since the click further down needs
    // the button on screen. The assertion ends the test here if they do not come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->confirmingDelete() && shown("alertAcceptButton"); }, test::waitCeiling()));
    EXPECT_EQ(textOf("alertHeading"),
              QStringLiteral("Delete this coverage and all its sessions, quotes, captures, and briefs?"));
    EXPECT_EQ(test::itemIn(page, "alertAcceptButton")->property("text").toString(), QStringLiteral("Delete"));
    QTest::qWait(300); // the dialog's opening transition
    test::saveScreenshot(page, QStringLiteral("coverage-history-delete-confirmation"));

    test::clickItem(page, test::itemIn(page, "alertAcceptButton"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("placeholder"); }, test::waitCeiling()));
    EXPECT_TRUE(model->coverages().empty());
    EXPECT_FALSE(model->confirmingDelete());
}

TEST_F(CoverageHistoryViewTest, OpenBriefShowsTheNewestBriefOverThePage)
{
    givenBusyNight(std::nullopt);
    QQuickWindow &page = show();

    test::clickItem(page, test::itemIn(page, "openBriefButton"));

    QQuickWindow *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The brief opens as a top-level window of its own, so a lookup inside the page would
            // not find it. `window` is the loop's own variable here, not the fixture's.
            for (QWindow *window : QGuiApplication::topLevelWindows())
                if (window->objectName() == QStringLiteral("coverageBriefView") && window->isVisible())
                    sheet = qobject_cast<QQuickWindow *>(window);
            return sheet != nullptr;
        },
        test::waitCeiling()));
    EXPECT_EQ(sheet->transientParent(), &page);
    EXPECT_EQ(test::itemIn(*sheet, "coverageName")->property("text").toString(), QStringLiteral("Election night"));
    EXPECT_EQ(test::itemIn(*sheet, "briefBody")->property("text").toString(), QStringLiteral("# Brief"));
    sheet->close();
    // The wait allows for the model dropping its panel some time after the window has closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->briefPanel() == nullptr; }, test::waitCeiling()));
}

TEST_F(CoverageHistoryViewTest, ReturnClosesThePage)
{
    QQuickWindow &page = show();
    // `dismissed` is no signal of the C++ class QQuickWindow, so it is named by string and looked
    // up at run time. The spy has to exist before the key press to count it.
    QSignalSpy dismissed(&page, SIGNAL(dismissed()));

    QTest::keyClick(&page, Qt::Key_Return);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.isVisible(); }, test::waitCeiling()));
    EXPECT_EQ(dismissed.size(), 1);
}

} // namespace
} // namespace quillora
