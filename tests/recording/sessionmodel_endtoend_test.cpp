/*
 * Runs one video session with real parts, against an X server and a sound server that the test
 * starts for itself. A helper window and a played tone stand in for the meeting. The window is
 * picked, the session started, a note, a mark and a screenshot are made, and the session is
 * stopped. The movie is then opened as a media file to compare its streams, and the result, the
 * folder and the summary are checked.
 */
#include "recording/session/sessionmodel.h"

#include "ai/awaittask.h"
#include "export/exportfeedback.h"
#include "helperwindow.h"
#include "mediareading.h"
#include "recording/mirror/windowmirror.h"
#include "recording/recorder/sessionrecorder.h"
#include "support/environmentoverride.h"
#include "support/temphome.h"
#include "support/testsoundserver.h"
#include "support/testxserver.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Answers 0, the first button, which is "Done", so no copy of the recording is asked for.
class NoteAlerts final : public ExportFeedback {
public:
    int showAlert(const Alert &alert) override
    {
        alerts.push_back(alert);
        return 0;
    }
    void revealFile(const QString &) override {}
    std::vector<Alert> alerts;
};

// GIVEN a meeting window on an X server of the test's own and a call's sound on a
// sound server of its own, WHEN a four-second "Video + audio" session takes a note, a
// mark and a screenshot, THEN one movie with the window's picture and the sound is in
// the recordings folder, its parts gone, and the result holds the notes and capture.
TEST(SessionEndToEnd, AVideoSessionDeliversOneMovieWithPictureAndSound)
{
    test::TempHome home;
    QTemporaryDir temp;
    // Set before the recorder and the model exist, so temporary files they make go to a folder
    // that is removed with the test.
    test::EnvironmentOverride temporaryFolder{"TMPDIR", QFile::encodeName(temp.path())};
    test::TestSoundServer sound;
    ASSERT_TRUE(sound.isRunning());
    test::TestXServer display;
    ASSERT_TRUE(display.isRunning());
    // One flat colour, so a single pixel of the screenshot is enough to tell that it shows this
    // window.
    test::HelperWindow meeting(QStringLiteral("Weekly sync"), QColor(0x2d8cff), QSize(640, 360));
    test::TonePlayer call(sound, test::TestSoundServer::speakers);

    // Empty parts leave the recorder to its own captures and mixing. The model's mirror and
    // combining are left unset below for the same reason, so no fake stands between the servers
    // and the movie.
    SessionRecorder recorder{SessionRecorder::Parts{}};
    auto alerts = std::make_shared<NoteAlerts>();
    std::vector<SessionResult> results;
    SessionModel::Parts parts;
    parts.recorder = &recorder;
    parts.feedback = alerts;
    parts.saveRecordingCopy = [](const QString &) {};
    SessionModel model([&results](SessionResult result) { results.push_back(std::move(result)); }, std::move(parts));
    bool closed = false;
    model.setClose([&closed] { closed = true; });

    model.setSaveFormat(SessionModel::SaveFormat::video);
    model.mirror()->pickWindow();
    // The helper is the one window on this X server, so the picker has exactly one row and row 0
    // is the meeting.
    ASSERT_TRUE(model.mirror()->pickerModel() && model.mirror()->pickerModel()->rowCount() == 1);
    model.mirror()->pickerModel()->pick(0);
    // A video session started before a window is mirrored records sound alone, so the first frame
    // must be there before the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.mirror()->surface().isNull(); }, test::waitCeiling()));

    test::awaitTask(model.startSession());
    ASSERT_EQ(model.phase(), SessionModel::Phase::live) << model.error().toStdString();
    ASSERT_TRUE(model.videoTempURL());
    // Copied now because the model forgets the path once the session has ended, and the test still
    // has to see that the file is gone.
    const QString temporaryMovie = *model.videoTempURL();
    call.play(1000, 3.0, 0.6);
    // This second passes before the note and the mark, so the mark's time can be checked to be
    // above 0.5. With the three seconds below it makes up the four of the session.
    QTest::qWait(1000);
    model.setDraft(QStringLiteral("Agenda agreed"));
    model.commitDraft();
    model.markMoment();
    model.captureScreenshot();
    QTest::qWait(3000);
    test::awaitTask(model.stopSession());

    ASSERT_EQ(results.size(), 1u) << model.error().toStdString();
    const SessionResult &result = results[0];
    const QString movie = result.recording.toLocalFile();
    EXPECT_TRUE(result.hasAudio);
    EXPECT_EQ(QFileInfo(movie).suffix(), QStringLiteral("mov"));
    EXPECT_EQ(QFileInfo(movie).absolutePath(), home.applicationFolder() + QStringLiteral("/recordings"));
    // Exactly one file may be left, so the M4A that went into the movie has to be gone from the
    // folder.
    EXPECT_EQ(QDir(QFileInfo(movie).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(movie).fileName()})
        << "the M4A is gone";
    EXPECT_FALSE(QFileInfo::exists(temporaryMovie));
    EXPECT_TRUE(model.error().isEmpty()) << model.error().toStdString();
    auto format = test::openInput(movie);
    ASSERT_TRUE(format);
    const int picture = test::firstStreamOf(*format, AVMEDIA_TYPE_VIDEO);
    const int soundtrack = test::firstStreamOf(*format, AVMEDIA_TYPE_AUDIO);
    ASSERT_GE(picture, 0);
    ASSERT_GE(soundtrack, 0);
    // The movie stops taking frames when the sound stops, not once the sound is mixed.
    const auto endOf = [&format](int index) {
        const AVStream &stream = *format->streams[index];
        // A stream without a known start carries AV_NOPTS_VALUE, a huge negative number. Counted
        // as it stands, it would put the end far before zero.
        const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
        // Start and duration count units of the stream's own time base, and picture and sound may
        // use different ones. Both are turned into seconds to compare them: 60000 units of 1/15000
        // s end at 4.0 s.
        return double(start + stream.duration) * av_q2d(stream.time_base);
    };
    // The picture may outlast the sound by at most 0.2 s. Frames still taken while the sound was
    // being mixed would push it past that.
    EXPECT_LE(endOf(picture), endOf(soundtrack) + 0.2)
        << "the picture ends at " << endOf(picture) << " s, the sound at " << endOf(soundtrack) << " s";

    // Notes and marks share this list, in the order they were made, while the screenshot goes to
    // captures.
    ASSERT_EQ(result.notes.size(), 2u);
    EXPECT_EQ(result.notes[0].text, QStringLiteral("Agenda agreed"));
    EXPECT_EQ(result.notes[1].text, QStringLiteral("\u2B50 Key moment"));
    EXPECT_GT(result.notes[1].time, 0.5);
    ASSERT_EQ(result.captures.size(), 1u);
    EXPECT_EQ(result.captures[0].image.size(), QSize(640, 360));
    // The pixel in the middle of a 640 × 360 picture, well clear of the window's edges.
    EXPECT_EQ(result.captures[0].image.pixelColor(320, 180), QColor(0x2d8cff));
    EXPECT_TRUE(closed);
    ASSERT_EQ(alerts->alerts.size(), 1u);
    // The two entries of notes are told apart here: one counts as a note, the other as a key
    // moment.
    EXPECT_TRUE(alerts->alerts[0].informativeText.contains(QStringLiteral(" video · 1 note · 1 screenshot · 1 key moment")))
        << alerts->alerts[0].informativeText.toStdString();
}

} // namespace
} // namespace quillora
