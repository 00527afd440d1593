#pragma once

#include <QPromise>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

namespace quillora {

// One recogniser pass at a time for every live stream, in the order windows asked.
// Five streams would otherwise run up to ten Whisper passes at once on one CPU, each
// slower than the stream. Each tab still admits at most two windows, so no more than
// ten ever wait. GUI thread only.
class RecognitionQueue {
public:
    // The queue every live tab shares.
    static std::shared_ptr<RecognitionQueue> shared();

    // Returns when no other pass runs and none asked earlier. The turn lasts until
    // finishTurn(), which every caller makes exactly once.
    QCoro::Task<> waitForTurn();
    void finishTurn();

    // Passes waiting for their turn (the running one not counted).
    size_t waitingCount() const { return m_waiting.size(); }

private:
    bool m_busy = false;
    std::deque<std::shared_ptr<QPromise<void>>> m_waiting;
};

} // namespace quillora
