/*
 * Carries one transcript chunk to the providers and gathers the answers of all chunks.
 * extractChunk keeps the chunk's index with its result, because the chunks run side by side and
 * finish in any order. ChunkResultLog takes the results as they come, and only when asked puts
 * them back into transcript order or sums up the failures.
 */
#include "ai/brief/chunkextraction.h"

#include "ai/brief/briefprompts.h"
#include "ai/brief/segmentextractionreply.h"
#include "ai/providers/providerfallback.h"

#include <algorithm>

namespace quillora {

QCoro::Task<ChunkResult> extractChunk(TranscriptChunk chunk, int index, QList<AIProvider *> providers,
                                      std::optional<QString> notesText)
{
    const QString system = segmentExtractionSystemText();
    const QString user = chunkUserText(formatTranscriptChunk(chunk), notesText);
    QCoro::Task<FallbackOutcome<SegmentExtraction>> asking =
        askInTurn<SegmentExtraction>(std::move(providers), system, user);
    FallbackOutcome<SegmentExtraction> outcome = co_await std::move(asking);
    ChunkResult result;
    result.index = index;
    // Without an answer the extraction stays empty, so a failed chunk still fills its place in the
    // log.
    if (outcome.value)
        result.extraction = std::move(*outcome.value);
    result.errorMessage = outcome.failure;
    co_return result;
}

QString chunkProgressText(int finished, int total)
{
    return QStringLiteral("Extracting... (%1/%2 segments)").arg(finished).arg(total);
}

void ChunkResultLog::add(ChunkResult result)
{
    // Must read the message before the move below empties the result.
    if (!m_firstFailure && result.errorMessage)
        m_firstFailure = result.errorMessage;
    m_results.push_back(std::move(result));
}

std::optional<QString> ChunkResultLog::warning() const
{
    if (!m_firstFailure)
        return std::nullopt;
    // With five chunks, one failed and one answered without claims, the text begins "2/5
    // segment(s) failed: ".
    const auto withoutClaims = std::count_if(m_results.begin(), m_results.end(),
                                             [](const ChunkResult &result) { return result.extraction.claims.empty(); });
    return QStringLiteral("%1/%2 segment(s) failed: ").arg(withoutClaims).arg(m_chunkCount) + *m_firstFailure;
}

std::vector<SegmentExtraction> ChunkResultLog::extractionsInChunkOrder() const
{
    std::vector<const ChunkResult *> ordered;
    ordered.reserve(m_results.size());
    for (const ChunkResult &result : m_results)
        ordered.push_back(&result);
    // Chunks finishing as 2, 0, 1 come out as 0, 1, 2. Sorting pointers leaves the log itself in
    // finishing order.
    std::sort(ordered.begin(), ordered.end(), [](const ChunkResult *a, const ChunkResult *b) { return a->index < b->index; });
    std::vector<SegmentExtraction> extractions;
    extractions.reserve(ordered.size());
    for (const ChunkResult *result : ordered)
        extractions.push_back(result->extraction);
    return extractions;
}

} // namespace quillora
