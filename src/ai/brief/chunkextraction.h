#pragma once

#include "ai/brief/transcriptchunking.h"
#include "ai/providers/aiprovider.h"
#include "store/brief.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// What one chunk's task yields: always an extraction (empty when every provider
// failed) and, then, the last provider's failure text.
struct ChunkResult {
    int index = 0;
    SegmentExtraction extraction;
    std::optional<QString> errorMessage;
};

// Sends one chunk to the providers in turn until one answers.
QCoro::Task<ChunkResult> extractChunk(TranscriptChunk chunk, int index, QList<AIProvider *> providers,
                                      std::optional<QString> notesText);

// "Extracting... (k/n segments)", shown as each chunk finishes.
QString chunkProgressText(int finished, int total);

// The results of one extraction in the order their chunks finished.
class ChunkResultLog {
public:
    explicit ChunkResultLog(int chunkCount) : m_chunkCount(chunkCount) {}

    void add(ChunkResult result);
    int finished() const { return int(m_results.size()); }
    int chunkCount() const { return m_chunkCount; }

    // "k/n segment(s) failed: " and the first failure text in finishing order, where
    // k also counts chunks that answered without a claim; none when nothing failed.
    std::optional<QString> warning() const;
    // One extraction per chunk, in chunk order.
    std::vector<SegmentExtraction> extractionsInChunkOrder() const;

private:
    int m_chunkCount;
    std::vector<ChunkResult> m_results;
    std::optional<QString> m_firstFailure;
};

} // namespace quillora
