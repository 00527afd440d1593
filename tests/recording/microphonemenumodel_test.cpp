/*
 * Checks that the microphone menu and a SessionRecorder stay in step: the recorder's inputs become
 * rows, a chosen row becomes the recorder's selection, and a refresh that loses the selected input
 * moves the menu back. The inputs come from a fake, which a test can change before it calls
 * refreshInputs.
 */
#include "recording/views/microphonemenumodel.h"

#include "fakerecorderparts.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// A recorder that knows two microphones, a headset and a webcam's.
class MicrophoneMenuModelTest : public ::testing::Test {
protected:
    MicrophoneMenuModelTest()
    {
        fake.inputs = {{7, QStringLiteral("alsa_input.usb-headset"), QStringLiteral("USB Headset")},
                       {9, QStringLiteral("alsa_input.webcam"), QStringLiteral("Webcam Microphone")}};
        recorder.refreshInputs();
        menu.setRecorder(&recorder);
    }
    QStringList names() const
    {
        QStringList shown;
        for (int row = 0; row < menu.rowCount(); ++row)
            shown.append(menu.data(menu.index(row), MicrophoneMenuModel::NameRole).toString());
        return shown;
    }

    // The order matters: the recorder is built from the fake's parts, and the menu, declared last,
    // is destroyed before the recorder it was given.
    test::FakeRecorderParts fake;
    SessionRecorder recorder{fake.parts()};
    MicrophoneMenuModel menu;
};

TEST_F(MicrophoneMenuModelTest, TheSystemDefaultComesFirstThenTheInputsInOrder)
{
    EXPECT_EQ(names(), QStringList({QStringLiteral("System default"), QStringLiteral("USB Headset"),
                                    QStringLiteral("Webcam Microphone")}));
    EXPECT_EQ(menu.data(menu.index(0), MicrophoneMenuModel::UidRole).toString(), QString());
    EXPECT_EQ(menu.currentIndex(), 0);
}

TEST_F(MicrophoneMenuModelTest, ChoosingARowSelectsItsMicrophoneAndTheDefaultSelectsNone)
{
    // The default takes row 0, so input i sits in row i + 1: row 2 is inputs[1], the webcam.
    menu.choose(2);
    EXPECT_EQ(recorder.selectedInputUID(), QStringLiteral("alsa_input.webcam"));
    EXPECT_EQ(menu.currentIndex(), 2);

    menu.choose(5);
    EXPECT_EQ(recorder.selectedInputUID(), QStringLiteral("alsa_input.webcam")) << "a row outside the list";

    menu.choose(0);
    EXPECT_EQ(recorder.selectedInputUID(), QString());
    EXPECT_EQ(menu.currentIndex(), 0);
}

TEST_F(MicrophoneMenuModelTest, AVanishedMicrophoneFallsBackToTheSystemDefault)
{
    menu.choose(1);
    QSignalSpy moved(&menu, &MicrophoneMenuModel::currentIndexChanged);
    // The webcam now moves up to row 1, the row that was chosen. A menu that merely kept its index
    // would switch to the webcam unasked.
    fake.inputs.removeFirst();

    recorder.refreshInputs();

    EXPECT_EQ(names(), QStringList({QStringLiteral("System default"), QStringLiteral("Webcam Microphone")}));
    EXPECT_EQ(menu.currentIndex(), 0);
    EXPECT_EQ(recorder.selectedInputUID(), QString());
    EXPECT_FALSE(moved.isEmpty());
}

} // namespace
} // namespace quillora
