/*
 * Keeps a rising list of marks that starts at {0, 0} and is never empty, and reads values between
 * two marks by linear interpolation.
 */
#include "export/pack/compressedshares.h"

#include <algorithm>

namespace quillora::PackArchive {

void CompressedShares::record(std::int64_t expanded, std::int64_t compressed)
{
    // A piece that expanded nothing adds no mark, so neighbours always differ in expanded offset
    // and compressedAt never divides by zero.
    if (expanded > m_marks.back().expanded)
        m_marks.push_back({expanded, std::max(compressed, m_marks.back().compressed)});
}

std::int64_t CompressedShares::compressedAt(std::int64_t expanded) const
{
    const auto after = std::lower_bound(m_marks.begin(), m_marks.end(), expanded,
                                        [](const Mark &mark, std::int64_t offset) { return mark.expanded < offset; });
    if (after == m_marks.end())
        return m_marks.back().compressed;
    if (after == m_marks.begin())
        return after->compressed;
    const Mark &before = *(after - 1);
    // Between {100, 10} and {200, 30}, offset 150 gives part 0.5 and the result 10 + 10 = 20.
    const double part = double(expanded - before.expanded) / double(after->expanded - before.expanded);
    return before.compressed + std::int64_t(part * double(after->compressed - before.compressed));
}

void CompressedShares::forgetBefore(std::int64_t expanded)
{
    // The last mark at or before the offset stays, because lookups just after it interpolate from
    // it.
    while (m_marks.size() > 1 && m_marks[1].expanded <= expanded)
        m_marks.pop_front();
}

} // namespace quillora::PackArchive
