#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// One button of the math editor's palette: its face, the short name under it,
// and the LaTeX text a click appends. `cursorOffset` counts the characters
// before the end of `latex` where a template's first empty slot lies; the editor
// keeps it with the entry and never applies it.
struct MathSymbol {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString display MEMBER display CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString latex MEMBER latex CONSTANT)
    Q_PROPERTY(int cursorOffset MEMBER cursorOffset CONSTANT)

public:
    QString display;
    QString label;
    QString latex;
    int cursorOffset = 0;

    friend bool operator==(const MathSymbol &, const MathSymbol &) = default;
};

// The palette's six categories in screen order.
QStringList mathCategories();
// The entries of category `index` (0–5) in screen order; nothing for any other index.
const QList<MathSymbol> &mathSymbolsForCategory(int index);

} // namespace quillora

Q_DECLARE_METATYPE(quillora::MathSymbol)
