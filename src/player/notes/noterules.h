#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillora {

// A note's text is blank when nothing but horizontal white space is left: line
// breaks count as content.
bool isBlankNote(QStringView text);

// What saving a note's inline edit reports: the edit without horizontal white space
// at its ends, when that is not empty and differs from the stored `body`.
std::optional<QString> editedNoteBody(QStringView editText, QStringView body);

// The note rules for QML, as the singleton `NoteRules`.
class NoteRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE bool isBlank(const QString &text) const { return isBlankNote(text); }
    // The new body to report, or null when there is nothing to report.
    Q_INVOKABLE QVariant editedBody(const QString &editText, const QString &body) const;
};

} // namespace quillora
