/*
 * The live monitoring page runs here in a real Qt Quick window, and the tests check what a user
 * sees of a coverage brief: the failure alert, the header's button during a run, and the separate
 * brief and history windows. The brief tests start a coverage, give one stream a line of
 * transcript, then begin a run through the presenter or the button. Answers come from scripted
 * providers and arrive through the event loop, so the tests poll up to a ceiling before they
 * check.
 */
#include "live/coveragebriefpresenter.h"

#include "live/coveragebriefservice.h"
#include "briefproviders.h"
#include "coveragepagefakes.h"
#include "coverageviewhelpers.h"
#include "livemonitorfixture.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::BriefProviders;

// The live page in a window, its brief presenter given by the test.
const QByteArray kPage = R"(
import QtQuick
import QtQuick.Controls
import Quillora.Live
ApplicationWindow {
    id: window
    required property LiveMonitorService monitor
    required property CoverageBriefPresenter presenter
    width: 1400
    height: 600
    LiveMonitorView {
        anchors.fill: parent
        monitor: window.monitor
        briefPresenter: window.presenter
    }
}
)";

// Order matters both ways. SetUp makes the monitor, then the presenter, then the page bound to
// both; the members are declared so that destruction runs in reverse, with the page gone before
// its engine and the engine before the presenter.
class CoverageBriefSheetsTest : public test::LiveMonitorTest {
protected:
    void SetUp() override
    {
        LiveMonitorTest::SetUp();
        monitor = makeService();
        presenter = std::make_unique<CoverageBriefPresenter>(CoverageBriefPresenterCollaborators{
            [this] {
                // The lambda captures the fixture and reads the providers, database and clock when
                // the presenter asks for a service, so a test can still set keys and replies after
                // SetUp.
                return new CoverageBriefService(*providers.ai, *db, [this] { return std::int64_t(clockSeconds); });
            },
            std::make_shared<test::FakeSaveDialog>(),
            std::make_shared<test::RecordingFeedback>(),
        });
        presenter->setMonitor(monitor.get());
        object = test::createFromText(*engine, kPage,
                                      {{"monitor", QVariant::fromValue(monitor.get())},
                                       {"presenter", QVariant::fromValue(presenter.get())}});
        page = qobject_cast<QQuickWindow *>(object.get());
        // page is null if the text did not load or its root is not a window. GoogleTest skips the
        // test body after a fatal failure in SetUp, so the tests can use page unchecked.
        ASSERT_TRUE(page && test::showAndWait(*page));
    }

    // The windows of the application that show a brief.
    static QQuickWindow *briefWindow()
    {
        // The sheet is a top-level window, not an item in the page, so it is found by object name.
        // Hidden windows do not count, so callers can wait for a non-null result.
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QStringLiteral("coverageBriefView") && window->isVisible())
                return qobject_cast<QQuickWindow *>(window);
        return nullptr;
    }

    BriefProviders providers;
    std::unique_ptr<LiveMonitorService> monitor;
    std::unique_ptr<CoverageBriefPresenter> presenter;
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<QObject> object;
    QQuickWindow *page = nullptr;
};

TEST_F(CoverageBriefSheetsTest, AFailureShowsTheAlertAndItsOkClearsIt)
{
    // No key is given in this test, and the local provider's failure text reaches the alert behind
    // two prefixes: the alert's heading and the name Local AI.
    providers.local->failAnswersWith = "The local model is not downloaded";
    monitor->startCoverage(QStringLiteral("Election night"));
    givenWindowAt(*addStream(*monitor), 5, QStringLiteral("Polls close in the east."));

    presenter->generateBrief();

    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->hasBriefError(); }, test::waitCeiling()));
    // Looked up once, after the error is set. The wait below tests for null first, so a missing
    // button fails the assertion instead of crashing.
    QQuickItem *ok = test::itemIn(*page, "alertAcceptButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok && ok->isVisible(); }, test::waitCeiling()));
    EXPECT_EQ(test::itemIn(*page, "alertHeading")->property("text").toString(), QStringLiteral("Brief generation failed"));
    EXPECT_EQ(test::itemIn(*page, "alertMessage")->property("text").toString(),
              QStringLiteral("Brief generation failed: Local AI: The local model is not downloaded"));
    EXPECT_EQ(ok->property("text").toString(), QStringLiteral("OK"));
    QTest::qWait(300); // the dialog's opening transition
    test::saveScreenshot(*page, QStringLiteral("live-brief-failed-alert"));

    test::clickItem(*page, ok);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !presenter->hasBriefError(); }, test::waitCeiling()));
    EXPECT_EQ(presenter->buttonTitle(), QStringLiteral("Generate Brief"));
}

TEST_F(CoverageBriefSheetsTest, TheHeadersButtonReadsGeneratingAndWaitsWhileARunGoes)
{
    providers.givenKeys({apikeyaccount::anthropic});
    // The answer must still be outstanding when the label is checked and the screenshot taken, or
    // the generating state would already be gone.
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Tonight", 1500));
    monitor->startCoverage(QStringLiteral("Election night"));
    givenWindowAt(*addStream(*monitor), 5, QStringLiteral("Polls close in the east."));
    QQuickItem *button = test::itemIn(*page, "generateBriefButton");
    ASSERT_TRUE(button && button->isVisible());
    ASSERT_TRUE(test::waitForNextFrame(*page)); // the header lays out its coverage buttons

    test::clickItem(*page, button);

    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->isGenerating(); }, test::waitCeiling()));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Generating\u2026"));
    EXPECT_FALSE(button->isEnabled());
    QTest::qWait(100);
    test::saveScreenshot(*page, QStringLiteral("live-header-generating"));
    // The visible sheet is the sign that the run is over; the button must be usable again while
    // the sheet is still open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return briefWindow() != nullptr; }, test::waitCeiling()));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Generate Brief"));
    EXPECT_TRUE(button->isEnabled());
    test::clickItem(*briefWindow(), test::itemIn(*briefWindow(), "doneButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presenter->briefPanel() == nullptr; }, test::waitCeiling()));
}

TEST_F(CoverageBriefSheetsTest, TheHeadersHistoryOpensTheHistoryPageAndDoneClosesIt)
{
    test::clickItem(*page, test::itemIn(*page, "historyButton"));

    // A QPointer turns null when its window is destroyed, so the last wait accepts a window that
    // was hidden as well as one that was deleted.
    QPointer<QQuickWindow> history;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWindow *window : QGuiApplication::topLevelWindows())
                if (window->objectName() == QStringLiteral("coverageHistoryView") && window->isVisible())
                    history = qobject_cast<QQuickWindow *>(window);
            return history != nullptr;
        },
        test::waitCeiling()));
    EXPECT_EQ(history->transientParent(), page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(history, test::waitCeiling()));

    test::clickItem(*history, test::itemIn(*history, "doneButton"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !history || !history->isVisible(); }, test::waitCeiling()));
}

// The run starts through the presenter, not the button, which leaves this test to the sheet
// itself: its parent window, its coverage name and how it closes.
TEST_F(CoverageBriefSheetsTest, ABriefOpensItsSheetOverThePageAndDoneClosesIt)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Tonight"));
    monitor->startCoverage(QStringLiteral("Election night"));
    givenWindowAt(*addStream(*monitor), 5, QStringLiteral("Polls close in the east."));

    presenter->generateBrief();

    ASSERT_TRUE(QTest::qWaitFor([&] { return briefWindow() != nullptr; }, test::waitCeiling()));
    QQuickWindow *sheet = briefWindow();
    EXPECT_EQ(sheet->transientParent(), page);
    EXPECT_EQ(test::itemIn(*sheet, "coverageName")->property("text").toString(), QStringLiteral("Election night"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, test::waitCeiling()));

    test::clickItem(*sheet, test::itemIn(*sheet, "doneButton"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return presenter->briefPanel() == nullptr; }, test::waitCeiling()));
}

} // namespace
} // namespace quillora
