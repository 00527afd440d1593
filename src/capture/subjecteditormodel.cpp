/*
 * Holds the subject and the text of the notation sheet, and works out everything else it reports
 * from these two on each read. Both setters stay silent when the value is unchanged, so bindings
 * hear only of real changes.
 */
#include "capture/subjecteditormodel.h"

#include "capture/sheettext.h"

namespace quillora {

void SubjectEditorModel::setSubject(Subject subject)
{
    if (subject == m_subject)
        return;
    m_subject = subject;
    emit subjectChanged();
}

void SubjectEditorModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

QVariantList SubjectEditorModel::symbols() const
{
    QVariantList list;
    for (const SubjectSymbol &symbol : subjectSymbols(m_subject))
        list.append(QVariant::fromValue(symbol));
    return list;
}

int SubjectEditorModel::insertSymbol(const SubjectSymbol &symbol, int selectionStart, int selectionEnd)
{
    // The positions are applied to `m_text`, not to the field's own copy.
    const PaletteInsertion inserted = insertPaletteEntry(m_text, selectionStart, selectionEnd, symbol.output);
    // `textChanged` is emitted before the caret is returned.
    setText(inserted.text);
    return inserted.caret;
}

bool SubjectEditorModel::canInsert() const { return !isBlankOfSpacesAndTabs(m_text); }

} // namespace quillora
