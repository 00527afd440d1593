/*
 * Puts notes in time order in place, with a stable sort that compares only times.
 */
#include "player/notes/notesorting.h"

#include <algorithm>

namespace quillora {

void sortNotesByTimestamp(std::vector<Note> &notes)
{
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note &a, const Note &b) { return a.timestampSeconds < b.timestampSeconds; });
}

} // namespace quillora
