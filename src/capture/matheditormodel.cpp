/*
 * Holds the formula being edited and keeps its preview in step. Typing, clearing and palette
 * insertions all go through `setLatexText`, the one place where text and preview change.
 */
#include "capture/matheditormodel.h"

#include "capture/readablelatex.h"
#include "capture/sheettext.h"

namespace quillora {

void MathEditorModel::setLatexText(const QString &text)
{
    if (text == m_latexText)
        return;
    m_latexText = text;
    // The preview must be rebuilt before the signal, because `previewLines` is notified by it too
    // and would otherwise be read stale.
    m_previewLines = latexPreviewLines(m_latexText);
    emit latexTextChanged();
}

void MathEditorModel::setSelectedCategory(int index)
{
    if (index == m_selectedCategory)
        return;
    m_selectedCategory = index;
    emit selectedCategoryChanged();
}

QVariantList MathEditorModel::symbols() const
{
    QVariantList list;
    for (const MathSymbol &symbol : symbolsForCategory(m_selectedCategory))
        list.append(QVariant::fromValue(symbol));
    return list;
}

int MathEditorModel::insertSymbol(const MathSymbol &symbol, int selectionStart, int selectionEnd)
{
    // The caret belongs to the new text, which is set before returning.
    const PaletteInsertion inserted = insertPaletteEntry(m_latexText, selectionStart, selectionEnd, symbol.latex);
    setLatexText(inserted.text);
    return inserted.caret;
}

bool MathEditorModel::canSave() const { return !isBlankOfSpacesAndTabs(m_latexText); }

} // namespace quillora
