#include "recording/mixer/audiomixer.h"
#include "recording/mixer/moviecombine.h"
#include "recording/mixer/trackmix.h"

#include "ai/awaittask.h"
#include "mixedmedia.h"
#include "support/temphome.h"
#include "transcription/ffmpeghandles.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace quillora {
namespace {

using AudioMixer::MixError;
using AudioMixer::MixFailure;
using AudioMixer::Track;

constexpr HostTime start = 100'000'000'000; // any moment of the host clock, 100 s after boot
const HostTime halfSecond = hostTimeForSeconds(0.5);

QByteArray digestOf(const QString &path)
{
    return QCryptographicHash::hash(test::readFile(path), QCryptographicHash::Sha256);
}

// Every input a test makes is checked at its end: still there, byte for byte.
class AudioMixerTest : public ::testing::Test {
protected:
    QString input(const QString &name)
    {
        const QString path = folder.filePath(name);
        m_inputs.append(path);
        return path;
    }
    QString destination() const { return folder.filePath(QStringLiteral("Session.m4a")); }

    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void TearDown() override
    {
        for (qsizetype i = 0; i < m_inputs.size(); ++i) {
            SCOPED_TRACE(m_inputs[i].toStdString());
            ASSERT_TRUE(QFile::exists(m_inputs[i]));
            if (i < m_digests.size()) {
                EXPECT_EQ(digestOf(m_inputs[i]), m_digests[i]);
            }
        }
    }
    // Notes what the inputs hold, once they are all made.
    void inputsMade()
    {
        for (const QString &path : m_inputs)
            m_digests.append(digestOf(path));
    }

    Result<void, MixFailure> mix(QList<Track> tracks)
    {
        inputsMade();
        return test::awaitTask(AudioMixer::mix(std::move(tracks), destination()));
    }

    QTemporaryDir folder;

private:
    QStringList m_inputs;
    QList<QByteArray> m_digests;
};

// A death test runs in a new process that runs the test again from its start, so
// what the dying process works on is the first process's, handed down by name; the
// second keeps what it was handed.
QString sharedWithChild(const char *name, const QString &value)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, QFile::encodeName(value));
    return qEnvironmentVariable(name);
}

// From here on a write past `bytes` ends the process, as a kill would.
void dieAtTheFileSizeLimit(rlim_t bytes)
{
    const rlimit limit{bytes, bytes};
    std::signal(SIGXFSZ, SIG_DFL);
    setrlimit(RLIMIT_FSIZE, &limit);
}

bool isNothingRecorded(const Result<void, MixFailure> &result)
{
    return !result && result.error().mixError() && result.error().mixError()->kind == MixError::Kind::NothingRecorded;
}

TEST_F(AudioMixerTest, AnEmptyListIsNothingRecordedAndLeavesTheDestination)
{
    test::writeFile(destination(), "an earlier recording");

    auto mixed = mix({});

    ASSERT_TRUE(isNothingRecorded(mixed));
    EXPECT_EQ(mixed.error().description(), QStringLiteral("Nothing was recorded."));
    EXPECT_EQ(test::readFile(destination()), QByteArray("an earlier recording"));
}

TEST_F(AudioMixerTest, TracksWithoutSoundAreLeftOutAndAloneGiveNothingRecorded)
{
    const QString movie = input(QStringLiteral("picture only.mov"));
    const QString empty = input(QStringLiteral("empty.caf"));
    test::writeNumberedMovie(movie, 1);
    test::writeEmptyCaf(empty);
    test::writeFile(destination(), "an earlier recording");

    auto mixed = mix({Track{movie, start}, Track{empty, start + halfSecond}});

    ASSERT_TRUE(isNothingRecorded(mixed));
    EXPECT_EQ(test::readFile(destination()), QByteArray("an earlier recording"));
}

TEST_F(AudioMixerTest, AFileThatIsNotMediaFailsTheMixWithItsReason)
{
    const QString tone = input(QStringLiteral("system.caf"));
    const QString notMedia = input(QStringLiteral("mic.caf"));
    test::writeToneCaf(tone, 440, 0.25, 1);
    test::writeFile(notMedia, "not a capture file at all");

    auto mixed = mix({Track{tone, start}, Track{notMedia, start}});

    ASSERT_FALSE(mixed);
    ASSERT_NE(mixed.error().mediaError(), nullptr);
    EXPECT_TRUE(mixed.error().description().startsWith(QStringLiteral("“mic.caf” could not be opened as audio or video (")))
        << mixed.error().description().toStdString();
    EXPECT_FALSE(QFile::exists(destination()));
}

// GIVEN one stereo tone at 44.1 kHz, WHEN it is mixed over an earlier file, THEN the
// file is replaced by AAC-LC at 48 kHz stereo holding the tone from the start.
TEST_F(AudioMixerTest, OneTrackIsPlacedAtTheStartOfAnAacFile)
{
    const QString tone = input(QStringLiteral("system.caf"));
    test::writeToneCaf(tone, 440, 0.25, 2, 2, 44100);
    test::writeFile(destination(), "an earlier recording");

    auto mixed = mix({Track{tone, start}});

    ASSERT_TRUE(mixed) << mixed.error().description().toStdString();
    const auto audio = test::decodeAudio(destination());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codecName, QStringLiteral("aac"));
    EXPECT_EQ(audio->profile, FF_PROFILE_AAC_LOW);
    EXPECT_EQ(audio->sampleRateHz, 48000);
    EXPECT_EQ(audio->channelCount, 2);
    EXPECT_NEAR(double(audio->bitRate), 128'000, 16'000);
    EXPECT_NEAR(double(audio->frameCount()) / 48000, 2.0, 1024.0 / 48000);
    EXPECT_LE(audio->firstLoudFrame(0.05f), 1024) << "within one AAC frame of the start";
    EXPECT_NEAR(audio->peak(0, 0.5, 1.5), 0.25, 0.03);
}

// A track that started half a second after the earliest begins 24000 samples in,
// whether the earliest is silent or is left out for holding no sound.
TEST_F(AudioMixerTest, ALaterTrackBeginsAtItsOffsetFromTheEarliestStart)
{
    const QString alone = input(QStringLiteral("alone.caf"));
    const QString silent = input(QStringLiteral("silent.caf"));
    const QString movie = input(QStringLiteral("picture only.mov"));
    const QString tone = input(QStringLiteral("tone.caf"));
    test::writeToneCaf(alone, 440, 0.25, 1);
    test::writeToneCaf(silent, 0, 0, 2);
    test::writeNumberedMovie(movie, 1);
    test::writeToneCaf(tone, 440, 0.25, 1);
    inputsMade();

    // The onset of the tone as the encoder renders it at 0, measured once.
    ASSERT_TRUE(test::awaitTask(AudioMixer::mix({Track{alone, start}}, destination())));
    const auto reference = test::decodeAudio(destination());
    ASSERT_TRUE(reference);
    const long onsetAtZero = reference->firstLoudFrame(0.05f);

    struct Case {
        const char *name;
        QString earliest;
    };
    for (const Case &c : {Case{"a silent earliest track", silent}, Case{"an earliest track without sound", movie}}) {
        SCOPED_TRACE(c.name);
        auto mixed = test::awaitTask(AudioMixer::mix({Track{c.earliest, start}, Track{tone, start + halfSecond}},
                                                     destination()));
        ASSERT_TRUE(mixed) << mixed.error().description().toStdString();
        const auto audio = test::decodeAudio(destination());
        ASSERT_TRUE(audio);
        EXPECT_NEAR(double(audio->firstLoudFrame(0.05f) - onsetAtZero), 24000.0, 1024.0);
    }
}

// Two tones of a quarter of full scale, in phase where they overlap, and the later one
// heard in mono: the mix is their plain sum in both channels, not their average.
TEST_F(AudioMixerTest, OverlappingTracksAreSummedAtTheirOwnLevel)
{
    const QString call = input(QStringLiteral("system.caf"));
    const QString microphone = input(QStringLiteral("mic.caf"));
    test::writeToneCaf(call, 440, 0.25, 2);
    test::writeToneCaf(microphone, 440, 0.25, 2, 1);

    auto mixed = mix({Track{call, start}, Track{microphone, start + hostTimeForSeconds(1.0)}});

    ASSERT_TRUE(mixed) << mixed.error().description().toStdString();
    const auto audio = test::decodeAudio(destination());
    ASSERT_TRUE(audio);
    EXPECT_NEAR(double(audio->frameCount()) / 48000, 3.0, 1024.0 / 48000) << "as long as the latest end";
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        EXPECT_NEAR(audio->peak(channel, 0.2, 0.8), 0.25, 0.03);
        EXPECT_NEAR(audio->peak(channel, 1.2, 1.8), 0.5, 0.05);
        EXPECT_NEAR(audio->peak(channel, 2.2, 2.8), 0.25, 0.03);
    }
}

// A file larger than the process may write: the write fails part-way, after the
// earlier file at the destination was removed.
TEST_F(AudioMixerTest, AFailedWriteLeavesNoDestination)
{
    const QString tone = input(QStringLiteral("system.caf"));
    test::writeToneCaf(tone, 440, 0.25, 10);
    test::writeFile(destination(), "an earlier recording");
    inputsMade();

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = 16 * 1024;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto mixed = test::awaitTask(AudioMixer::mix({Track{tone, start}}, destination()));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(mixed);
    ASSERT_NE(mixed.error().mixError(), nullptr);
    EXPECT_EQ(mixed.error().mixError()->kind, MixError::Kind::ExportFailed);
    EXPECT_EQ(mixed.error().description(), QStringLiteral("File too large."));
    EXPECT_FALSE(QFile::exists(destination()));
}

// The process dies part way through the write (here the system ends it at the file
// size limit, as a kill would): nothing is left under the recording's name, so no
// broken recording is ever taken for a finished one.
TEST_F(AudioMixerTest, AProcessKilledWhileMixingLeavesNothingUnderTheName)
{
    const QString tone = input(QStringLiteral("system.caf"));
    test::writeToneCaf(tone, 440, 0.25, 10);
    inputsMade();
    const QString input = sharedWithChild("QUILLORA_TEST_KILLED_MIX_INPUT", tone);
    const QString output = sharedWithChild("QUILLORA_TEST_KILLED_MIX_OUTPUT", destination());

    EXPECT_EXIT(
        {
            dieAtTheFileSizeLimit(16 * 1024);
            (void)AudioMixer::mixTracks({Track{input, start}}, output);
            std::exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");

    EXPECT_FALSE(QFile::exists(destination()));
}

// Holds the process's umask at the usual 022 while it lives: files FFmpeg creates
// itself would then be for everyone to read.
class UsualUmask {
public:
    UsualUmask() : m_before(umask(022)) {}
    ~UsualUmask() { umask(m_before); }

private:
    mode_t m_before;
};

// A call's sound is the user's alone, as its capture files are.
TEST_F(AudioMixerTest, TheMixIsTheUsersAlone)
{
    const UsualUmask usual;
    const QString tone = input(QStringLiteral("system.caf"));
    test::writeToneCaf(tone, 440, 0.25, 1);

    auto mixed = mix({Track{tone, start}});

    ASSERT_TRUE(mixed) << mixed.error().description().toStdString();
    EXPECT_EQ(test::modeOf(destination()), 0600);
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// A 6-second numbered movie and 6 seconds of mixed sound.
class CombineTest : public AudioMixerTest {
protected:
    void SetUp() override
    {
        AudioMixerTest::SetUp();
        movie = input(QStringLiteral("session-video.mov"));
        sound = input(QStringLiteral("Session.m4a"));
        test::writeNumberedMovie(movie, 6);
        test::writeToneM4a(sound, 6);
    }
    QString combined() const { return folder.filePath(QStringLiteral("Session.mov")); }

    Result<void, MixFailure> combine(const QString &video, HostTime videoStart, const QString &audio,
                                     HostTime audioStart)
    {
        inputsMade();
        return test::awaitTask(AudioMixer::combine(video, videoStart, audio, audioStart, combined()));
    }

    QString movie;
    QString sound;
};

// The picture keeps its place against the sound: at 0 when both started together,
// 2 s in when it started 2 s later, and its first 2 s hidden when it started 2 s
// earlier, so the first frame shown is the one taken at 2 s.
TEST_F(CombineTest, PlacesThePictureByTheDifferenceOfTheStarts)
{
    inputsMade();
    struct Case {
        const char *name;
        HostTime videoStart;
        double firstShownSeconds;
        int firstShownFrame;
    };
    const HostTime twoSeconds = hostTimeForSeconds(2.0);
    const Case cases[] = {
        {"equal starts", start, 0.0, 0},
        {"picture 2 s later", start + twoSeconds, 2.0, 0},
        {"picture 2 s earlier", start - twoSeconds, 0.0, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto combinedMovie = test::awaitTask(AudioMixer::combine(movie, c.videoStart, sound, start, combined()));
        ASSERT_TRUE(combinedMovie) << combinedMovie.error().description().toStdString();
        const auto picture = test::firstShownPicture(combined());
        ASSERT_TRUE(picture);
        EXPECT_NEAR(picture->seconds, c.firstShownSeconds, 0.05);
        EXPECT_EQ(picture->frameNumber, c.firstShownFrame);
        EXPECT_NEAR(test::firstPacketSeconds(combined(), false).value_or(-1), 0.0, 0.03) << "the sound stays at 0";
    }
}

TEST_F(CombineTest, APictureThatEndedBeforeTheSoundBeganFails)
{
    test::writeFile(combined(), "an earlier movie");
    inputsMade();
    for (double lead : {6.0, 7.5}) {
        SCOPED_TRACE(lead);
        auto combinedMovie = test::awaitTask(
            AudioMixer::combine(movie, start - hostTimeForSeconds(lead), sound, start, combined()));
        ASSERT_FALSE(combinedMovie);
        EXPECT_EQ(combinedMovie.error().description(), QStringLiteral("The video ended before the audio began."));
        EXPECT_EQ(test::readFile(combined()), QByteArray("an earlier movie"));
    }
}

TEST_F(CombineTest, AMovieWithoutPictureOrASoundWithoutAudioFails)
{
    inputsMade();
    struct Case {
        const char *name;
        QString video;
        QString audio;
    };
    for (const Case &c : {Case{"no picture", sound, sound}, Case{"no sound", movie, movie}}) {
        SCOPED_TRACE(c.name);
        auto combinedMovie = test::awaitTask(AudioMixer::combine(c.video, start, c.audio, start, combined()));
        ASSERT_FALSE(combinedMovie);
        EXPECT_EQ(combinedMovie.error().description(), QStringLiteral("The video or audio track is missing."));
        EXPECT_FALSE(QFile::exists(combined()));
    }
}

TEST_F(CombineTest, CopiesEveryPacketUnchanged)
{
    auto combinedMovie = combine(movie, start, sound, start);

    ASSERT_TRUE(combinedMovie) << combinedMovie.error().description().toStdString();
    EXPECT_EQ(test::packetPayloads(combined(), true), test::packetPayloads(movie, true));
    EXPECT_EQ(test::packetPayloads(combined(), false), test::packetPayloads(sound, false));
}

TEST_F(CombineTest, AProcessKilledWhileCombiningLeavesNothingUnderTheName)
{
    inputsMade();
    const QString video = sharedWithChild("QUILLORA_TEST_KILLED_COMBINE_VIDEO", movie);
    const QString audio = sharedWithChild("QUILLORA_TEST_KILLED_COMBINE_AUDIO", sound);
    const QString output = sharedWithChild("QUILLORA_TEST_KILLED_COMBINE_OUTPUT", combined());

    EXPECT_EXIT(
        {
            dieAtTheFileSizeLimit(8 * 1024);
            (void)AudioMixer::combineMovie(video, start, audio, start, output);
            std::exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");

    EXPECT_FALSE(QFile::exists(combined()));
}

TEST_F(CombineTest, KeepsTheRecordedWindowsRotation)
{
    const QString rotated = input(QStringLiteral("rotated.mov"));
    test::writeNumberedMovie(rotated, 3, 90);
    ASSERT_TRUE(test::displayRotation(rotated));

    auto combinedMovie = combine(rotated, start, sound, start);

    ASSERT_TRUE(combinedMovie) << combinedMovie.error().description().toStdString();
    EXPECT_EQ(test::displayRotation(combined()), test::displayRotation(rotated));
}

TEST_F(CombineTest, TheMovieIsTheUsersAlone)
{
    const UsualUmask usual;

    auto combinedMovie = combine(movie, start, sound, start);

    ASSERT_TRUE(combinedMovie) << combinedMovie.error().description().toStdString();
    EXPECT_EQ(test::modeOf(combined()), 0600);
}

} // namespace
} // namespace quillora
