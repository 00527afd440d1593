/*
 * Keeps briefs and compiled documents in the database by passing lambdas to m_queue, which runs
 * them on a connection for reading or writing. Failures travel back as a StoreError inside the
 * Result, while a video without a brief is a success holding an empty optional.
 */
#include "store/appdatabase.h"

namespace quillora {

// ---- briefs ----

Result<void, StoreError> AppDatabase::saveBrief(const Brief &brief)
{
    return m_queue->write([&](Connection &db) { return saveRecord(db, brief); });
}

Result<std::optional<Brief>, StoreError> AppDatabase::fetchBrief(const QString &videoId)
{
    return m_queue->read(
        [&](Connection &db) { return fetchOne<Brief>(db, "SELECT * FROM briefs WHERE videoId = ? LIMIT 1", {videoId}); });
}

Result<void, StoreError> AppDatabase::deleteBrief(const QString &videoId)
{
    return m_queue->write([&](Connection &db) -> Result<void, StoreError> {
        if (auto deleted = deleteRowsForVideo<Brief>(db, videoId); !deleted)
            return Failure{deleted.error()};
        return {};
    });
}

Result<void, StoreError> AppDatabase::replaceBrief(const Brief &brief)
{
    return m_queue->write([&](Connection &db) -> Result<void, StoreError> {
        // The old rows go before the new one is inserted. The reverse order would delete the new
        // brief too, since both are matched by the same videoId.
        if (auto deleted = deleteRowsForVideo<Brief>(db, brief.videoId); !deleted)
            return Failure{deleted.error()};
        return insertRecord(db, brief);
    });
}

Result<std::vector<Brief>, StoreError> AppDatabase::fetchAllBriefs()
{
    return m_queue->read([](Connection &db) { return fetchAll<Brief>(db, "SELECT * FROM briefs"); });
}

// ---- compiled documents ----

Result<void, StoreError> AppDatabase::saveCompiledDocument(const CompiledDocument &document)
{
    return m_queue->write([&](Connection &db) { return saveRecord(db, document); });
}

} // namespace quillora
