/*
 * Turns byte counts into progress fractions for a callback: setBytesDone() and finish() both go
 * through report(), which drops a value that does not raise m_reported.
 */
#include "hub/hubprogress.h"

#include <algorithm>

namespace quillora {
namespace {

constexpr double smallestStep = 0.001; // finer steps only flood the GUI thread
constexpr double highestBeforeDone = 0.999;

} // namespace

HubProgress::HubProgress(Callback callback, qint64 totalBytes)
    : m_callback(std::move(callback)), m_totalBytes(totalBytes)
{
}

void HubProgress::setBytesDone(qint64 bytesDone)
{
    // Without a total there is nothing to divide by; finish() still reports 1.
    if (m_totalBytes <= 0)
        return;
    const double fraction = std::min(highestBeforeDone, double(bytesDone) / double(m_totalBytes));
    // m_reported starts at -1, so a first fraction of 0 gets through; after 0.5 the next is about
    // 0.501.
    if (fraction >= m_reported + smallestStep || (m_reported < 0 && fraction >= 0))
        report(fraction);
}

void HubProgress::finish()
{
    if (m_reported < 1.0)
        report(1.0);
}

void HubProgress::report(double fraction)
{
    if (fraction <= m_reported)
        return;
    m_reported = fraction;
    if (m_callback)
        m_callback(fraction);
}

} // namespace quillora
