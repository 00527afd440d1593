#pragma once

#include "player/clock.h"
#include "store/note.h"
#include "store/video.h"

#include <functional>
#include <memory>
#include <vector>

namespace quillora {

// Hands a video and its notes to the system-search index 2 seconds after the last
// change, so a burst of note edits re-indexes once, with the state of the last one.
class SearchIndexDebounce {
public:
    using Indexer = std::function<void(const Video &video, const std::vector<Note> &notes)>;
    static constexpr std::chrono::milliseconds delay{2000};

    SearchIndexDebounce(Clock &clock, Indexer indexer) : m_clock(clock), m_indexer(std::move(indexer)) {}

    // Replaces the pending update with one for these copies.
    void schedule(Video video, std::vector<Note> notes);

private:
    Clock &m_clock;
    Indexer m_indexer;
    std::unique_ptr<ClockTimer> m_pending;
};

} // namespace quillora
