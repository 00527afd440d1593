/*
 * Builds two clipboard texts from an entity and its mentions grouped by video: plain Markdown, and
 * a note with YAML front matter and wiki links. Both walk the groups in the order given and share
 * the ending of a mention line, but each writes the time in its own style. Only the front matter
 * values go through the quoting step; names, titles and contexts in the body are written as they
 * are.
 */
#include "graphpages/entitycopies.h"

namespace quillora {
namespace {

// A mention's line after "- " and its time: a space, then its text.
QString mentionText(const EntityMention &mention)
{
    // The line break belongs to this text, so both callers can go straight on to the next mention.
    return QLatin1Char(' ') + mention.context.value_or(QStringLiteral("Mentioned")) + QLatin1Char('\n');
}

// Tells whether a value must be quoted, first by characters that count anywhere, then by those
// that count only at the ends. "C: basics" needs quotes for its colon and "-x" for its first
// character, while "a-b" does not.
bool needsQuotes(const QString &value)
{
    static const QString anywhere = QStringLiteral(",[]{}:#\"'\n\r");
    static const QString first = QStringLiteral("-?&*!|>%@`");
    if (value.isEmpty())
        return false;
    if (std::any_of(value.begin(), value.end(), [](QChar c) { return anywhere.contains(c); }))
        return true;
    // The empty value has already returned above, which front() and back() rely on.
    return first.contains(value.front()) || value.front().isSpace() || value.back().isSpace();
}

} // namespace

QString yamlFrontMatterValue(const QString &value)
{
    if (!needsQuotes(value))
        return value;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : value) {
        // Inside double quotes YAML reads a backslash as the start of an escape, so backslashes
        // and quotes must be escaped themselves: say "hi" becomes "say \"hi\"".
        switch (c.unicode()) {
        case '\\': quoted += QStringLiteral("\\\\"); break;
        case '"': quoted += QStringLiteral("\\\""); break;
        case '\n': quoted += QStringLiteral("\\n"); break;
        case '\r': quoted += QStringLiteral("\\r"); break;
        case '\t': quoted += QStringLiteral("\\t"); break;
        default:
            // Two hex digits with a leading zero, as the \x escape requires: character 7 gives
            // \x07.
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

QString entityMarkdown(const Entity &entity, const std::vector<VideoMentions> &groups)
{
    QString text = QStringLiteral("# ") + entity.canonicalName + QStringLiteral("\n\n");
    text += QStringLiteral("**Type:** ") + entity.type + QLatin1Char('\n');
    if (!entity.aliases.isEmpty())
        text += QStringLiteral("**Aliases:** ") + entity.aliases.join(QStringLiteral(", ")) + QLatin1Char('\n');
    if (entity.enrichment)
        text += QLatin1Char('\n') + *entity.enrichment + QLatin1Char('\n');
    text += QStringLiteral("\n## Appearances\n\n");
    for (const VideoMentions &group : groups) {
        text += QStringLiteral("### ") + group.video.title + QLatin1Char('\n');
        for (const EntityMention &mention : group.mentions) {
            text += QStringLiteral("- ");
            // A mention without a usable position gets no brackets at all, not an empty pair.
            if (const auto time = mentionTimeText(mention.seconds))
                text += QLatin1Char('[') + *time + QLatin1Char(']');
            text += mentionText(mention);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString entityObsidianNote(const Entity &entity, const std::vector<VideoMentions> &groups)
{
    QStringList aliases;
    // Aliases are quoted one by one before they are joined, so a comma inside an alias does not
    // split it: Ada and "Smith, J." stay two entries of the list.
    for (const QString &alias : entity.aliases)
        aliases << yamlFrontMatterValue(alias);
    // The opening dashes must be the very first thing in the note, or they are not read as front
    // matter.
    QString text = QStringLiteral("---\ntype: ") + yamlFrontMatterValue(entity.type) + QStringLiteral("\naliases: [")
        + aliases.join(QStringLiteral(", ")) + QStringLiteral("]\n---\n\n");
    text += QStringLiteral("# [[") + entity.canonicalName + QStringLiteral("]]\n\n");
    for (const VideoMentions &group : groups) {
        text += QStringLiteral("## [[") + group.video.title + QStringLiteral("]]\n");
        for (const EntityMention &mention : group.mentions) {
            text += QStringLiteral("- ");
            if (const auto time = mentionTimeText(mention.seconds))
                text += QStringLiteral("`[") + *time + QStringLiteral("]`");
            text += mentionText(mention);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace quillora
