/*
 * Looks up both service addresses in the user settings on each call, so a changed setting counts
 * from the next call on.
 */
#include "transcription/sources/youtubeservicesettings.h"

#include <QSettings>

namespace quillora {
namespace {

QUrl addressSetting(const QString &key, const QString &fallback)
{
    const QUrl address(QSettings().value(key, fallback).toString(), QUrl::StrictMode);
    // Strict parsing alone accepts a bare word as a relative path, hence the host test.
    return address.isValid() && !address.host().isEmpty() ? address : QUrl(fallback);
}

} // namespace

QUrl youtubeServiceAddress()
{
    return addressSetting(QStringLiteral("youtubeServiceAddress"), QStringLiteral("https://www.youtube.com"));
}

QUrl youtubeDataAPIAddress()
{
    return addressSetting(QStringLiteral("youtubeDataAPIAddress"), QStringLiteral("https://www.googleapis.com"));
}

} // namespace quillora
