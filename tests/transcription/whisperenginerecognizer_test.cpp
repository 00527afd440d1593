#include "whisper/tinywhispermodel.h"

#include <transcription/whisperenginerecognizer.h>

#include "store/appdatabase.h"
#include "store/recordstamps.h"
#include "support/temphome.h"
#include "support/waitceiling.h"
#include "transcription/transcriptionservice.h"
#include "transcription/whisperlanguage.h"

#include <ml/threadpool.h>

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace quillora::test {
namespace {

// Creates every variant from the one tiny model folder a test wrote.
class FolderFactory final : public WhisperRecognizerFactory {
public:
    explicit FolderFactory(QString folder) : m_folder(std::move(folder)) {}

    QCoro::Task<RecognizerCreation> create(QString variantName, ModelLoadControl) override
    {
        requested.append(variantName);
        auto model = whisper::WhisperModel::loadFolder(m_folder.toStdString());
        if (!model)
            co_return Failure{RecognizerError{RecognizerError::Kind::ModelFiles, QString::fromStdString(model.error().message)}};
        // Toy widths gain nothing from worker threads; inline loops keep the test quick on a busy machine.
        co_return RecognizerCreation(std::shared_ptr<WhisperRecognizer>(
            std::make_shared<WhisperEngineRecognizer>(model.value(), std::make_shared<ml::ThreadPool>(1))));
    }

    QStringList requested;

private:
    QString m_folder;
};

// A 35-second 44.1 kHz stereo WAV of voiced-sounding tones, so the real media
// decoder resamples and downmixes it on the way in.
void writeSpeechLikeWav(const QString &path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty());
    QProcess process;
    process.start(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "aevalsrc=0.2*sin(2*PI*(140+30*sin(PI*t))*t)*(0.5+0.5*sin(8*PI*t))|"
                           "0.1*sin(2*PI*280*t):s=44100",
                           "-t", "35", "-c:a", "pcm_s16le", "--", path});
    ASSERT_TRUE(process.waitForFinished(test::waitCeiling()));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

class WhisperEngineRecognizerTest : public TempHomeTest {
protected:
    QString path(const QString &name) const { return home.path() + '/' + name; }
};

TEST_F(WhisperEngineRecognizerTest, ServiceTranscribesAFileEndToEndOnTheEngine)
{
    // GIVEN a tiny model folder, a real database and a 35-second audio file
    ASSERT_TRUE(writeTinyWhisperModel(path("model").toStdString()));
    auto opened = AppDatabase::open(path("quillora.sqlite"));
    ASSERT_TRUE(opened.ok());
    auto database = std::move(opened).value();
    auto factory = std::make_shared<FolderFactory>(path("model"));
    TranscriptionService service(*database, factory);
    QStringList statuses;
    QObject::connect(&service, &TranscriptionService::statusMessageChanged, &service,
                     [&] { statuses.append(service.statusMessage()); });
    const QString audio = path("lecture.wav");
    writeSpeechLikeWav(audio);
    const QString videoId = QStringLiteral("file:///lectures/engine.wav");
    const std::int64_t now = nowSeconds();
    ASSERT_TRUE(database->insertVideo(Video{videoId, videoId, QStringLiteral("Lecture"), 0, 0, now, now, std::nullopt}).ok());
    WhisperLanguage::save(WhisperLanguage::named(QStringLiteral("en"), QStringLiteral("English")));

    // WHEN the service transcribes it
    const auto segments = QCoro::waitFor(service.transcribe(videoId, audio));

    // THEN one progress text per 30-second window (35 s: two, the second capped at 99%) and the stored segments
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_TRUE(statuses.contains(QStringLiteral("Model ready"))) << statuses.join('\n').toStdString();
    const QStringList expectedProgress = {
        QStringLiteral("Transcribing — 0% (this can take several minutes)"),
        QStringLiteral("Transcribing — 85% · minute 0 of 1"),
        QStringLiteral("Transcribing — 99% · minute 1 of 1"),
    };
    const qsizetype first = statuses.indexOf(expectedProgress.front());
    ASSERT_GE(first, 0) << statuses.join('\n').toStdString();
    EXPECT_EQ(statuses.mid(first, expectedProgress.size()), expectedProgress) << statuses.join('\n').toStdString();
    EXPECT_EQ(statuses.last(), QStringLiteral("Done — %1 segments").arg(segments.size()));
    const auto stored = database->fetchTranscriptSegments(videoId);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value().size(), segments.size());
    for (const auto &segment : segments) {
        EXPECT_FALSE(segment.text.contains(QStringLiteral("<|")));
        EXPECT_LE(segment.startSeconds, segment.endSeconds);
    }
}

TEST_F(WhisperEngineRecognizerTest, FailuresAreDescribedErrors)
{
    // A folder without a model is a model-files error naming what is missing.
    const auto missing = WhisperEngineRecognizer::loadFolder(path("nothing"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, RecognizerError::Kind::ModelFiles);
    EXPECT_TRUE(missing.error().description().contains(QStringLiteral("config.json")));

    ASSERT_TRUE(writeTinyWhisperModel(path("model").toStdString()));
    auto recognizer = WhisperEngineRecognizer::loadFolder(path("model"));
    ASSERT_TRUE(recognizer.ok());
    // A file that is not media fails in the media decoder, not in the engine.
    test::writeFile(path("notes.txt"), "not audio");
    const auto notMedia = recognizer.value()->transcribeFile(path("notes.txt"), DecodingOptions{}, {}, {});
    ASSERT_FALSE(notMedia.ok());
    EXPECT_EQ(notMedia.error().kind, RecognizerError::Kind::Media);
    // Options the engine does not implement are refused rather than ignored.
    DecodingOptions words;
    words.wordTimestamps = true;
    EXPECT_FALSE(recognizer.value()->transcribeSamples(std::vector<float>(16000, 0.f), words).ok());
    // A language code is passed on lower-cased.
    DecodingOptions tagalog;
    tagalog.language = QStringLiteral("TL");
    EXPECT_EQ(WhisperEngineRecognizer::engineOptions(tagalog).language, "tl");
    // So are the short context and the bounds of live windows; file runs keep the full ones.
    const whisper::DecodingOptions live = WhisperEngineRecognizer::engineOptions(TranscriptionService::makeLiveWindowOptions(5));
    EXPECT_TRUE(live.shortWindowContext);
    EXPECT_TRUE(live.unsureWindowIsSilent);
    EXPECT_EQ(live.sampleLength, 38);
    const whisper::DecodingOptions file = WhisperEngineRecognizer::engineOptions(TranscriptionService::makeRecognizerOptions());
    EXPECT_FALSE(file.shortWindowContext);
    EXPECT_FALSE(file.unsureWindowIsSilent);
    // Windows recognised together refuse the same options.
    const std::vector<std::vector<float>> window = {std::vector<float>(16000, 0.f)};
    EXPECT_FALSE(recognizer.value()->transcribeWindows(window, words).ok());
}

TEST_F(WhisperEngineRecognizerTest, LiveWindowsRecognisedTogetherReadAsEachAlone)
{
    ASSERT_TRUE(writeTinyWhisperModel(path("model").toStdString()));
    auto recognizer = WhisperEngineRecognizer::loadFolder(path("model"));
    ASSERT_TRUE(recognizer.ok());
    // The live windows' options, but no threshold: the tiny model's random weights pass none,
    // and every window is to have a text to compare.
    DecodingOptions options = TranscriptionService::makeLiveWindowOptions(5);
    options.language = QStringLiteral("en");
    options.compressionRatioThreshold.reset();
    options.logProbThreshold.reset();
    options.firstTokenLogProbThreshold.reset();
    options.noSpeechThreshold.reset();
    // Each window a voice of its own.
    std::vector<std::vector<float>> windows;
    for (double pitch : {140.0, 220.0, 330.0}) {
        std::vector<float> samples(80000);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = double(i) / 16000.0;
            samples[i] = float(0.2 * std::sin(2 * M_PI * (pitch + 30 * std::sin(M_PI * t)) * t) *
                               (0.5 + 0.5 * std::sin(8 * M_PI * t)));
        }
        windows.push_back(std::move(samples));
    }

    const auto together = recognizer.value()->transcribeWindows(windows, options);
    ASSERT_TRUE(together.ok()) << qPrintable(together.error().description());
    ASSERT_EQ(together->size(), windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        const auto alone = recognizer.value()->transcribeSamples(windows[i], options);
        ASSERT_TRUE(alone.ok());
        ASSERT_EQ(alone->size(), 1u);
        ASSERT_EQ((*together)[i].segments.size(), alone->front().segments.size());
        ASSERT_FALSE(alone->front().segments.empty());
        EXPECT_EQ((*together)[i].segments.front().text, alone->front().segments.front().text);
    }
}

TEST_F(WhisperEngineRecognizerTest, ARunAskedToStopEndsAsAFailureAndAnUnaskedOneGoesOn)
{
    ASSERT_TRUE(writeTinyWhisperModel(path("model").toStdString()));
    auto recognizer = WhisperEngineRecognizer::loadFolder(path("model"));
    ASSERT_TRUE(recognizer.ok());
    const std::vector<float> fiveSeconds(5 * 16000, 0.01f);
    const struct {
        const char *name;
        std::function<bool()> isCancelled;
        bool ends;
    } cases[] = {
        {"unset", {}, false},
        {"not_asked", [] { return false; }, false},
        {"asked", [] { return true; }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DecodingOptions options;
        options.isCancelled = c.isCancelled;
        const auto run = recognizer.value()->transcribeSamples(fiveSeconds, options);
        EXPECT_EQ(!run.ok(), c.ends);
    }
}

} // namespace
} // namespace quillora::test
