#pragma once

#include "recording/recorder/sessionrecorder.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

namespace quillora::test {

// What one fake capture does, set by the test, and what was done to it. Captures
// start and stop on worker threads while the test reads them, hence the lock.
struct FakeCaptureScript {
    std::optional<CaptureStartError> startFailure;
    QByteArray fileContents = QByteArray(8192, 's'); // written into its file at start
    CaptureWriteStatus status;
    std::vector<float> peaks; // one per tick, the last one repeated; none gives 0
    std::optional<HostTime> firstBufferHostTime;

    bool started = false;
    bool stopped = false;
    std::optional<std::uint32_t> deviceId;

    mutable std::mutex lock;
};

class FakeCapture final : public RecorderCapture {
public:
    explicit FakeCapture(std::shared_ptr<FakeCaptureScript> script) : m_script(std::move(script)) {}

    Result<void, CaptureStartError> start(const QString &filePath) override;
    std::optional<AudioMixer::Track> stop() override;
    CaptureWriteStatus writeStatus() const override;
    float takePeak() override;

private:
    std::shared_ptr<FakeCaptureScript> m_script;
    QString m_path;
    size_t m_tick = 0;
};

// A clock the test moves by hand; both clocks move together.
class FakeClock final : public RecorderClock {
public:
    QDateTime wallTime() const override { return wall.addMSecs(qint64(elapsedSeconds * 1000)); }
    HostTime hostTime() const override { return hostTimeForSeconds(100 + elapsedSeconds); }

    QDateTime wall = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 12));
    double elapsedSeconds = 0;
};

// A microphone-access step that answers once the test says so.
class PendingAccess : public QObject {
    Q_OBJECT
public:
    QCoro::Task<bool> ask();
    void answer(bool granted);
    int asked = 0;

signals:
    void answered(bool granted);
};

// The parts of a recorder under test: fake captures, a clock and a mixer that only
// records what it was asked (and fails when told to), and an access step that grants.
struct FakeRecorderParts {
    std::shared_ptr<FakeCaptureScript> system = std::make_shared<FakeCaptureScript>();
    std::shared_ptr<FakeCaptureScript> mic = std::make_shared<FakeCaptureScript>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    QList<AudioInputDevice> inputs;
    std::optional<AudioMixer::MixFailure> mixFailure;
    // What a successful mix writes at its destination; "mixed" by default.
    std::function<void(const QString &destination)> writeMix;
    int systemCapturesMade = 0;
    int micCapturesMade = 0;
    int accessAsked = 0;
    QList<QList<AudioMixer::Track>> mixes;

    SessionRecorder::Parts parts();
};

} // namespace quillora::test
