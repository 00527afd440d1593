#pragma once

#include "capture/mathsymbol.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The state and rules of the math formula editor sheet: the formula being edited,
// the palette category shown and the readable preview. The sheet holds one for as
// long as it is open; the formula leaves only through the sheet's save.
class MathEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString latexText READ latexText WRITE setLatexText NOTIFY latexTextChanged)
    Q_PROPERTY(int selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QVariantList symbols READ symbols NOTIFY selectedCategoryChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY latexTextChanged)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY latexTextChanged)
    Q_PROPERTY(QStringList previewLines READ previewLines NOTIFY latexTextChanged)

public:
    using QObject::QObject;

    QString latexText() const { return m_latexText; }
    void setLatexText(const QString &text);

    int selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(int index);

    QStringList categories() const { return mathCategories(); }
    static const QList<MathSymbol> &symbolsForCategory(int index) { return mathSymbolsForCategory(index); }
    // The selected category's entries, as QML reads them.
    QVariantList symbols() const;

    // Puts the entry's LaTeX text in place of the field's selection, or at its caret,
    // and returns where the caret goes: after what was put in.
    Q_INVOKABLE int insertSymbol(const quillora::MathSymbol &symbol, int selectionStart, int selectionEnd);
    Q_INVOKABLE void clear() { setLatexText({}); }

    // Only spaces and tabs count as blank: a formula of line breaks can be saved.
    bool canSave() const;
    // Only a text of no characters at all shows the placeholder.
    bool showsPlaceholder() const { return m_latexText.isEmpty(); }
    QStringList previewLines() const { return m_previewLines; }

signals:
    void latexTextChanged();
    void selectedCategoryChanged();

private:
    QString m_latexText;
    int m_selectedCategory = 0;
    QStringList m_previewLines;
};

} // namespace quillora
