#pragma once

#include "live/liverecognizer.h"

#include <QHash>
#include <QPromise>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quillora {

// The recogniser's work for every live stream. Windows wait here under their stream
// and are recognised in batches: the oldest waiting window of each stream, the streams
// served least recently first, decoded side by side in one recogniser call; the next
// batch starts when one ends. At most one window waits for each stream that has work
// (a window waiting or being recognised): past that, the oldest waiting window of the
// stream with the most waiting is dropped. So when the machine cannot keep up every
// stream keeps its share, and what is transcribed stays recent instead of a backlog
// growing. GUI thread only.
class RecognitionQueue : public std::enable_shared_from_this<RecognitionQueue> {
public:
    // At most this many windows go into one batch: a decoder step of more rows no
    // longer reads each weight once for all of them.
    static constexpr size_t kMaxBatch = 8;

    struct Outcome {
        bool dropped = false;       // it never reached the recogniser
        std::optional<QString> text; // the recognised text, when there was speech
    };

    // The queue every live tab shares.
    static std::shared_ptr<RecognitionQueue> shared();

    RecognitionQueue() = default;
    // Windows still waiting are dropped.
    ~RecognitionQueue();
    RecognitionQueue(const RecognitionQueue &) = delete;
    RecognitionQueue &operator=(const RecognitionQueue &) = delete;

    // Resolves once the window has been recognised by `recognizer`, with the saved
    // speech model loaded first, or has been dropped. Windows of one recogniser share
    // batches; the queue must be held by a shared_ptr.
    QCoro::Task<Outcome> recognize(std::shared_ptr<LiveRecognizer> recognizer, QString stream,
                                   std::vector<float> samples);
    // Drops the stream's waiting windows: its tab has stopped.
    void forgetStream(const QString &stream);

    // Windows waiting, for every stream or for one (those being recognised not counted).
    size_t waitingCount() const;
    size_t waitingCount(const QString &stream) const;

private:
    struct Window {
        std::shared_ptr<LiveRecognizer> recognizer;
        std::vector<float> samples;
        std::shared_ptr<QPromise<Outcome>> outcome;
        std::uint64_t arrival = 0;
    };
    struct Stream {
        std::deque<Window> waiting;
        std::uint64_t lastServed = 0; // the batch that last took one of its windows; 0 for none
        bool inBatch = false;
        bool forgotten = false;
    };
    struct Batch {
        std::shared_ptr<LiveRecognizer> recognizer;
        std::vector<QString> streams;
        std::vector<Window> windows;
    };

    static void settle(Window &window, Outcome outcome);
    void dropOverflow();
    // The next batch, taken out of the waiting windows; none when nothing waits.
    std::optional<Batch> takeBatch();
    static QCoro::Task<> runBatches(std::shared_ptr<RecognitionQueue> self);

    QHash<QString, Stream> m_streams;
    std::uint64_t m_arrivals = 0;
    std::uint64_t m_batches = 0;
    bool m_running = false;
};

} // namespace quillora
