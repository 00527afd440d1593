#pragma once

#include "capture/subjectsymbol.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The state and rules of the subject notation editor sheet: the notation being
// built from one subject's palette, and what the sheet shows of it. The sheet
// holds one while it is open; the text leaves only through the sheet's Insert.
class SubjectEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::Subjects::Subject subject READ subject WRITE setSubject NOTIFY subjectChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString title READ title NOTIFY subjectChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY subjectChanged)
    Q_PROPERTY(QVariantList symbols READ symbols NOTIFY subjectChanged)
    Q_PROPERTY(bool previewIsMonospaced READ previewIsMonospaced NOTIFY subjectChanged)
    Q_PROPERTY(bool canInsert READ canInsert NOTIFY textChanged)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY textChanged)

public:
    using QObject::QObject;

    Subject subject() const { return m_subject; }
    void setSubject(Subject subject);
    QString text() const { return m_text; }
    void setText(const QString &text);

    // The subject's name and " Editor": "Physics Editor", "Code Editor".
    QString title() const { return subjectRawValue(m_subject) + QStringLiteral(" Editor"); }
    QString icon() const { return subjectIcon(m_subject); }
    // The subject's palette, as QML reads it.
    QVariantList symbols() const;
    // Code previews in the monospaced face, upright; every other subject in serif italics.
    bool previewIsMonospaced() const { return m_subject == Subject::programming; }

    // Puts the entry's output in place of the field's selection, or at its caret, and
    // returns where the caret goes: after what was put in.
    Q_INVOKABLE int insertSymbol(const quillora::SubjectSymbol &symbol, int selectionStart, int selectionEnd);
    Q_INVOKABLE void clear() { setText({}); }

    // Only spaces and tabs count as blank: a text of line breaks can be inserted.
    bool canInsert() const;
    // Only a text of no characters at all shows the placeholder; spaces show as blank.
    bool showsPlaceholder() const { return m_text.isEmpty(); }

signals:
    void subjectChanged();
    void textChanged();

private:
    Subject m_subject = Subject::math;
    QString m_text;
};

} // namespace quillora
