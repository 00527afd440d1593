#pragma once

#include "capture/subject.h"
#include "store/capturedframe.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quillora {

class FormulaCorrectionService;
class SubjectManager;

// What a capture's timeline row shows and edits apart from the stored record: the
// edit in progress, the open Raw OCR field and full text, and which notation sheet
// is up. One per capture, held by the timeline for as long as the capture is in it,
// so none of this is lost when the list reloads or scrolls the row's delegate away.
// The record is only read here: Save hands both texts to the host, which stores
// them and reloads. Lives on the GUI thread.
class CaptureEditState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The timeline holds one per capture.")
    Q_PROPERTY(QString captureId READ captureId CONSTANT)
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY frameChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(QString editAnnotation READ editAnnotation WRITE setEditAnnotation NOTIFY editAnnotationChanged)
    Q_PROPERTY(QString editOCR READ editOCR WRITE setEditOCR NOTIFY editOCRChanged)
    Q_PROPERTY(bool showRawOCR READ showRawOCR WRITE setShowRawOCR NOTIFY showRawOCRChanged)
    Q_PROPERTY(bool showFullText READ showFullText WRITE setShowFullText NOTIFY showFullTextChanged)
    Q_PROPERTY(QString subjectButtonName READ subjectButtonName NOTIFY isEditingChanged)
    Q_PROPERTY(QString subjectButtonIcon READ subjectButtonIcon NOTIFY isEditingChanged)
    Q_PROPERTY(bool showMathEditor READ showMathEditor NOTIFY sheetsChanged)
    Q_PROPERTY(bool showCodeEditor READ showCodeEditor NOTIFY sheetsChanged)
    Q_PROPERTY(bool showSubjectEditor READ showSubjectEditor NOTIFY sheetsChanged)
    Q_PROPERTY(quillora::Subjects::Subject subjectEditorSubject READ subjectEditorSubject NOTIFY sheetsChanged)
    Q_PROPERTY(bool showAnnotation READ showAnnotation NOTIFY sheetsChanged)
    Q_PROPERTY(bool showToolsSheet READ showToolsSheet NOTIFY sheetsChanged)
    Q_PROPERTY(bool hasOpenSheet READ hasOpenSheet NOTIFY sheetsChanged)

public:
    // The sheets the row raises; at most one is up at a time.
    enum class Sheet { MathEditor, CodeEditor, SubjectEditor, Annotation, Tools };
    Q_ENUM(Sheet)

    // The host's action on Save: the annotation and the OCR text, each absent when
    // its field held only horizontal white space.
    using UpdateAction = std::function<void(const std::optional<QString> &annotation,
                                            const std::optional<QString> &ocrText)>;

    CaptureEditState(CapturedFrame frame, FormulaCorrectionService &corrections, const SubjectManager &subjects,
                     UpdateAction onUpdate, QObject *parent = nullptr);

    // The record as the host now holds it, after each reload.
    void setFrame(CapturedFrame frame);
    const CapturedFrame &frame() const { return m_frame; }

    QString captureId() const { return m_frame.id; }
    QString imagePath() const { return m_frame.imagePath; }
    bool isEditing() const { return m_isEditing; }
    QString editAnnotation() const { return m_editAnnotation; }
    void setEditAnnotation(const QString &text);
    QString editOCR() const { return m_editOCR; }
    void setEditOCR(const QString &text);
    bool showRawOCR() const { return m_showRawOCR; }
    void setShowRawOCR(bool shown);
    bool showFullText() const { return m_showFullText; }
    void setShowFullText(bool shown);

    // The primary subject as it was when editing began: the button shows it and
    // opens its editor, even when the setting changes meanwhile.
    Subject buttonSubject() const { return m_buttonSubject; }
    QString subjectButtonName() const;
    QString subjectButtonIcon() const;

    bool showMathEditor() const { return m_openSheet == Sheet::MathEditor; }
    bool showCodeEditor() const { return m_openSheet == Sheet::CodeEditor; }
    bool showSubjectEditor() const { return m_openSheet == Sheet::SubjectEditor; }
    Subject subjectEditorSubject() const { return m_subjectEditorSubject; }
    bool showAnnotation() const { return m_openSheet == Sheet::Annotation; }
    bool showToolsSheet() const { return m_openSheet == Sheet::Tools; }
    bool hasOpenSheet() const { return m_openSheet.has_value(); }

    // Both fields from the record, an absent text as an empty one.
    Q_INVOKABLE void begin();
    // Leaves edit mode and reports nothing.
    Q_INVOKABLE void cancel();
    // Records a correction when the annotation changed, hands both texts to the
    // host and leaves edit mode.
    Q_INVOKABLE void save();

    // Math raises the math editor, programming the code editor, any other subject
    // its notation editor.
    Q_INVOKABLE void pressSubjectButton();
    Q_INVOKABLE void openToolsSheet();
    // A tool tile of the tools sheet: the tools sheet goes, the chosen editor comes.
    Q_INVOKABLE void openFromToolsSheet(quillora::CaptureEditState::Sheet editor);

    // What each sheet hands back when it saves; the sheet is then closed.
    Q_INVOKABLE void takeMathEditorText(const QString &latex);
    Q_INVOKABLE void takeCodeEditorText(const QString &fencedCode);
    Q_INVOKABLE void takeSubjectEditorText(const QString &text);
    Q_INVOKABLE void takeAnnotationDescription(const QString &description);
    // The sheet went away without saving; a sheet that is not up is left be.
    Q_INVOKABLE void dismiss(quillora::CaptureEditState::Sheet sheet);

    // The capture left the timeline: edit mode ends and any sheet closes, unsaved.
    void drop();

signals:
    void frameChanged();
    void isEditingChanged();
    void editAnnotationChanged();
    void editOCRChanged();
    void showRawOCRChanged();
    void showFullTextChanged();
    void sheetsChanged();

private:
    void raise(Sheet sheet);
    void closeSheet();
    void setEditing(bool editing);

    CapturedFrame m_frame;
    FormulaCorrectionService &m_corrections;
    const SubjectManager &m_subjects;
    UpdateAction m_onUpdate;

    bool m_isEditing = false;
    QString m_editAnnotation;
    QString m_editOCR;
    bool m_showRawOCR = false;
    bool m_showFullText = false;
    Subject m_buttonSubject = Subject::math;
    std::optional<Sheet> m_openSheet;
    Subject m_subjectEditorSubject = Subject::math;
};

// A saved field: the text as typed, or absent when it holds nothing but horizontal
// white space (a line break is content).
std::optional<QString> savedCaptureText(const QString &field);

} // namespace quillora
