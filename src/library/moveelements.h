#pragma once

#include <algorithm>
#include <vector>

namespace quillora {

// A list drag's move: the elements at `fromOffsets` leave their places and land,
// in their old relative order, before the element that was at `toOffset` (an
// index into the list before the move; the list's size for the end). Offsets out
// of range are ignored.
template <typename T>
std::vector<T> moveElements(const std::vector<T> &list, std::vector<int> fromOffsets, int toOffset)
{
    const int size = int(list.size());
    std::erase_if(fromOffsets, [size](int offset) { return offset < 0 || offset >= size; });
    std::sort(fromOffsets.begin(), fromOffsets.end());
    fromOffsets.erase(std::unique(fromOffsets.begin(), fromOffsets.end()), fromOffsets.end());
    toOffset = std::clamp(toOffset, 0, size);

    std::vector<T> moved;
    std::vector<T> staying;
    int landing = toOffset;
    for (int i = 0; i < size; ++i) {
        if (std::binary_search(fromOffsets.begin(), fromOffsets.end(), i)) {
            moved.push_back(list[size_t(i)]);
            if (i < toOffset)
                --landing;
        } else {
            staying.push_back(list[size_t(i)]);
        }
    }
    staying.insert(staying.begin() + landing, moved.begin(), moved.end());
    return staying;
}

} // namespace quillora
