/*
 * Keeps the latest video and notes inside the pending timer's callback, and replaces that timer on
 * every schedule.
 */
#include "player/searchindexdebounce.h"

namespace quillora {

void SearchIndexDebounce::schedule(Video video, std::vector<Note> notes)
{
    m_pending = m_clock.start(delay, false, [this, video = std::move(video), notes = std::move(notes)] {
        m_indexer(video, notes);
        m_pending.reset();
    });
}

} // namespace quillora
