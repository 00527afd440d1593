/*
 * Runs the text recognizer on frames drawn by the test and compares the lines it returns with the
 * lines that were drawn. Most tests share one recognizer, kept for the whole suite, and read
 * through a helper that turns a failed result into a test failure. Both ways of calling are
 * covered: the blocking one and the awaited one, which must leave the calling thread's event loop
 * free. The last test builds its own recognizer, because it needs one whose engine cannot start.
 */
#include "capture/tesseracttextrecognizer.h"

#include "ai/awaittask.h"
#include "capture/textframes.h"
#include "support/waitceiling.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quillora {
namespace {

using test::drawSlide;
using test::visionExampleLines;

constexpr QSize fullHd(1920, 1080);

// One engine for the whole suite: starting it costs a fifth of a second.
class TesseractTextRecognizerTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests therefore share the recognizer's
    // state, and none may leave it unusable for the next.
    static void SetUpTestSuite() { recognizer = new TesseractTextRecognizer; }
    static void TearDownTestSuite()
    {
        delete recognizer;
        recognizer = nullptr;
    }

    static QStringList read(const QImage &frame)
    {
        // An error is recorded as a failure and then returned as an empty list. A test that
        // expects no lines thus cannot pass merely because the reading failed.
        TextRecognitionResult result = recognizer->recognize(frame);
        EXPECT_TRUE(result.ok()) << (result.ok() ? QString() : result.error().description()).toStdString();
        return result.ok() ? result.value() : QStringList();
    }

    static inline TesseractTextRecognizer *recognizer = nullptr;
};

// Allows up to maxWrongPerLine edits in each line, counted line by line, so errors in one line
// cannot use up the allowance of another.
void expectLinesWithin(const QStringList &read, const QStringList &expected, int maxWrongPerLine)
{
    // Stops this function when the counts differ, since the loop below indexes both lists by the
    // same position. The calling test goes on with its next case.
    ASSERT_EQ(read.size(), expected.size()) << read.join(QLatin1Char('|')).toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_LE(test::editDistance(read[i], expected[i]), maxWrongPerLine)
            << "read \"" << read[i].toStdString() << "\" for \"" << expected[i].toStdString() << "\"";
}

TEST_F(TesseractTextRecognizerTest, ReadsSlideFramesLineByLineInOrder)
{
    struct Case {
        const char *name;
        std::function<QImage()> frame;
        int maxWrongPerLine;
    };
    // The frames are given as functions, so each is drawn only when its case runs. Undamaged
    // frames must be read without one wrong character; only the degraded one may have a single
    // wrong character in a line.
    const Case cases[] = {
        {"30 px", [] { return drawSlide(fullHd, visionExampleLines(), {30}); }, 0},
        {"34 px", [] { return drawSlide(fullHd, visionExampleLines(), {34}); }, 0},
        {"38 px", [] { return drawSlide(fullHd, visionExampleLines(), {38}); }, 0},
        {"light text on a dark ground",
         [] { return drawSlide(fullHd, visionExampleLines(), {34, QColor(235, 240, 235), QColor(25, 45, 35)}); }, 0},
        // Rows of an odd width are padded in memory; the engine must be told the real stride.
        {"odd width", [] { return drawSlide(QSize(1283, 721), visionExampleLines(), {34}); }, 0},
        {"degraded: smaller, turned, blurred, noisy",
         [] { return test::degradeFrame(drawSlide(fullHd, visionExampleLines(), {26}), 1.0, 4.0); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectLinesWithin(read(c.frame()), visionExampleLines(), c.maxWrongPerLine);
    }
}

TEST_F(TesseractTextRecognizerTest, ReadsA4KFrameLikeItsFullHdTwin)
{
    const QStringList twin = read(drawSlide(fullHd, visionExampleLines(), {34}));
    // Frame and text are both doubled, 1920 x 1080 to 3840 x 2160 and 34 px to 68 px, so the two
    // pictures have the same proportions and should give the same lines.
    const QStringList uhd = read(drawSlide(QSize(3840, 2160), visionExampleLines(), {68}));
    EXPECT_EQ(uhd, twin);
    // Equality alone would also hold if both readings came back empty, so the number of lines is
    // checked too.
    EXPECT_EQ(uhd.size(), visionExampleLines().size());
}

TEST_F(TesseractTextRecognizerTest, FindsNoLineInFramesWithoutText)
{
    const std::pair<const char *, QImage> frames[] = {
        {"gradient with shapes", test::drawShapesFrame(fullHd)},
        {"face", test::drawFaceFrame(fullHd)},
        {"outdoor scene", test::drawSceneFrame(fullHd)},
        {"one pixel", QImage(1, 1, QImage::Format_RGB32)},
    };
    for (const auto &[name, frame] : frames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(frame), QStringList());
    }
}

TEST_F(TesseractTextRecognizerTest, RefusesAnEmptyImageBothWays)
{
    // A default QImage is null and is refused with an error. That differs from the one-pixel image
    // above, which is a valid frame without text and gives an empty list.
    const TextRecognitionResult blocking = recognizer->recognize(QImage());
    ASSERT_FALSE(blocking.ok());
    EXPECT_EQ(blocking.error().kind, TextRecognitionError::Kind::EmptyImage);

    const TextRecognitionResult awaited = test::awaitTask(recognizer->recognizeAsync(QImage()));
    ASSERT_FALSE(awaited.ok());
    EXPECT_EQ(awaited.error().kind, TextRecognitionError::Kind::EmptyImage);
}

TEST_F(TesseractTextRecognizerTest, TwoAwaitedReadingsGetTheirOwnLinesWhileTheEventLoopTurns)
{
    // GIVEN two different frames and a 10 ms timer on this thread
    const QStringList first = {QStringLiteral("first frame of the talk")};
    const QStringList second = {QStringLiteral("second slide about matrices")};
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    // The timer fires only while this thread's event loop turns, so the ticks show whether the
    // thread was free during the readings.
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();

    // WHEN both are read at once from two coroutines
    std::optional<TextRecognitionResult> firstResult;
    std::optional<TextRecognitionResult> secondResult;
    // Both readings are requested from the one recognizer before anything waits, so the second
    // does not depend on the first having been collected. Lines handed to the wrong caller would
    // show, because the two texts differ.
    test::collectInto(recognizer->recognizeAsync(drawSlide(fullHd, first)), firstResult);
    test::collectInto(recognizer->recognizeAsync(drawSlide(fullHd, second)), secondResult);
    // Turns the event loop until both results are in. If time runs out the test ends here, before
    // the optionals are dereferenced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstResult && secondResult; }, test::waitCeiling()));

    // THEN each has its own lines, and the timer kept ticking meanwhile (a reading
    // on this thread would have let it fire at most once per reading)
    ASSERT_TRUE(firstResult->ok() && secondResult->ok());
    EXPECT_EQ(firstResult->value(), first);
    EXPECT_EQ(secondResult->value(), second);
    // With both readings made on this thread there would be at most two ticks, one for each, so
    // three is the smallest count that rules this out.
    EXPECT_GE(ticks, 3);
}

// A Qt message handler is a plain function pointer and cannot capture anything, so the messages
// are gathered at namespace scope. The test clears the list before it installs the handler.
QStringList engineStartMessages;
void collectEngineStartMessages(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // While this handler is installed it replaces the previous one: messages of other categories,
    // or without "start" in them, are dropped and not printed.
    if (QLatin1String(context.category) == QLatin1String("quillora.capture") && message.contains(QLatin1String("start")))
        engineStartMessages.append(message);
}

TEST(TesseractTextRecognizerWithoutData, FailsEveryCallAndTriesTheEngineOnce)
{
    // GIVEN language data looked for in an empty folder, and the area's messages collected
    QTemporaryDir emptyData;
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The restoring code below relies on that difference.
    const QByteArray savedPrefix = qgetenv("TESSDATA_PREFIX");
    // Must come before the recognizer is built, so that its engine finds the empty folder whenever
    // it chooses to start.
    qputenv("TESSDATA_PREFIX", QFile::encodeName(emptyData.path()));
    // Lets the category's info messages through, so that a start reported at that level is counted
    // as well.
    QLoggingCategory::setFilterRules(QStringLiteral("quillora.capture.info=true"));
    engineStartMessages.clear();
    const QtMessageHandler previousHandler = qInstallMessageHandler(collectEngineStartMessages);

    // WHEN a frame is read three times
    std::vector<TextRecognitionResult> results;
    {
        // A new recognizer, since the suite's own may already have a running engine. The block
        // ends its life before the handler and the variable are put back, so messages up to its
        // destruction are still collected.
        TesseractTextRecognizer recognizer;
        const QImage frame = drawSlide(fullHd, visionExampleLines());
        results.push_back(recognizer.recognize(frame));
        results.push_back(recognizer.recognize(frame));
        // The awaited call comes last, to show that it too meets the failure already found by the
        // blocking calls and does not start the engine anew.
        results.push_back(test::awaitTask(recognizer.recognizeAsync(frame)));
    }
    // The process-wide settings are put back before the first assertion. A failing ASSERT returns
    // at once and would otherwise leave the handler and the empty data folder in place for later
    // tests.
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    if (savedPrefix.isNull())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", savedPrefix);

    // THEN each fails as unavailable, and the failed start was met (and logged) once
    for (const TextRecognitionResult &result : results) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, TextRecognitionError::Kind::EngineUnavailable);
        EXPECT_FALSE(result.error().description().isEmpty());
    }
    // Three calls but one message: the recognizer has to remember the failed start and answer the
    // later calls from it.
    EXPECT_EQ(engineStartMessages.size(), 1) << engineStartMessages.join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace quillora
