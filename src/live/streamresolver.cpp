#include "live/streamresolver.h"

#include "transcription/sources/ytdlpservice.h"

namespace quillora {

QCoro::Task<std::optional<QString>> YtDlpStreamResolver::resolveStreamURL(QString address, QString format)
{
    // Handed straight on: the service's own task outlives this adapter if it must.
    return m_service.resolveStreamURL(std::move(address), std::move(format));
}

bool YtDlpStreamResolver::isToolInstalled()
{
    return m_service.locateYtDlp().has_value();
}

} // namespace quillora
