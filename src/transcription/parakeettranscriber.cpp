/*
 * Keeps one process-wide holder whose queries and replacement each take the same mutex; an answer
 * describes only the moment of the call, since another thread may change the manager afterwards.
 */
#include "transcription/parakeettranscriber.h"

namespace quillora {

ParakeetTranscriber &ParakeetTranscriber::shared()
{
    static ParakeetTranscriber instance;
    return instance;
}

bool ParakeetTranscriber::hasManager() const
{
    std::lock_guard lock(m_mutex);
    return m_manager.has_value();
}

bool ParakeetTranscriber::hasLoadTask() const
{
    std::lock_guard lock(m_mutex);
    return m_loadTask.has_value();
}

void ParakeetTranscriber::setManager(std::optional<std::shared_ptr<Manager>> manager)
{
    std::lock_guard lock(m_mutex);
    m_manager = std::move(manager);
}

} // namespace quillora
