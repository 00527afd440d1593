/*
 * Carves consecutive cache-line-aligned pieces out of one anonymous mapping by advancing an
 * offset. If the mapping fails, the data pointer stays null and each request returns null. Pieces
 * have no release of their own; the destructor unmaps them together.
 */
#include "llm/weightarena.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace quillora {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t roundUp(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace

WeightArena::WeightArena(size_t capacity)
{
    // One huge page more than needed, so the data can start on a huge page.
    m_mappingSize = roundUp(capacity, kHugePage) + kHugePage;
    void *mapping = ::mmap(nullptr, m_mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    m_mapping = static_cast<unsigned char *>(mapping);
    // Rounding up skips less than one huge page, which the extra page covers.
    m_data = reinterpret_cast<unsigned char *>(roundUp(reinterpret_cast<uintptr_t>(m_mapping), kHugePage));
    m_capacity = roundUp(capacity, kHugePage);
    ::madvise(m_data, m_capacity, MADV_HUGEPAGE);
}

WeightArena::~WeightArena()
{
    if (m_mapping)
        ::munmap(m_mapping, m_mappingSize);
}

const void *WeightArena::add(const void *data, size_t bytes)
{
    void *room = reserve(bytes);
    if (room)
        std::memcpy(room, data, bytes);
    return room;
}

void *WeightArena::reserve(size_t bytes)
{
    // With 100 bytes used, the next piece starts at 128; a refused request leaves m_used
    // unchanged.
    const size_t at = roundUp(m_used, kAlignment);
    if (!m_data || at + bytes > m_capacity)
        return nullptr;
    m_used = at + bytes;
    return m_data + at;
}

} // namespace quillora
