/*
 * Reads and writes one switch in the application's default QSettings, leaning towards on.
 */
#include "settings/globalhotkeyssetting.h"

#include <QSettings>
#include <QVariant>

namespace quillora {
namespace {

const QString settingsKey = QStringLiteral("globalHotkeysEnabled");

} // namespace

bool globalHotkeysEnabled()
{
    const QVariant stored = QSettings().value(settingsKey);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // Text other than "false", in whatever letter case, counts as on, so "0" leaves the hot keys
    // on too.
    if (stored.typeId() == QMetaType::QString)
        return stored.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    return true;
}

void saveGlobalHotkeysEnabled(bool enabled) { QSettings().setValue(settingsKey, enabled); }

} // namespace quillora
