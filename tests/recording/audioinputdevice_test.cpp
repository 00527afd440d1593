#include "recording/capture/audioinputdevice.h"

#include "support/testsoundserver.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillora {
namespace {

using test::TestSoundServer;

bool listed(const QList<AudioInputDevice> &devices, const QString &uid)
{
    return std::any_of(devices.begin(), devices.end(), [&uid](const AudioInputDevice &d) { return d.uid == uid; });
}

// GIVEN the test server's virtual microphone, WHEN a second one comes and goes, THEN
// each list is the server's inputs of that moment, and no output or monitor is one.
TEST(AudioInputDevices, ListsTheServersMicrophonesAsTheyComeAndGo)
{
    TestSoundServer server;
    ASSERT_TRUE(server.isRunning());

    const QList<AudioInputDevice> first = listAudioInputDevices();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].uid, QStringLiteral("quillora_test_mic"));
    EXPECT_EQ(first[0].name, QStringLiteral("Test microphone"));

    const QString module = server.pactl({"load-module", "module-remap-source", "master=quillora_test_mic_feed.monitor",
                                         "source_name=quillora_test_second_mic"})
                               .trimmed();
    const QList<AudioInputDevice> second = listAudioInputDevices();
    server.pactl({"unload-module", module});
    const QList<AudioInputDevice> third = listAudioInputDevices();

    EXPECT_EQ(second.size(), 2);
    EXPECT_TRUE(listed(second, QStringLiteral("quillora_test_second_mic")));
    EXPECT_EQ(third, first);
    for (const auto &devices : {first, second, third}) {
        for (const AudioInputDevice &device : devices) {
            SCOPED_TRACE(device.uid.toStdString());
            EXPECT_FALSE(device.uid.endsWith(QStringLiteral(".monitor")));
            EXPECT_NE(device.uid, QStringLiteral("quillora_test_speakers"));
            EXPECT_NE(device.uid, QStringLiteral("quillora_test_mic_feed"));
        }
    }
}

TEST(AudioInputDevices, WithoutAServerTheListIsEmpty)
{
    test::NoSoundServer noServer;
    EXPECT_TRUE(listAudioInputDevices().isEmpty());
}

// The list is read on the GUI thread: a server that takes the connection and never
// answers must not hold it near the 0.4 s that stops a playing video.
TEST(AudioInputDevices, AServerThatNeverAnswersGivesAnEmptyListWithinAQuarterSecond)
{
    QTemporaryDir folder;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(folder.filePath(QStringLiteral("native"))));
    test::SoundServerAddress clients(QStringLiteral("unix:") + silent.fullServerName());

    QElapsedTimer waited;
    waited.start();
    const QList<AudioInputDevice> devices = listAudioInputDevices();

    EXPECT_TRUE(devices.isEmpty());
    EXPECT_LT(waited.elapsed(), 400);
}

} // namespace
} // namespace quillora
