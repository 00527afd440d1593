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

    // Appends the entry's LaTeX text at the very end, wherever the field's caret is.
    Q_INVOKABLE void insertSymbol(const quillora::MathSymbol &symbol);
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
