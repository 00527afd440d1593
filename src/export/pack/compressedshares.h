#pragma once

#include <cstdint>
#include <deque>

namespace quillora::PackArchive {

// Which compressed bytes of a pack stand behind which expanded ones, kept piece by
// piece as the decompressor gives them, so that an entry's share of the compressed
// stream can be told from the expanded offsets where its data begins and ends.
class CompressedShares {
public:
    // The decompressor's latest piece ended the expanded stream at `expanded` bytes,
    // having taken `compressed` bytes in all.
    void record(std::int64_t expanded, std::int64_t compressed);
    // The compressed bytes behind the first `expanded` bytes of the stream; inside one
    // piece, in proportion.
    std::int64_t compressedAt(std::int64_t expanded) const;
    // Offsets before `expanded` are not asked about again.
    void forgetBefore(std::int64_t expanded);

private:
    struct Mark {
        std::int64_t expanded;
        std::int64_t compressed;
    };
    std::deque<Mark> m_marks{{0, 0}};
};

} // namespace quillora::PackArchive
