/*
 * Collects audio windows from several streams and has them recognised in batches, one batch at a
 * time. recognize() queues a window with a promise, trims the excess, starts the batch loop if
 * none is running and waits on the future. runBatches() then takes batches until nothing waits and
 * fulfils their promises. Dropped windows are settled through the same promise, so their callers
 * resume too. The state has no lock and relies on a single thread, but it can change at each
 * co_await.
 */
#include "live/recognitionqueue.h"

#include "transcription/whispermodel.h"

#include <QCoroFuture>
#include <QFuture>

#include <algorithm>
#include <tuple>

// NOTE: every awaited task and future below is a named local. GCC 12 destroys the
// temporaries of a co_await operand twice, so `co_await f(...)` with a temporary
// corrupts the heap.

namespace quillora {

std::shared_ptr<RecognitionQueue> RecognitionQueue::shared()
{
    static const auto queue = std::make_shared<RecognitionQueue>();
    return queue;
}

RecognitionQueue::~RecognitionQueue()
{
    for (Stream &stream : m_streams)
        for (Window &window : stream.waiting)
            settle(window, Outcome{true, std::nullopt});
}

void RecognitionQueue::settle(Window &window, Outcome outcome)
{
    window.outcome->addResult(std::move(outcome));
    window.outcome->finish();
}

QCoro::Task<RecognitionQueue::Outcome> RecognitionQueue::recognize(std::shared_ptr<LiveRecognizer> recognizer,
                                                                   QString stream, std::vector<float> samples)
{
    auto outcome = std::make_shared<QPromise<Outcome>>();
    outcome->start();
    const QFuture<Outcome> settled = outcome->future();
    Stream &waitingFor = m_streams[stream];
    // A stream that returns while its last window is still being recognised must not be erased
    // when that batch ends.
    waitingFor.forgotten = false;
    waitingFor.waiting.push_back({std::move(recognizer), std::move(samples), outcome, ++m_arrivals});
    dropOverflow();
    if (!m_running) {
        // Set before the call, because the task starts running at once and clears the flag itself
        // when it ends. The task object can go at the end of this block: the coroutine holds its
        // own shared_ptr, which keeps the queue alive.
        m_running = true;
        QCoro::Task<> batches = runBatches(shared_from_this());
    }
    // After this wait only locals are used, so the queue may be gone by then.
    Outcome result = co_await settled;
    co_return result;
}

void RecognitionQueue::forgetStream(const QString &stream)
{
    const auto found = m_streams.find(stream);
    if (found == m_streams.end())
        return;
    for (Window &window : found->waiting)
        settle(window, Outcome{true, std::nullopt});
    found->waiting.clear();
    if (found->inBatch)
        found->forgotten = true; // erased when its batch ends
    else
        m_streams.erase(found);
}

size_t RecognitionQueue::waitingCount() const
{
    size_t count = 0;
    for (const Stream &stream : m_streams)
        count += stream.waiting.size();
    return count;
}

size_t RecognitionQueue::waitingCount(const QString &stream) const
{
    // A const lookup, so asking after an unknown stream adds no entry.
    const auto found = m_streams.constFind(stream);
    return found == m_streams.cend() ? 0 : found->waiting.size();
}

void RecognitionQueue::dropOverflow()
{
    for (;;) {
        size_t waiting = 0, withWork = 0;
        Stream *fullest = nullptr;
        for (Stream &stream : m_streams) {
            waiting += stream.waiting.size();
            withWork += (stream.inBatch || !stream.waiting.empty()) ? 1 : 0;
            // The most waiting; between equals, the one whose oldest window came first.
            if (!stream.waiting.empty() &&
                (!fullest || stream.waiting.size() > fullest->waiting.size() ||
                 (stream.waiting.size() == fullest->waiting.size() &&
                  stream.waiting.front().arrival < fullest->waiting.front().arrival)))
                fullest = &stream;
        }
        // More waiting windows than streams with work means some stream has at least two, so a
        // stream's newest window is never the one dropped. With three waiting for A and only a
        // window in the batch for B, 3 exceeds 2 and A's oldest goes.
        if (waiting <= withWork || !fullest)
            return;
        settle(fullest->waiting.front(), Outcome{true, std::nullopt});
        fullest->waiting.pop_front();
    }
}

std::optional<RecognitionQueue::Batch> RecognitionQueue::takeBatch()
{
    // The pointers into the hash hold because nothing is inserted or erased before this method
    // returns.
    std::vector<std::pair<QString, Stream *>> ready;
    for (auto it = m_streams.begin(); it != m_streams.end(); ++it)
        if (!it->waiting.empty())
            ready.emplace_back(it.key(), &*it);
    if (ready.empty())
        return std::nullopt;
    // Least recently served first, then earliest arrival. Streams last served in batches 5, 3 and
    // 0 (never) come out as 0, 3, 5.
    std::sort(ready.begin(), ready.end(), [](const auto &a, const auto &b) {
        return std::tuple(a.second->lastServed, a.second->waiting.front().arrival) <
               std::tuple(b.second->lastServed, b.second->waiting.front().arrival);
    });
    Batch batch;
    // The first stream in order chooses the recogniser, so a batch has at least one window.
    // Streams passed over keep their old lastServed and so move ahead of those served now.
    batch.recognizer = ready.front().second->waiting.front().recognizer;
    ++m_batches;
    for (auto &[name, stream] : ready) {
        if (batch.windows.size() == kMaxBatch)
            break;
        if (stream->waiting.front().recognizer != batch.recognizer)
            continue;
        batch.streams.push_back(name);
        batch.windows.push_back(std::move(stream->waiting.front()));
        stream->waiting.pop_front();
        stream->lastServed = m_batches;
        stream->inBatch = true;
    }
    return batch;
}

QCoro::Task<> RecognitionQueue::runBatches(std::shared_ptr<RecognitionQueue> self)
{
    while (std::optional<Batch> batch = self->takeBatch()) {
        // The saved model is read again for every batch: the user may have switched.
        QCoro::Task<> loading = batch->recognizer->ensureModelLoaded(WhisperModel::loadSaved().rawValue());
        co_await loading;
        std::vector<std::vector<float>> samples;
        for (Window &window : batch->windows)
            samples.push_back(std::move(window.samples));
        QCoro::Task<std::vector<std::optional<QString>>> recognizing =
            batch->recognizer->transcribeWindows(std::move(samples));
        const std::vector<std::optional<QString>> texts = co_await recognizing;
        for (size_t i = 0; i < batch->windows.size(); ++i) {
            // Looked up again by name: during the waits above, new streams may have been inserted,
            // which can move the hash's entries.
            const auto stream = self->m_streams.find(batch->streams[i]);
            if (stream != self->m_streams.end()) {
                stream->inBatch = false;
                if (stream->forgotten && stream->waiting.empty())
                    self->m_streams.erase(stream);
            }
            // If fewer texts than windows come back, the rest settle as not dropped and without
            // text.
            settle(batch->windows[i], Outcome{false, i < texts.size() ? texts[i] : std::nullopt});
        }
    }
    // No co_await lies between the takeBatch() that found nothing and this line, so no window can
    // arrive in between and be left without a loop.
    self->m_running = false;
}

} // namespace quillora
