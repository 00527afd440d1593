/*
 * Pins the exact wording that capture errors show to the user. The first test runs a table of
 * stages and statuses through CaptureError; the second checks that CaptureStartError words either
 * a failed step or a failed file.
 */
#include "recording/capture/captureerror.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The messages in the order they are decided: no microphone first, then a blocked
// recording ('nope' or no output at any stage), then the stage and status of any
// other step.
TEST(CaptureError, MessagesInTheOrderTheyAreDecided)
{
    const QString blocked = QStringLiteral(
        "The computer's sound can't be recorded: the sound server refused, or it has no output device. — Check "
        "that PulseAudio or PipeWire is running with an output, then try again.");
    struct Case {
        const char *name;
        CaptureError error;
        QString message;
    };
    // The two blocked rows get there by different routes: “output device” by its stage, with a
    // status of -1, and “IO proc” by its status, whose four bytes spell 'nope'. The rest name
    // stage and status as given, signed, and status 0 still yields an error message.
    const Case cases[] = {
        {"no input", CaptureError::noInput(),
         QStringLiteral("No microphone is available. Plug one in, or turn off “Your microphone”.")},
        {"no output device", CaptureError::coreAudio("output device", -1), blocked},
        {"access refused at any stage", CaptureError::coreAudio("IO proc", 0x6E6F7065), blocked},
        {"another stage, negative status", CaptureError::coreAudio("tap", -6),
         QStringLiteral("Couldn't start recording (tap, error -6).")},
        {"a server code", CaptureError::coreAudio("select microphone", 5),
         QStringLiteral("Couldn't start recording (select microphone, error 5).")},
        {"status 0", CaptureError::coreAudio("tap format", 0),
         QStringLiteral("Couldn't start recording (tap format, error 0).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.message(), c.message);
    }
}

TEST(CaptureError, AStartFailureDescribesTheStepOrTheFile)
{
    const CaptureStartError step(CaptureError::coreAudio("start", 9));
    EXPECT_EQ(step.description(), QStringLiteral("Couldn't start recording (start, error 9)."));

    // A file failure carries no capture error, hence the null pointer below. Its text shows only
    // the last part of the path, with the system's reason in brackets.
    const CaptureStartError file(
        CaptureFileError{CaptureFileError::Kind::Create, QStringLiteral("/tmp/session/system.caf"), "Permission denied"});
    EXPECT_EQ(file.captureError(), nullptr);
    EXPECT_EQ(file.description(), QStringLiteral("The capture file “system.caf” couldn't be created (Permission denied)."));
}

} // namespace
} // namespace quillora
