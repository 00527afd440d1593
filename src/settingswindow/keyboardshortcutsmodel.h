#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The Keyboard Shortcuts section: the stored switch "globalHotkeysEnabled" and the
// line naming the two keys. The switch only writes the setting; the hot keys are
// registered, or not, at the next start, never from here.
class KeyboardShortcutsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString keysLine READ keysLine CONSTANT)
public:
    // Reads the stored switch as start-up reads it.
    explicit KeyboardShortcutsModel(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // "Ctrl+Alt+Meta+N — bring Quillora to the front   ·   Ctrl+Alt+Meta+S — …".
    static QString keysLine();

signals:
    void enabledChanged();

private:
    bool m_enabled;
};

} // namespace quillora
