/*
 * Keeps the newest heard and transcribed positions of a stream, plus the times of dropped windows,
 * and works out lag and recent skips from them on request.
 */
#include "live/transcriptprogress.h"

#include <algorithm>

namespace quillora {

void TranscriptProgress::windowHeard(double startSeconds, double endSeconds)
{
    // Gives the lag a finite base before anything is recognised: with 0 to 5 heard, the lag at 7
    // is 7.
    if (m_transcribedUpTo == kNone)
        m_transcribedUpTo = startSeconds;
    m_heardUpTo = std::max(m_heardUpTo, endSeconds);
    m_windowSeconds = endSeconds - startSeconds;
}

void TranscriptProgress::windowRecognised(double endSeconds)
{
    m_transcribedUpTo = std::max(m_transcribedUpTo, endSeconds);
}

void TranscriptProgress::windowDropped(double endSeconds)
{
    m_skippedAt.push_back(endSeconds);
}

double TranscriptProgress::lagAt(double nowSeconds) const
{
    // With windows of 5 s last heard up to 20, lag is still reported at 30 but is 0 at 31.
    if (m_heardUpTo == kNone || nowSeconds - m_heardUpTo > 2 * m_windowSeconds)
        return 0;
    return std::max(0.0, nowSeconds - m_transcribedUpTo);
}

int TranscriptProgress::skippedWithinMinute(double nowSeconds)
{
    // Stopping at the first recent entry relies on drops being recorded in time order. One exactly
    // 60 s old still counts.
    while (!m_skippedAt.empty() && m_skippedAt.front() < nowSeconds - kSkipMemorySeconds)
        m_skippedAt.pop_front();
    return int(m_skippedAt.size());
}

} // namespace quillora
