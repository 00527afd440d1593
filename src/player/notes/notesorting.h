#pragma once

#include "store/note.h"

#include <vector>

namespace quillora {

// Notes by `timestampSeconds`, ascending; notes at the same time keep their order.
void sortNotesByTimestamp(std::vector<Note> &notes);

} // namespace quillora
