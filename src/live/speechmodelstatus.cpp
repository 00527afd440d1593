/*
 * Keeps the latest stage and download share, and signals only when one of them really changes.
 */
#include "live/speechmodelstatus.h"

#include <algorithm>

namespace quillora {

void SpeechModelStatus::set(Stage stage, double downloadedFraction)
{
    // Clamped before the comparison, so reports of 1.0 and then 1.2 count as the same share and
    // signal once.
    const double fraction = stage == Stage::Downloading ? std::clamp(downloadedFraction, 0.0, 1.0) : 0.0;
    if (m_stage == stage && m_downloadedFraction == fraction)
        return;
    m_stage = stage;
    m_downloadedFraction = fraction;
    Q_EMIT changed();
}

} // namespace quillora
