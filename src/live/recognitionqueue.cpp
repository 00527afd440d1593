#include "live/recognitionqueue.h"

#include <QCoroFuture>
#include <QFuture>

namespace quillora {

std::shared_ptr<RecognitionQueue> RecognitionQueue::shared()
{
    static const auto queue = std::make_shared<RecognitionQueue>();
    return queue;
}

QCoro::Task<> RecognitionQueue::waitForTurn()
{
    if (!m_busy) {
        m_busy = true;
        co_return;
    }
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    m_waiting.push_back(turn);
    // The queue stays busy from one turn to the next: finishTurn hands it over.
    const QFuture<void> handedOver = turn->future();
    co_await handedOver;
}

void RecognitionQueue::finishTurn()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    const std::shared_ptr<QPromise<void>> next = m_waiting.front();
    m_waiting.pop_front();
    next->finish();
}

} // namespace quillora
