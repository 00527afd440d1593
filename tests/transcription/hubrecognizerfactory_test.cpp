/*
 * Drives HubRecognizerFactory against a fake hub, both directly and through TranscriptionService.
 * The fixture writes a tiny Whisper model, hands its files to the fake hub, points the endpoint
 * setting at that hub and opens a database, so a test starts with a model to download and a place
 * for its video rows. What was fetched shows in the hub's request count and in the files under the
 * models folder. The tests block on coroutines with QCoro::waitFor, and creationError turns a
 * creation into an optional error that waitFor can return.
 */
#include "base/storagefolders.h"
#include "hub/fakehub.h"
#include "hub/hubsettings.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"
#include "support/temphome.h"
#include "transcription/hubrecognizerfactory.h"
#include "transcription/transcriptionservice.h"
#include "whisper/tinywhispermodel.h"

#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quillora::test {
namespace {

// The app's name for the model, which is also its folder name under whisperModelsDirectory(); the
// repository is the hub's name for the same model.
const QString variant = QStringLiteral("openai_whisper-small");
const QString repository = QStringLiteral("openai/whisper-small");

// One second of a 440 Hz tone as a 16 kHz mono 16-bit WAV.
QByteArray toneWav()
{
    constexpr int rate = 16000;
    // Left uninitialized because the loop writes all 32000 bytes: 16000 samples of two bytes, the
    // last one at offset 31998.
    QByteArray samples(rate * 2, Qt::Uninitialized);
    for (int i = 0; i < rate; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), samples.data() + 2 * i);
    // The fixed 44-byte header: 4 + 4 + 8 + 20 + 4 + 4. The zero bytes are placeholders, filled in
    // below at their offsets, little-endian as RIFF wants.
    QByteArray wav = "RIFF" + QByteArray(4, '\0') + "WAVEfmt " + QByteArray(20, '\0') + "data" + QByteArray(4, '\0');
    // The RIFF size leaves out the first 8 bytes: 36 more header bytes plus 32000 of samples give
    // 32036.
    qToLittleEndian<quint32>(quint32(36 + samples.size()), wav.data() + 4);
    qToLittleEndian<quint32>(16, wav.data() + 16);
    qToLittleEndian<quint16>(1, wav.data() + 20); // PCM
    qToLittleEndian<quint16>(1, wav.data() + 22); // mono
    qToLittleEndian<quint32>(rate, wav.data() + 24);
    qToLittleEndian<quint32>(rate * 2, wav.data() + 28);
    qToLittleEndian<quint16>(2, wav.data() + 32);
    qToLittleEndian<quint16>(16, wav.data() + 34);
    qToLittleEndian<quint32>(quint32(samples.size()), wav.data() + 40);
    return wav + samples;
}

// QCoro::waitFor needs a default-constructible result, which a creation is not.
QCoro::Task<std::optional<RecognizerError>> creationError(QString variantName, ModelLoadControl control = {})
{
    // The name and the control are parameters by value, so they live in the coroutine's frame
    // while the creation is suspended.
    const RecognizerCreation created = co_await HubRecognizerFactory().create(variantName, std::move(control));
    if (created.ok())
        co_return std::nullopt;
    co_return created.error();
}

// A hub serving a test-written Whisper model as "openai/whisper-small", and the
// settings pointing the app at it.
class HubRecognizerFactoryTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        const QString written = home.path() + "/written-model";
        ASSERT_TRUE(writeTinyWhisperModel(written.toStdString()));
        for (const QString &name : QDir(written).entryList(QDir::Files)) {
            fake.addFile(repository, name, readFile(written + '/' + name), name.endsWith(".safetensors"));
            served.append(name);
        }
        HubSettings::setEndpoint(fake.endpoint());
        auto opened = AppDatabase::open(home.path() + "/quillora.sqlite");
        ASSERT_TRUE(opened.ok());
        database = std::move(opened).value();
        writeFile(home.path() + "/tone.wav", toneWav());
    }

    QString addVideo(const QString &name)
    {
        // One string fills the first two fields of the row. No file of that name is written here:
        // the tests pass tone.wav as the audio.
        const QString id = "file://" + home.path() + '/' + name;
        const std::int64_t now = nowSeconds();
        EXPECT_TRUE(database->insertVideo(Video{id, id, name, 0, 0, now, now, std::nullopt}).ok());
        return id;
    }

    FakeHub fake;
    QStringList served;
    std::unique_ptr<AppDatabase> database;
};

TEST_F(HubRecognizerFactoryTest, TheFirstTranscriptionDownloadsTheModelAndTheSecondReadsItFromDisk)
{
    {
        // The block ends the first service before the second is made, so the second has to load
        // the model anew.
        TranscriptionService service(*database, std::make_shared<HubRecognizerFactory>());
        QCoro::waitFor(service.transcribe(addVideo("first.wav"), home.path() + "/tone.wav"));

        EXPECT_TRUE(service.isModelLoaded()) << service.loadErrorMessage().toStdString();
        EXPECT_EQ(service.loadedModelName(), variant);
        EXPECT_TRUE(service.loadErrorMessage().isEmpty());
        // The engine ran on the downloaded weights (random ones, so the words are noise).
        EXPECT_TRUE(service.statusMessage().startsWith("Done — ")) << service.statusMessage().toStdString();
        EXPECT_GT(fake.requestCount(), 0);
        const QString folder = whisperModelsDirectory() + '/' + variant;
        for (const QString &name : served)
            EXPECT_TRUE(QFileInfo(folder + '/' + name).isFile()) << name.toStdString();
    }
    // Forgets the download's requests, so the zero expected at the end counts the second run
    // alone.
    fake.clearRequests();

    TranscriptionService later(*database, std::make_shared<HubRecognizerFactory>());
    QCoro::waitFor(later.transcribe(addVideo("second.wav"), home.path() + "/tone.wav"));

    EXPECT_TRUE(later.isModelLoaded()) << later.loadErrorMessage().toStdString();
    EXPECT_TRUE(later.statusMessage().startsWith("Done — ")) << later.statusMessage().toStdString();
    EXPECT_EQ(fake.requestCount(), 0);
}

TEST_F(HubRecognizerFactoryTest, AHubThatCannotBeReachedFailsTheLoadWithItsReason)
{
    {
        // The server goes away at the end of the block while its address stays in the settings,
        // which gives an endpoint with nobody listening.
        LocalHttpServer gone;
        HubSettings::setEndpoint(gone.baseUrl());
    }
    TranscriptionService service(*database, std::make_shared<HubRecognizerFactory>());

    QCoro::waitFor(service.ensureModelLoaded(variant));

    EXPECT_FALSE(service.isModelLoaded());
    EXPECT_TRUE(service.loadErrorMessage().startsWith("Model failed: The transcription model could not be downloaded"))
        << service.loadErrorMessage().toStdString();
    EXPECT_TRUE(service.loadErrorMessage().contains("could not be reached")) << service.loadErrorMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(whisperModelsDirectory() + '/' + variant + "/model.safetensors"));
}

TEST_F(HubRecognizerFactoryTest, TheDownloadReportsItsShareDoneAndEndsAsCancelledWhenAskedToStop)
{
    // Held through shared pointers that the callbacks copy, so the list and the flag live as long
    // as any copy of the control.
    const auto reported = std::make_shared<std::vector<double>>();
    const auto stop = std::make_shared<std::atomic_bool>(true);
    ModelLoadControl control;
    control.progress = [reported](double fraction) { reported->push_back(fraction); };
    control.isCancelled = [stop] { return stop->load(); };

    const std::optional<RecognizerError> stopped = QCoro::waitFor(creationError(variant, control));
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->kind, RecognizerError::Kind::Cancelled) << stopped->description().toStdString();
    EXPECT_EQ(stopped->description(), QStringLiteral("The transcription model download was cancelled."));

    // The same control is used again with the flag down. The list is not emptied in between, so
    // the sorted check spans what both runs reported.
    stop->store(false);
    const std::optional<RecognizerError> finished = QCoro::waitFor(creationError(variant, control));
    EXPECT_FALSE(finished.has_value()) << finished->description().toStdString();
    ASSERT_FALSE(reported->empty());
    EXPECT_TRUE(std::is_sorted(reported->begin(), reported->end()));
    EXPECT_DOUBLE_EQ(reported->back(), 1.0);
}

TEST_F(HubRecognizerFactoryTest, KnowsTheThreeVariantsAndNoOther)
{
    EXPECT_EQ(HubRecognizerFactory::repositoryOf("openai_whisper-small"), "openai/whisper-small");
    EXPECT_EQ(HubRecognizerFactory::repositoryOf("openai_whisper-medium"), "openai/whisper-medium");
    EXPECT_EQ(HubRecognizerFactory::repositoryOf("openai_whisper-large-v3_turbo"), "openai/whisper-large-v3-turbo");

    // The match is on the whole name: a known one behind ../ is unknown, and it is refused before
    // a request goes out.
    const std::optional<RecognizerError> unknown = QCoro::waitFor(creationError("../openai_whisper-small"));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->kind, RecognizerError::Kind::UnknownVariant);
    EXPECT_EQ(fake.requestCount(), 0);
}

} // namespace
} // namespace quillora::test
