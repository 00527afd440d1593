#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quillora {

// Whether the user has read the notice on recording laws, stored as
// "sessionRecordingConsentAcknowledged" (false when absent). The compact recorder and
// the session setup page share it: acknowledging in one acknowledges in both, for
// good. One instance on the GUI thread; QML's singleton `RecordingConsent` is it.
class RecordingConsent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool acknowledged READ acknowledged NOTIFY acknowledgedChanged)

public:
    using QObject::QObject;

    static RecordingConsent &shared();
    // QML's singleton is the shared instance; the engine does not own it.
    static RecordingConsent *create(QQmlEngine *, QJSEngine *);

    // Read from the settings each time, so it is what is stored right now.
    bool acknowledged() const;
    // Stores true at once; nothing ever stores false.
    Q_INVOKABLE void acknowledge();

signals:
    void acknowledgedChanged();
};

} // namespace quillora
