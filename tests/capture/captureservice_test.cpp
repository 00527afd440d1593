/*
 * Checks the service that takes frames out of a video, stores them as PNG files with matching
 * database rows, and has their text read. Each test runs against a database in a temporary home
 * and a scripted reader, so the text results are known and the calls can be counted. The clips are
 * generated so that a pixel tells which frame was decoded. The tests hold the order image file,
 * then reading, then row, and require that a capture failing on the way leaves neither file nor
 * row behind.
 */
#include "capture/captureservice.h"
#include "support/temphome.h"
#include "transcription/generatedmedia.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace quillora {
namespace {

using test::generateMedia;

// A reader whose answers the test sets; it counts what it was asked.
class ScriptedTextReader final : public FrameTextReader {
public:
    QCoro::Task<FrameContent> extractFrameContent(QImage image, QByteArray png) override
    {
        ++extractions;
        extractedPng = png;
        // Reading takes a while: createdAt must be taken after it.
        QThread::msleep(extractionMilliseconds);
        // The stored answer is copied and not moved out, so each further call gets the same one.
        FrameContent answer = content;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> performOCR(QImage) override
    {
        ++recognitions;
        std::optional<QString> answer = recognized;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> annotateOCRText(QString text) override
    {
        // Keeps every text in the order of the calls, so a test sees both how often and with what
        // the reader was asked.
        annotatedTexts.append(text);
        std::optional<QString> answer = annotation;
        co_return answer;
    }

    // The first four members are set by the test before a capture. The other four record what the
    // service asked for, so a test can also prove that it asked nothing.
    FrameContent content;
    std::optional<QString> recognized;
    std::optional<QString> annotation;
    unsigned long extractionMilliseconds = 0;
    int extractions = 0;
    int recognitions = 0;
    QByteArray extractedPng;
    QStringList annotatedTexts;
};

// The clips the tests read, made once with the ffmpeg tool.
class Clips {
public:
    Clips()
    {
        // Frame N is a flat grey of luma 16 + 6N (10 frames a second, a key frame
        // every second), so a pixel tells which frame came back.
        generateMedia(numbered(), {"-f", "lavfi", "-i", "color=c=black:s=64x36:r=10:d=3,format=yuv420p,geq=lum='16+6*N':cb=128:cr=128",
                                   "-c:v", "libx264", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p"});
        // A picture, red in its top-left corner, that players show turned a quarter turn.
        generateMedia(flat(), {"-f", "lavfi", "-i", "color=c=blue:s=160x90:r=10:d=1,drawbox=x=0:y=0:w=40:h=30:color=red:t=fill",
                               "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        // The flat clip is the input here, so it has to be made first. The stream is copied
        // unchanged and only the rotation is added, which leaves the turning to whoever decodes
        // it.
        generateMedia(rotated(), {"-i", flat(), "-metadata:s:v:0", "rotate=90", "-c", "copy"});
        // 3 s of a bright left half, then 3 s of a bright top half.
        generateMedia(twoPictures(),
                      {"-f", "lavfi", "-i",
                       "color=c=black:s=64x36:r=5:d=6,format=yuv420p,geq=lum='if(lt(T\\,3)\\,if(lt(X\\,W/2)\\,235\\,16)\\,if(lt(Y\\,H/2)\\,235\\,16))':cb=128:cr=128",
                       "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    }

    QString numbered() const { return m_dir.path() + "/numbered.mp4"; }
    QString flat() const { return m_dir.path() + "/flat.mp4"; }
    QString rotated() const { return m_dir.path() + "/rotated.mp4"; }
    QString twoPictures() const { return m_dir.path() + "/two-pictures.mp4"; }

private:
    // The clips are deleted together with this folder, so their paths are valid only while the
    // object lives.
    QTemporaryDir m_dir;
};

// The frame number a frame of the numbered clip shows.
int frameNumber(const QImage &image)
{
    // For frame 10 the luma is 76, which decodes to a grey of about 70. Then 70 * 219 / 255 is
    // 60.1, and divided by 6 that rounds to 10. Neighbouring frames lie 6 luma steps apart, so
    // small decoding errors do not change the result.
    const int grey = qGray(image.pixel(image.width() / 2, image.height() / 2));
    // Full-range grey back to studio-range luma, then to N.
    return int(std::lround((grey * 219.0 / 255.0) / 6.0));
}

// Gives each test a new database, reader and service, with one video already stored. The generated
// clips are shared by the whole suite, so tests may only read them.
class CaptureServiceTest : public test::TempHomeTest {
protected:
    static void SetUpTestSuite() { clips = new Clips; }
    static void TearDownTestSuite()
    {
        delete clips;
        clips = nullptr;
    }

    void SetUp() override
    {
        auto opened = AppDatabase::open(home.path() + QStringLiteral("/quillora.sqlite"));
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
        db = std::move(*opened);
        // The test keeps a share in the reader, so it can change the answers and read the counts
        // after the service is built.
        reader = std::make_shared<ScriptedTextReader>();
        service = std::make_unique<CaptureService>(*db, reader);
        addVideo(QStringLiteral("video"));
    }

    void addVideo(const QString &id)
    {
        ASSERT_TRUE(db->insertVideo(Video{id, "/videos/" + id + ".mp4", id, 0, 0, 1, 1, std::nullopt}).ok());
    }

    // A failed query is reported with EXPECT, because ASSERT cannot be used in a function that
    // returns a value. The caller then gets an empty list.
    std::vector<CapturedFrame> storedRows(const QString &videoId = QStringLiteral("video"))
    {
        auto rows = db->fetchCapturedFrames(videoId);
        EXPECT_TRUE(rows.ok());
        return rows.ok() ? *rows : std::vector<CapturedFrame>{};
    }

    QStringList imageFiles() const
    {
        // Lists the folder anew on each call, so files left behind by a failed capture show up.
        return QDir(service->capturesDirectory()).entryList(QDir::Files);
    }

    // From here on every insert into captured_frames fails, while other tables still accept rows.
    // This reaches the point where the image is already written but its row is refused.
    void refuseCaptureRows()
    {
        auto done = db->dbQueue().write([](Connection &c) {
            return c.execute("CREATE TRIGGER refuse BEFORE INSERT ON captured_frames BEGIN SELECT RAISE(ABORT, 'refused'); END");
        });
        ASSERT_TRUE(done.ok());
    }

    static QImage picture()
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }

    static Clips *clips;
    // Members are destroyed in reverse order, so the service goes before the reader and the
    // database it was built with.
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<ScriptedTextReader> reader;
    std::unique_ptr<CaptureService> service;
};

Clips *CaptureServiceTest::clips = nullptr;

TEST_F(CaptureServiceTest, TheCapturesFolderIsMadeInTheApplicationFolder)
{
    EXPECT_EQ(service->capturesDirectory(), home.applicationFolder() + "/captures");
    EXPECT_TRUE(QFileInfo(service->capturesDirectory()).isDir());
}

TEST_F(CaptureServiceTest, AFrameIsTheLastOneAtOrBeforeTheTime)
{
    // Frames start every 0.1 s. 1.25 s falls between frames 12 and 13 and gives 12, without
    // rounding up. A time of 10 s is past the end of the 3 s clip and gives its last frame, 29.
    struct Case {
        double seconds;
        int frame;
    };
    // Key frames at 0, 1 and 2 s: times between them need decoding on from one.
    const Case cases[] = {{0, 0}, {0.05, 0}, {0.1, 1}, {0.99, 9}, {1.0, 10}, {1.25, 12}, {1.3, 13}, {2.95, 29},
                          {10, 29}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        const QImage image = QCoro::waitFor(service->generateFrameImage(clips->numbered(), c.seconds));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(64, 36));
        EXPECT_EQ(frameNumber(image), c.frame);
    }
}

TEST_F(CaptureServiceTest, AFrameIsTurnedAsItsDisplayMatrixSays)
{
    const QImage image = QCoro::waitFor(service->generateFrameImage(clips->rotated(), 0.5));
    // The stored picture is 160 by 90, so a quarter turn swaps the sides. The size has to be right
    // before the pixels below are read, since their positions depend on it. The red corner ends up
    // at the bottom left.
    ASSERT_EQ(image.size(), QSize(90, 160));
    // Where FFmpeg's own tool, turning the picture upright, puts the red corner.
    EXPECT_GT(qRed(image.pixel(5, 155)), 200);
    EXPECT_LT(qRed(image.pixel(85, 5)), 60);
    EXPECT_LT(qRed(image.pixel(5, 5)), 60);
}

TEST_F(CaptureServiceTest, NoFileGivesNoFrame)
{
    // An empty path and a missing file both give a null image, which callers must check for.
    EXPECT_TRUE(QCoro::waitFor(service->generateFrameImage(QString(), 1)).isNull());
    EXPECT_TRUE(QCoro::waitFor(service->generateFrameImage(home.path() + "/missing.mp4", 1)).isNull());
}

TEST_F(CaptureServiceTest, ACaptureIsAFileNamedByItsRowsId)
{
    reader->content = FrameContent{QStringLiteral("E = mc^2"), QStringLiteral("$$E = mc^2$$")};
    // createdAt counts whole seconds, so a shorter wait could end in the second it began. With
    // more than one second of reading, a time taken afterwards must be greater than `before`.
    reader->extractionMilliseconds = 1100;
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    const auto frame = QCoro::waitFor(service->captureFrame(picture(), "video", 12.5, true));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->imagePath, service->capturesDirectory() + "/" + frame->id + ".png");
    EXPECT_TRUE(QFileInfo(frame->imagePath).isAbsolute());
    // The id is a UUID in upper case with hyphens and without braces, which makes 36 characters.
    // It is also the name of the file.
    EXPECT_EQ(frame->id, frame->id.toUpper());
    EXPECT_EQ(frame->id.size(), 36);
    EXPECT_EQ(QImage(frame->imagePath).size(), QSize(40, 20));
    // The request got the very bytes of the file.
    EXPECT_EQ(reader->extractedPng, test::readFile(frame->imagePath));
    // After the reading finished.
    EXPECT_GT(frame->createdAt, before);

    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, frame->id);
    EXPECT_EQ(rows[0].timestampSeconds, 12.5);
    EXPECT_EQ(rows[0].ocrText, QStringLiteral("E = mc^2"));
    EXPECT_EQ(rows[0].annotation, QStringLiteral("$$E = mc^2$$"));
}

TEST_F(CaptureServiceTest, WithoutAIOnlyTheRecognisedTextIsStored)
{
    // The two sources give different texts, so the stored one shows which was asked.
    reader->content = FrameContent{QStringLiteral("vision"), QStringLiteral("latex")};
    reader->recognized = QStringLiteral("recognised");
    const auto frame = QCoro::waitFor(service->captureFrame(picture(), "video", 3, false));
    ASSERT_TRUE(frame);
    EXPECT_EQ(reader->extractions, 0);
    EXPECT_EQ(frame->ocrText, QStringLiteral("recognised"));
    EXPECT_EQ(frame->annotation, std::nullopt);
}

TEST_F(CaptureServiceTest, NothingIsStoredForAnImageThatCannotBeSaved)
{
    // A null image is refused even though the folder is in order.
    EXPECT_FALSE(QCoro::waitFor(service->captureFrame(QImage(), "video", 1, true)));
    // A file where the folder should be: the image cannot be written.
    ASSERT_TRUE(QDir(service->capturesDirectory()).removeRecursively());
    test::writeFile(service->capturesDirectory(), "not a folder");
    EXPECT_FALSE(QCoro::waitFor(service->captureFrame(picture(), "video", 1, true)));
    EXPECT_TRUE(storedRows().empty());
    // The reader was never asked, so the image is saved before any reading starts and a failed
    // save costs no request.
    EXPECT_EQ(reader->extractions, 0);
}

TEST_F(CaptureServiceTest, ARefusedRowTakesItsImageWithIt)
{
    refuseCaptureRows();
    // The file is written before its row, so a refused row obliges the service to delete the file
    // again. The interval run below must do so at each of its steps.
    EXPECT_FALSE(QCoro::waitFor(service->captureFrame(picture(), "video", 1, true)));
    const auto interval = QCoro::waitFor(service->captureFramesAtInterval(clips->numbered(), "video", 3, 1));
    EXPECT_TRUE(interval.empty());
    EXPECT_TRUE(imageFiles().isEmpty());
}

TEST_F(CaptureServiceTest, AnIntervalRunCapturesEachStepBelowTheDuration)
{
    // Flat frames hash to 0, so none counts as a repeat.
    struct Case {
        double duration;
        double interval;
        std::vector<double> times;
    };
    // Times are multiples of the interval strictly below the duration, so 2 s gives 0 and 1 while
    // 2.001 s also gives 2. A duration that is zero, negative or not a number gives no frames, and
    // neither does an interval of zero or less, which could never reach the end.
    const Case cases[] = {
        {3, 1, {0, 1, 2}},
        {2, 1, {0, 1}},
        {2.001, 1, {0, 1, 2}},
        {0, 1, {}},
        {-1, 1, {}},
        {std::nan(""), 1, {}},
        {3, 0, {}},
        {3, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " every " << c.interval);
        // Each case stores under a video of its own, so its rows can be counted without those of
        // earlier cases.
        const QString videoId = QStringLiteral("video-%1-%2").arg(c.duration).arg(c.interval);
        addVideo(videoId);
        const auto frames = QCoro::waitFor(service->captureFramesAtInterval(clips->numbered(), videoId, c.duration,
                                                                            c.interval));
        std::vector<double> times;
        for (const CapturedFrame &frame : frames) {
            times.push_back(frame.timestampSeconds);
            // All frames of a run share one creation time, so it cannot be used to order them; the
            // timestamp in the video can.
            EXPECT_EQ(frame.createdAt, frames.front().createdAt);
            EXPECT_TRUE(QFileInfo::exists(frame.imagePath));
        }
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(storedRows(videoId).size(), c.times.size());
    }
}

TEST_F(CaptureServiceTest, AnIntervalRunSkipsFramesThatRepeatTheLastOneKept)
{
    reader->recognized = QStringLiteral("slide text");
    reader->annotation = QStringLiteral("$$x$$");
    // The steps fall at 0 to 5 s. Those at 1 and 2 repeat the first picture and those at 4 and 5
    // repeat the second, so only 0 and 3 are kept.
    const auto frames = QCoro::waitFor(service->captureFramesAtInterval(clips->twoPictures(), "video", 6, 1));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].timestampSeconds, 0);
    EXPECT_EQ(frames[1].timestampSeconds, 3);
    // Two recognitions for six steps: repeats are dropped before the reader is asked. Each
    // recognised text is then passed on to be annotated.
    EXPECT_EQ(reader->recognitions, 2);
    EXPECT_EQ(reader->annotatedTexts, QStringList({"slide text", "slide text"}));
    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].ocrText, QStringLiteral("slide text"));
    EXPECT_EQ(rows[1].annotation, QStringLiteral("$$x$$"));
    // The skipped frames must leave no image file either.
    EXPECT_EQ(imageFiles().size(), 2);
}

TEST_F(CaptureServiceTest, AnIntervalRunWithoutAFileStoresNothing)
{
    // 30 s in steps of 15 would give two frames, so the empty result comes from the absent file
    // and not from the times.
    EXPECT_TRUE(QCoro::waitFor(service->captureFramesAtInterval(QString(), "video", 30, 15)).empty());
    EXPECT_TRUE(QCoro::waitFor(service->captureFramesAtInterval(home.path() + "/missing.mp4", "video", 30, 15)).empty());
    EXPECT_TRUE(imageFiles().isEmpty());
}

TEST_F(CaptureServiceTest, OnlyImagesInsideTheCapturesFolderAreRemoved)
{
    const QString inside = service->capturesDirectory() + "/inside.png";
    const QString outside = home.path() + "/outside.png";
    test::writeFile(inside, "png");
    test::writeFile(outside, "png");
    // The link sits inside the captures folder but leads to the outside file, so deleting by its
    // name must not reach the target.
    const QString link = service->capturesDirectory() + "/link.png";
    ASSERT_TRUE(QFile::link(outside, link));

    service->deleteImageFile(outside);
    // This path begins with the captures folder yet leads out of it, so comparing the beginning of
    // the text would not be enough.
    service->deleteImageFile(service->capturesDirectory() + "/../outside.png");
    service->deleteImageFile(link);
    // A missing file and an empty path have nothing to delete, and the calls must simply return.
    service->deleteImageFile(service->capturesDirectory() + "/missing.png");
    service->deleteImageFile(QString());
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A plain file inside does get deleted, which shows that the calls above spared the outside
    // file by choice and not because deletion does nothing.
    service->deleteImageFile(inside);
    EXPECT_FALSE(QFileInfo::exists(inside));
}

} // namespace
} // namespace quillora
