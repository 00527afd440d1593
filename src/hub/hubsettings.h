#pragma once

#include <QString>

namespace quillora {

// The model hub's address, kept in the settings so a test or a mirror can replace it.
class HubSettings {
public:
    static constexpr const char *endpointKey = "modelHubEndpoint";
    static constexpr const char *defaultEndpoint = "https://huggingface.co";

    // The stored address without a trailing slash; the public hub when none is stored.
    static QString endpoint();
    static void setEndpoint(const QString &endpoint);
};

} // namespace quillora
