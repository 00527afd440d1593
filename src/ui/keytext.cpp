/*
 * Turns shortcut text written in glyphs into key names joined by plus signs. Leading modifier
 * glyphs are gathered as bits, and whatever follows becomes the key, with constant tables driving
 * both steps. The lookups return nothing for a character their table lacks, which is how keyText
 * finds where the modifiers end.
 */
#include "ui/keytext.h"

#include <QStringList>

#include <optional>

namespace quillora {
namespace {

enum Modifier : unsigned {
    Ctrl = 1,
    Alt = 2,
    Shift = 4,
    Meta = 8,
};

struct ModifierGlyph {
    char16_t glyph;
    Modifier modifier;
};

// The one table of modifier glyphs and the key each stands for here.
constexpr ModifierGlyph kModifiers[] = {
    {u'⌘', Ctrl},
    {u'⌥', Alt},
    {u'⇧', Shift},
    {u'⌃', Meta},
};

struct ModifierName {
    Modifier modifier;
    QStringView name;
};

// Output order comes from this table, not from the text: "⇧⌘f" sets bits 4 and 1, giving 5, and
// reads "Ctrl+Shift+F".
constexpr ModifierName kModifierOrder[] = {
    {Ctrl, u"Ctrl"},
    {Alt, u"Alt"},
    {Shift, u"Shift"},
    {Meta, u"Meta"},
};

struct KeyGlyph {
    char16_t glyph;
    QStringView name;
};

// Glyphs of keys that are not modifiers. Arrows keep their glyph: the keys carry it.
constexpr KeyGlyph kKeys[] = {
    {u'↩', u"Enter"},
    {u'⌤', u"Enter"},
    {u'⌫', u"Backspace"},
    {u'⌦', u"Del"},
    {u'⎋', u"Esc"},
    {u'⇥', u"Tab"},
};

std::optional<Modifier> modifierFor(QChar c)
{
    for (const ModifierGlyph &entry : kModifiers) {
        if (entry.glyph == c.unicode())
            return entry.modifier;
    }
    return std::nullopt;
}

std::optional<QStringView> keyNameFor(QChar c)
{
    for (const KeyGlyph &entry : kKeys) {
        if (entry.glyph == c.unicode())
            return entry.name;
    }
    return std::nullopt;
}

bool hasGlyph(QStringView text)
{
    for (QChar c : text) {
        if (modifierFor(c) || keyNameFor(c))
            return true;
    }
    return false;
}

} // namespace

QString keyText(QStringView text)
{
    // Has to come first: the key loop below upper-cases plain characters, so "Space" would turn
    // into "SPACE".
    if (!hasGlyph(text))
        return text.toString();

    unsigned modifiers = 0;
    qsizetype index = 0;
    for (; index < text.size(); ++index) {
        const auto modifier = modifierFor(text[index]);
        // The first other character ends the modifiers; a modifier glyph after it stays in the key
        // as it is.
        if (!modifier)
            break;
        modifiers |= *modifier;
    }

    QString key;
    for (QChar c : text.mid(index)) {
        if (const auto name = keyNameFor(c))
            key += *name;
        else
            key += c.toUpper();
    }

    QStringList parts;
    for (const ModifierName &entry : kModifierOrder) {
        if (modifiers & entry.modifier)
            parts.append(entry.name.toString());
    }
    // Modifiers alone, such as "⌘", give "Ctrl" with no trailing plus.
    if (!key.isEmpty())
        parts.append(key);
    return parts.join(u'+');
}

} // namespace quillora
