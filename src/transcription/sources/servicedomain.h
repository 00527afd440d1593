#pragma once

#include <QUrl>

namespace quillora {

// Whether `address` belongs to the video service set as `service`: the same scheme and
// port, and a host that is the service's host, the same domain once a leading "www."
// is dropped from either, or a subdomain of that domain. The service's pages link to
// "www." and bare hosts alike; nothing outside that family is accepted.
bool isOnServiceDomain(const QUrl &address, const QUrl &service);

} // namespace quillora
