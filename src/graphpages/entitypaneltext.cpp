/*
 * Maps the stored type names and paths to what the panel shows: badge text, colours, the video
 * symbol and the noun for a count. The functions keep no state. Type names are compared exactly,
 * case included, and an unknown one falls through to a default colour.
 */
#include "graphpages/entitypaneltext.h"

namespace quillora::entitypanel {

// Capitalises the first character of each word and lowers the rest, keeping white space as it is:
// "ai TOOL" gives "Ai Tool". Only white space starts a new word, so "open-source" gives
// "Open-source".
QString badgeText(const QString &type)
{
    QString text;
    // Just a starting size: upper-casing can lengthen the text, as "ß" becomes "SS".
    text.reserve(type.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < type.size();) {
        // One code point at a time, so a letter outside the BMP changes case whole.
        const qsizetype length = type.at(i).isHighSurrogate() && i + 1 < type.size() ? 2 : 1;
        const QString character = type.mid(i, length);
        if (character.at(0).isSpace()) {
            text += character;
            wordStart = true;
        } else {
            text += wordStart ? character.toUpper() : character.toLower();
            wordStart = false;
        }
        // Steps by one or two units, so the second half of a surrogate pair is never taken as a
        // character of its own.
        i += length;
    }
    return text;
}

SystemColors::Name badgeColor(const QString &type)
{
    if (type == QLatin1String("person"))
        return SystemColors::Name::Cyan;
    if (type == QLatin1String("book") || type == QLatin1String("paper"))
        return SystemColors::Name::Green;
    if (type == QLatin1String("company"))
        return SystemColors::Name::Orange;
    if (type == QLatin1String("tool") || type == QLatin1String("product"))
        return SystemColors::Name::Purple;
    return SystemColors::Name::Blue;
}

// Differs from the badge for "tool" and "product", which are purple there but fall to blue here.
SystemColors::Name chipDotColor(const QString &type)
{
    if (type == QLatin1String("person"))
        return SystemColors::Name::Cyan;
    if (type == QLatin1String("book") || type == QLatin1String("paper"))
        return SystemColors::Name::Green;
    if (type == QLatin1String("company"))
        return SystemColors::Name::Orange;
    return SystemColors::Name::Blue;
}

// Claim types are a separate set of names, with gray as the default.
SystemColors::Name claimDotColor(const QString &type)
{
    if (type == QLatin1String("factual"))
        return SystemColors::Name::Green;
    if (type == QLatin1String("opinion"))
        return SystemColors::Name::Orange;
    if (type == QLatin1String("speculative"))
        return SystemColors::Name::Purple;
    return SystemColors::Name::Gray;
}

// Zero takes the plural too.
QString videoCountLabel(int count) { return count == 1 ? QStringLiteral("video") : QStringLiteral("videos"); }

QString videoSymbol(const QString &filePath)
{
    // The prefix must stand at the very start, in lower case; any other path, the empty one
    // included, gets the film symbol.
    return filePath.startsWith(QLatin1String("youtube:")) ? QStringLiteral("play.rectangle.fill")
                                                          : QStringLiteral("film");
}

} // namespace quillora::entitypanel
