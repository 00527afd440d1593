#pragma once

#include <cstddef>

namespace quillora {

// Anonymous memory the decoder streams its packed weights from, filled once at
// load and read-only after: 2 MiB pages where Linux grants them (measured: 3-5 %
// faster decoding at 8 threads and 5-10 % at one than from the file's mapping,
// whose 4 KiB pages each cost a TLB miss per pass) and every tensor on a cache
// line of its own, so no 512-bit load of codes straddles two lines.
class WeightArena {
public:
    // Room for `capacity` bytes; pages become resident only once written.
    explicit WeightArena(size_t capacity);
    ~WeightArena();
    WeightArena(const WeightArena &) = delete;
    WeightArena &operator=(const WeightArena &) = delete;

    // A copy of `bytes` bytes at the next cache line, or null when full.
    const void *add(const void *data, size_t bytes);
    // Room for `bytes` bytes at the next cache line, to be written once, or null when full.
    void *reserve(size_t bytes);

    const unsigned char *data() const { return m_data; }
    size_t size() const { return m_used; }

    static constexpr size_t kAlignment = 64;

private:
    unsigned char *m_mapping = nullptr;
    size_t m_mappingSize = 0;
    unsigned char *m_data = nullptr;
    size_t m_capacity = 0;
    size_t m_used = 0;
};

} // namespace quillora
