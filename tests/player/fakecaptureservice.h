#pragma once

#include "player/framecaptureservice.h"
#include "store/appdatabase.h"

#include <QCoroFuture>
#include <QPromise>

#include <memory>
#include <vector>

namespace quillora::test {

// A gate a fake operation waits at until the test opens it.
class Gate {
public:
    Gate() { m_promise.start(); }
    QFuture<void> passed() { return m_promise.future(); }
    void open()
    {
        if (!m_promise.future().isFinished())
            m_promise.finish();
    }

private:
    QPromise<void> m_promise;
};

// Frame capture that records what the player model asks and stores a plain row for
// each capture, so the model's reload finds it. Its image and interval operations
// wait at gates while the test holds them.
class FakeCaptureService final : public FrameCaptureService {
public:
    explicit FakeCaptureService(AppDatabase &database) : m_database(database) {}

    struct Capture {
        QString videoId;
        double seconds;
        bool useAI;
    };
    struct Interval {
        QString mediaPath;
        QString videoId;
        double durationSeconds;
        double intervalSeconds;
    };

    QCoro::Task<QImage> generateFrameImage(QString mediaPath, double seconds) override
    {
        imageRequests.push_back({mediaPath, seconds});
        const std::shared_ptr<Gate> gate = imageGate;
        if (gate) {
            QFuture<void> passed = gate->passed();
            co_await passed;
        }
        QImage answer = image;
        co_return answer;
    }

    QCoro::Task<std::optional<CapturedFrame>> captureFrame(QImage, QString videoId, double seconds, bool useAI) override
    {
        captures.push_back({videoId, seconds, useAI});
        CapturedFrame frame{QStringLiteral("capture-%1").arg(captures.size()), videoId, seconds,
                            QStringLiteral("/captures/capture-%1.png").arg(captures.size()), std::nullopt,
                            std::nullopt, 1};
        const bool stored = m_database.insertCapturedFrame(frame).ok();
        co_return stored ? std::optional<CapturedFrame>(frame) : std::nullopt;
    }

    QCoro::Task<std::vector<CapturedFrame>> captureFramesAtInterval(QString mediaPath, QString videoId,
                                                                   double durationSeconds,
                                                                   double intervalSeconds) override
    {
        intervals.push_back({mediaPath, videoId, durationSeconds, intervalSeconds});
        const std::shared_ptr<Gate> gate = intervalGate;
        if (gate) {
            QFuture<void> passed = gate->passed();
            co_await passed;
        }
        co_return std::vector<CapturedFrame>{};
    }

    void deleteImageFile(const QString &path) override { deletedImages.append(path); }

    // What generateFrameImage answers; a null image stands for a frame that cannot be made.
    QImage image = QImage(4, 4, QImage::Format_RGB32);
    std::shared_ptr<Gate> imageGate;
    std::shared_ptr<Gate> intervalGate;
    std::vector<std::pair<QString, double>> imageRequests;
    std::vector<Capture> captures;
    std::vector<Interval> intervals;
    QStringList deletedImages;

private:
    AppDatabase &m_database;
};

} // namespace quillora::test
