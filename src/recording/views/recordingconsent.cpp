/*
 * Keeps the acknowledgement in QSettings alone, with no cached copy, and gives C++ and QML the
 * same static object.
 */
#include "recording/views/recordingconsent.h"

#include <QQmlEngine>
#include <QSettings>

namespace quillora {
namespace {

const QString consentKey = QStringLiteral("sessionRecordingConsentAcknowledged");

} // namespace

RecordingConsent &RecordingConsent::shared()
{
    static RecordingConsent consent;
    return consent;
}

RecordingConsent *RecordingConsent::create(QQmlEngine *, QJSEngine *)
{
    RecordingConsent *consent = &shared();
    // Without this the QML engine could take ownership and delete a static object.
    QQmlEngine::setObjectOwnership(consent, QQmlEngine::CppOwnership);
    return consent;
}

bool RecordingConsent::acknowledged() const { return QSettings().value(consentKey, false).toBool(); }

void RecordingConsent::acknowledge()
{
    // A repeated call neither writes nor signals.
    if (acknowledged())
        return;
    QSettings settings;
    settings.setValue(consentKey, true);
    // Writes the value out now instead of at a later pass of the event loop.
    settings.sync();
    emit acknowledgedChanged();
}

} // namespace quillora
