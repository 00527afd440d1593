/*
 * Runs one capture's edit: begin copies the record's texts into the fields, sheets put their
 * results into those fields, and save hands them to the host. Sheets can be raised only while
 * editing, and leaving edit mode closes the one that is up. The stored record changes only through
 * setFrame, so cancelling just leaves the typed texts behind until the next begin overwrites them.
 */
#include "player/notes/captureeditstate.h"

#include "base/trimming.h"
#include "capture/formulacorrectionservice.h"
#include "capture/subjectmanager.h"

namespace quillora {

std::optional<QString> savedCaptureText(const QString &field)
{
    // Trimming serves the test only; a field with other content keeps its outer spaces.
    if (trimHorizontalWhitespace(field).isEmpty())
        return std::nullopt;
    return field;
}

CaptureEditState::CaptureEditState(CapturedFrame frame, FormulaCorrectionService &corrections,
                                   const SubjectManager &subjects, UpdateAction onUpdate, QObject *parent)
    : QObject(parent), m_frame(std::move(frame)), m_corrections(corrections), m_subjects(subjects),
      m_onUpdate(std::move(onUpdate))
{
}

void CaptureEditState::setFrame(CapturedFrame frame)
{
    // The edit fields are left alone, so a reload during an edit does not lose typed text; save
    // then compares against the new record.
    m_frame = std::move(frame);
    emit frameChanged();
}

void CaptureEditState::setEditAnnotation(const QString &text)
{
    if (m_editAnnotation == text)
        return;
    m_editAnnotation = text;
    emit editAnnotationChanged();
}

void CaptureEditState::setEditOCR(const QString &text)
{
    if (m_editOCR == text)
        return;
    m_editOCR = text;
    emit editOCRChanged();
}

void CaptureEditState::setShowRawOCR(bool shown)
{
    if (m_showRawOCR == shown)
        return;
    m_showRawOCR = shown;
    emit showRawOCRChanged();
}

void CaptureEditState::setShowFullText(bool shown)
{
    if (m_showFullText == shown)
        return;
    m_showFullText = shown;
    emit showFullTextChanged();
}

QString CaptureEditState::subjectButtonName() const { return subjectRawValue(m_buttonSubject); }

QString CaptureEditState::subjectButtonIcon() const { return subjectIcon(m_buttonSubject); }

void CaptureEditState::setEditing(bool editing)
{
    // Closed before edit mode ends, so listeners to isEditingChanged find no sheet open.
    if (!editing)
        closeSheet();
    if (m_isEditing == editing)
        return;
    m_isEditing = editing;
    emit isEditingChanged();
}

void CaptureEditState::begin()
{
    // A second double click or "Edit" keeps what is being typed.
    if (m_isEditing)
        return;
    // Fields and subject are set before edit mode starts, because isEditingChanged is also what
    // makes the button's name and icon be read again.
    setEditAnnotation(m_frame.annotation.value_or(QString()));
    setEditOCR(m_frame.ocrText.value_or(QString()));
    m_buttonSubject = m_subjects.activeSubject();
    setEditing(true);
}

void CaptureEditState::cancel() { setEditing(false); }

void CaptureEditState::save()
{
    if (!m_isEditing)
        return;
    const std::optional<QString> annotation = savedCaptureText(m_editAnnotation);
    const std::optional<QString> ocrText = savedCaptureText(m_editOCR);
    // A cleared annotation records no correction. This runs before the host's action, which may
    // replace m_frame and with it the old texts needed here.
    if (annotation && annotation != m_frame.annotation)
        m_corrections.recordCorrection(m_frame.ocrText, m_frame.annotation, *annotation, m_frame.videoId);
    if (m_onUpdate)
        m_onUpdate(annotation, ocrText);
    setEditing(false);
}

void CaptureEditState::raise(Sheet sheet)
{
    if (!m_isEditing)
        return;
    m_openSheet = sheet;
    emit sheetsChanged();
}

void CaptureEditState::closeSheet()
{
    if (!m_openSheet)
        return;
    m_openSheet.reset();
    emit sheetsChanged();
}

void CaptureEditState::pressSubjectButton()
{
    switch (m_buttonSubject) {
    case Subject::math:
        raise(Sheet::MathEditor);
        break;
    case Subject::programming:
        raise(Sheet::CodeEditor);
        break;
    default:
        // Set before raising, since the sheetsChanged sent there announces this subject too.
        m_subjectEditorSubject = m_buttonSubject;
        raise(Sheet::SubjectEditor);
        break;
    }
}

void CaptureEditState::openToolsSheet() { raise(Sheet::Tools); }

void CaptureEditState::openFromToolsSheet(Sheet editor)
{
    if (m_openSheet != Sheet::Tools)
        return;
    // Only these three can be reached from the tools sheet; another value leaves it open.
    if (editor != Sheet::MathEditor && editor != Sheet::CodeEditor && editor != Sheet::Annotation)
        return;
    // Straight from one sheet to the next: the host sees the tools sheet go and the
    // editor come in one change.
    m_openSheet = editor;
    emit sheetsChanged();
}

void CaptureEditState::takeMathEditorText(const QString &latex)
{
    if (m_openSheet != Sheet::MathEditor)
        return;
    // Replaces the whole annotation. As in the other take methods, a result arriving after its
    // sheet has closed is dropped.
    setEditAnnotation(latex);
    closeSheet();
}

void CaptureEditState::takeCodeEditorText(const QString &fencedCode)
{
    if (m_openSheet != Sheet::CodeEditor)
        return;
    // Code goes to the OCR field, unlike the results of the other sheets.
    setEditOCR(fencedCode);
    closeSheet();
}

void CaptureEditState::takeSubjectEditorText(const QString &text)
{
    if (m_openSheet != Sheet::SubjectEditor)
        return;
    setEditAnnotation(text);
    closeSheet();
}

void CaptureEditState::takeAnnotationDescription(const QString &description)
{
    if (m_openSheet != Sheet::Annotation)
        return;
    // Appends on a new line where the other editors replace: "a" and "b" give "a", a line break,
    // "b".
    setEditAnnotation(m_editAnnotation.isEmpty() ? description : m_editAnnotation + u'\n' + description);
    closeSheet();
}

void CaptureEditState::dismiss(Sheet sheet)
{
    if (m_openSheet == sheet)
        closeSheet();
}

void CaptureEditState::drop() { setEditing(false); }

} // namespace quillora
