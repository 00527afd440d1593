#pragma once

#include "fakemirrorparts.h"
#include "fakerecorderparts.h"
#include "recording/mirror/windowmirror.h"
#include "recording/session/sessionmodel.h"

#include "export/exportfeedback.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace quillora::test {

// A mix that holds the recorder in `finishing` until the test lets it go, then
// writes its destination as the fake mixer does.
struct HeldMix {
    PendingAccess gate;
    int held = 0;
    bool holding = true; // false lets every later mix through at once

    std::function<QCoro::Task<Result<void, AudioMixer::MixFailure>>(QList<AudioMixer::Track>, QString)> mix();
};

// Alerts noted and answered "Done".
class NotedFeedback final : public ExportFeedback {
public:
    int showAlert(const Alert &alert) override
    {
        alerts.push_back(alert);
        return 0;
    }
    void revealFile(const QString &) override {}

    std::vector<Alert> alerts;
};

// One session for the session pages' tests: a recorder with fake captures that hear
// sound, a mirror with a fake picker and frame sources, a notes-only writer that
// writes its file, noted alerts and a closing the test sees. The system's temporary
// folder is the fixture's.
class SessionFixture {
public:
    enum class Mirror {
        fake, // the fake picker and frame sources
        real, // Quillora's own picker and X11 windows
    };
    explicit SessionFixture(Mirror mirror = Mirror::fake);
    ~SessionFixture();

    // Picks window 7 of `size` in the fake picker and delivers one frame of `colour`.
    void mirrorAWindow(QColor colour = QColor(0x2d8cff), QSize size = QSize(640, 360));
    void tickAt(double seconds);

    QTemporaryDir temp;
    QByteArray previousTemp;
    FakeRecorderParts fake;
    HeldMix heldMix; // lets every mix through until told to hold
    std::unique_ptr<SessionRecorder> recorder;
    FakePicker *picker = nullptr;
    std::vector<std::shared_ptr<SourceRecord>> sources;
    std::shared_ptr<NotedFeedback> feedback = std::make_shared<NotedFeedback>();
    std::vector<SessionResult> results;
    int closed = 0;
    std::unique_ptr<SessionModel> model;
};

} // namespace quillora::test
