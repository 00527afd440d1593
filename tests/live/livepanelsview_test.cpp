/*
 * Builds the quotes and captures sheets from QML text, drives them with mouse clicks, and checks
 * what they show against the service, the database, the clipboard and the files on disk. Each test
 * runs on a fixture that creates a service with one stream and a clock set in the past. Data is
 * usually prepared first, then open() loads a sheet bound to that service, and items are found by
 * object name. Clicks are sent to the window itself, and the event loop is given time before
 * results are read. The sheet refers to the service, so it is destroyed first.
 */
#include "live/livecapturespanel.h"
#include "live/livequotespanel.h"
#include "live/quotetext.h"
#include "livemonitorfixture.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstring>

namespace quillora {
namespace {

// A file manager that only notes what it was asked to show.
class RecordingFeedback final : public ExportFeedback {
public:
    int showAlert(const Alert &) override { return 0; }
    void revealFile(const QString &path) override { revealed.append(path); }
    // Paths are kept in the order of the calls, so one list comparison checks which files were
    // revealed, how often and in what order.
    QStringList revealed;
};

// A frame as a decoder would hand it over: a test picture in BGRA.
QVideoFrame pictureFrame(const QColor &color)
{
    // On a little-endian machine ARGB32 pixels lie in memory as B, G, R, A, which is the frame's
    // format, so rows can be copied without conversion.
    QImage image(320, 180, QImage::Format_ARGB32);
    image.fill(color);
    // The temporary painter ends with this statement, so the drawing is finished before the pixels
    // are read.
    QPainter(&image).fillRect(40, 40, 120, 60, Qt::white);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    // Rows are copied one by one because the frame may pad its lines: a row holds 320 * 4 = 1280
    // bytes of picture, but bytesPerLine may be larger.
    for (int y = 0; y < image.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

// The quotes and captures sheets over a monitor of fake tabs (see LiveMonitorTest).
class LivePanelsViewTest : public test::LiveMonitorTest {
protected:
    void SetUp() override
    {
        LiveMonitorTest::SetUp();
        // Quotes are taken a few minutes ago, by the rows' own clock.
        clockSeconds = double(QDateTime::currentSecsSinceEpoch() - 300);
        service = makeService();
        tab = addStream(*service);
    }
    void TearDown() override
    {
        // The sheet holds a pointer to the service as its monitor, so it has to go before the
        // service does.
        sheet.reset();
        service.reset();
    }
    // Puts the view's type name into a small QML document and shows the result. Calling it again
    // replaces the sheet, so item pointers from the earlier one must not be used afterwards.
    void open(const char *view)
    {
        sheet = test::createFromText(*engine,
                                     QStringLiteral(R"(
            import Quillora.Live
            %1 { presented: true }
        )")
                                         .arg(QString::fromUtf8(view))
                                         .toUtf8(),
                                     {{"monitor", QVariant::fromValue(service.get())}});
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test::showAndWait(window()));
        settle();
    }
    QQuickWindow &window() { return *qobject_cast<QQuickWindow *>(sheet.get()); }
    // A missing item records a failure and returns null without ending the test, so callers that
    // go on to use the pointer assert it first.
    QQuickItem *named(const QString &name)
    {
        auto *found = test::findInScene<QQuickItem>(sheet.get(), name);
        EXPECT_TRUE(found) << qPrintable(name);
        return found;
    }
    // Rows and cards repeat the same object names for their parts, so the search starts at one
    // parent to reach that row's own button or label.
    QQuickItem *inside(QQuickItem *parent, const char *name)
    {
        auto *found = test::findInScene<QQuickItem>(parent, QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Presses the middle of the item in window coordinates, so the item must be visible and
    // uncovered there. The wait afterwards lets the sheet react before the caller checks it.
    void click(QQuickItem *target)
    {
        QTest::mouseClick(&window(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        settle();
    }
    static void settle(int ms = 150) { QTest::qWait(ms); }

    // The saved quote covers the five seconds up to the given time: 20 gives the range 15 to 20.
    LiveQuote givenQuote(const QString &text, double streamSeconds)
    {
        givenWindowAt(*tab, streamSeconds, text);
        return service->saveQuote(tab, text, streamSeconds - 5, streamSeconds);
    }
    // The frame is delivered and the clock set before the capture starts, so the capture has a
    // picture and the wanted stream time. The outer optional is empty if the task did not finish
    // in time, the inner one if it gave no capture; either way the test fails and gets a default
    // LiveCapture.
    LiveCapture givenCapture(double streamSeconds, const QColor &color)
    {
        player->deliverFrame(pictureFrame(color));
        clockSeconds = tab->sessionStartedAt() + streamSeconds;
        const auto made = test::awaitTaskWithin(service->captureFrame(tab));
        EXPECT_TRUE(made && *made) << "no capture";
        return made && *made ? **made : LiveCapture{};
    }

    // Members are destroyed in reverse order, so the engine outlives the sheet created from it.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<LiveMonitorService> service;
    LiveTab *tab = nullptr;
    std::unique_ptr<QObject> sheet;
};

TEST_F(LivePanelsViewTest, WithNothingCapturedBothSheetsShowTheirEmptyStates)
{
    open("QuotesView");
    EXPECT_EQ(window().title(), QStringLiteral("Captured Quotes"));
    EXPECT_GE(window().minimumWidth(), 560);
    EXPECT_GE(window().minimumHeight(), 420);
    EXPECT_TRUE(named(QStringLiteral("quotesEmptyState"))->isVisible());
    EXPECT_EQ(inside(named(QStringLiteral("quotesEmptyState")), "emptyTitle")->property("text").toString(),
              QStringLiteral("No quotes captured yet"));
    EXPECT_FALSE(named(QStringLiteral("copyAllButton"))->isVisible());
    test::saveScreenshot(window(), QStringLiteral("live-quotes-empty"));

    // The quotes sheet is destroyed here, so the lookups below search the captures sheet alone.
    open("CapturesView");
    EXPECT_EQ(window().title(), QStringLiteral("Frame Captures"));
    EXPECT_GE(window().minimumWidth(), 640);
    EXPECT_GE(window().minimumHeight(), 460);
    EXPECT_TRUE(named(QStringLiteral("capturesEmptyState"))->isVisible());
    EXPECT_EQ(inside(named(QStringLiteral("capturesEmptyState")), "emptyHint")->property("text").toString(),
              QStringLiteral("Click the camera icon on any stream to save the current frame."));
    EXPECT_FALSE(named(QStringLiteral("revealLatestButton"))->isVisible());
    test::saveScreenshot(window(), QStringLiteral("live-captures-empty"));
}

TEST_F(LivePanelsViewTest, QuotesShowNewestFirstCopyAsCitationsAndGoOnTheFirstPress)
{
    // GIVEN two quotes, the second a long one
    const LiveQuote older = givenQuote(QStringLiteral("Rates stay where they are for now."), 20);
    const LiveQuote newer = givenQuote(
        QStringLiteral("We will not hesitate to act if inflation proves more persistent than expected, and the "
                       "committee remains prepared to adjust the stance of policy as appropriate should risks emerge "
                       "that could impede the attainment of its goals. <b>Markets</b> took note."),
        60);
    open("QuotesView");
    ASSERT_TRUE(named(QStringLiteral("quoteList"))->isVisible());
    EXPECT_TRUE(named(QStringLiteral("copyAllButton"))->isVisible());
    QQuickItem *top = named(QStringLiteral("quoteRow_") + newer.id);
    QQuickItem *below = named(QStringLiteral("quoteRow_") + older.id);
    ASSERT_TRUE(top && below);
    EXPECT_LT(top->y(), below->y()) << "the newest quote is not at the top";
    EXPECT_EQ(inside(top, "quoteText")->property("text").toString(), newer.text) << "markup was not kept as typed";
    // The stream began 300 seconds ago and the quote was taken at second 60, which leaves 240
    // seconds, or 4 minutes.
    EXPECT_EQ(inside(top, "quoteAge")->property("text").toString(), QStringLiteral("4 min. ago"));
    test::saveScreenshot(window(), QStringLiteral("live-quotes"));

    // WHEN a row's copy button is pressed, its citation is on the clipboard
    click(inside(top, "copyQuoteButton"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), quoteCopyText(newer));
    // The copied text runs oldest first, the reverse of the order on the sheet.
    click(named(QStringLiteral("copyAllButton")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copyAllText({older, newer}));

    // WHEN a row's delete button is pressed, the quote goes at once; the last one
    // leaves the empty state and no "Copy All"
    click(inside(top, "deleteQuoteButton"));
    EXPECT_EQ(service->sessionQuotes().size(), 1u);
    // The stored quotes are checked as well as the session's list, so a row that only vanished
    // from view would not pass.
    EXPECT_TRUE(db->fetchLiveQuotes(tab->sessionId())->size() == 1u);
    // The row is looked up again by its id, as the list may have rebuilt its rows after the first
    // deletion.
    click(inside(named(QStringLiteral("quoteRow_") + older.id), "deleteQuoteButton"));
    EXPECT_TRUE(service->sessionQuotes().empty());
    EXPECT_TRUE(named(QStringLiteral("quotesEmptyState"))->isVisible());
    EXPECT_FALSE(named(QStringLiteral("copyAllButton"))->isVisible());
    EXPECT_TRUE(window().isVisible()) << "the sheet closed with its last quote";
}

TEST_F(LivePanelsViewTest, AnAutomaticQuoteShowsWhileTheSheetIsOpen)
{
    service->setAutoCaptureOnAlert(true);
    // The sheet opens while there are no quotes, so the row found later can only come from an
    // update to the open sheet.
    open("QuotesView");
    LiveTab *watched = addStream(*service, {QStringLiteral("vote")});
    givenWindowAt(*watched, 25, QStringLiteral("the vote is in"));
    watched->scanForAlerts();
    scheduler.runAll();
    settle();
    // This must stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(service->sessionQuotes().size(), 1u);
    EXPECT_TRUE(named(QStringLiteral("quoteRow_") + service->sessionQuotes().front().id));
    EXPECT_FALSE(named(QStringLiteral("quotesEmptyState"))->isVisible());
}

TEST_F(LivePanelsViewTest, CapturesShowOldestFirstWithTheirTimesAndAPlaceholderForAMissingPicture)
{
    // GIVEN three captures, the second of which lost its file
    const LiveCapture first = givenCapture(59.5, QColor(30, 90, 160));
    const LiveCapture missing = givenCapture(120, QColor(160, 60, 30));
    const LiveCapture last = givenCapture(4000, QColor(40, 140, 70));
    // The file goes before the sheet opens, so the card never has a picture to load.
    ASSERT_TRUE(QFile::remove(missing.imagePath));
    open("CapturesView");
    auto *panel = test::findInScene<LiveCapturesPanel>(sheet.get(), QStringLiteral("capturesPanel"));
    ASSERT_TRUE(panel);
    RecordingFeedback feedback;
    // The recorder must be set before a reveal button is pressed, or the path would not reach it.
    panel->setFeedback(&feedback);

    // THEN they read oldest first, with their stream times and pictures
    QQuickItem *firstCard = named(QStringLiteral("captureCard_") + first.id);
    QQuickItem *missingCard = named(QStringLiteral("captureCard_") + missing.id);
    QQuickItem *lastCard = named(QStringLiteral("captureCard_") + last.id);
    ASSERT_TRUE(firstCard && missingCard && lastCard);
    // Cards may sit side by side or wrap, so an earlier card has to be further left or higher up,
    // not both.
    EXPECT_TRUE(firstCard->x() < missingCard->x() || firstCard->y() < missingCard->y());
    EXPECT_TRUE(missingCard->x() < lastCard->x() || missingCard->y() < lastCard->y());
    // Part seconds are dropped, so 59.5 reads 0:59. For the last card, 4000 seconds are 1 hour, 6
    // minutes and 40 seconds.
    EXPECT_EQ(inside(firstCard, "captureTime")->property("text").toString(), QStringLiteral("[0:59]"));
    EXPECT_EQ(inside(lastCard, "captureTime")->property("text").toString(), QStringLiteral("[1:06:40]"));
    EXPECT_FALSE(inside(firstCard, "photoPlaceholder")->isVisible());
    EXPECT_TRUE(inside(missingCard, "photoPlaceholder")->isVisible());
    // The picture area keeps its height without a file, so the card does not collapse.
    EXPECT_EQ(inside(missingCard, "picture")->height(), 140);
    test::saveScreenshot(window(), QStringLiteral("live-captures"));

    // WHEN the header's button and a missing card's reveal are pressed, both paths go to the file manager
    click(named(QStringLiteral("revealLatestButton")));
    click(inside(missingCard, "revealCaptureButton"));
    EXPECT_EQ(feedback.revealed, (QStringList{last.imagePath, missing.imagePath}));

    // WHEN every card's delete is pressed, each goes at once, and the empty state follows
    for (const LiveCapture &capture : {first, missing, last})
        click(inside(named(QStringLiteral("captureCard_") + capture.id), "deleteCaptureButton"));
    // One of the three had already lost its file, so this also shows that a capture can be deleted
    // when its picture is gone.
    EXPECT_TRUE(service->sessionCaptures().empty());
    EXPECT_FALSE(QFile::exists(first.imagePath));
    EXPECT_TRUE(named(QStringLiteral("capturesEmptyState"))->isVisible());
    EXPECT_FALSE(named(QStringLiteral("revealLatestButton"))->isVisible());
}

} // namespace
} // namespace quillora
