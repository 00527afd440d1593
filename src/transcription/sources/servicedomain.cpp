/*
 * Compares scheme, port and host to tell whether an address belongs to the service.
 */
#include "transcription/sources/servicedomain.h"

namespace quillora {
namespace {

int effectivePort(const QUrl &url)
{
    // Default ports are filled in, so https with no port equals https with 443.
    return url.port(url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1);
}

QString withoutWww(const QString &host)
{
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

} // namespace

bool isOnServiceDomain(const QUrl &address, const QUrl &service)
{
    if (address.scheme() != service.scheme() || effectivePort(address) != effectivePort(service))
        return false;
    const QString host = address.host();
    if (host.isEmpty())
        return false;
    if (host == service.host())
        return true;
    const QString domain = withoutWww(service.host());
    // The added dot keeps "notexample.com" from passing as a subdomain of "example.com".
    return !domain.isEmpty() && (withoutWww(host) == domain || host.endsWith(u'.' + domain));
}

} // namespace quillora
