/*
 * Keeps the hub's address in the application settings and tidies it on reading, not on writing.
 */
#include "hub/hubsettings.h"

#include <QSettings>

namespace quillora {

QString HubSettings::endpoint()
{
    QString stored = QSettings().value(QLatin1String(endpointKey)).toString().trimmed();
    // HubRepository adds its own "/" after the endpoint. A value of slashes alone ends up empty
    // and gives the default.
    while (stored.endsWith(QLatin1Char('/')))
        stored.chop(1);
    return stored.isEmpty() ? QString::fromLatin1(defaultEndpoint) : stored;
}

void HubSettings::setEndpoint(const QString &endpoint) { QSettings().setValue(QLatin1String(endpointKey), endpoint); }

} // namespace quillora
