#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillora {

class YtDlpService;

// Turns a page address into a media address for a live tab; the real one is yt-dlp.
class StreamResolver {
public:
    virtual ~StreamResolver() = default;
    // The first line the tool prints for the address and format, or none.
    virtual QCoro::Task<std::optional<QString>> resolveStreamURL(QString address, QString format) = 0;
    // Whether the tool is installed, to tell "not installed" from "could not resolve".
    virtual bool isToolInstalled() = 0;
};

// The resolver over the application's yt-dlp service.
class YtDlpStreamResolver final : public StreamResolver {
public:
    explicit YtDlpStreamResolver(YtDlpService &service) : m_service(service) {}

    QCoro::Task<std::optional<QString>> resolveStreamURL(QString address, QString format) override;
    bool isToolInstalled() override;

private:
    YtDlpService &m_service;
};

} // namespace quillora
