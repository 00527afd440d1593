/*
 * Builds one Markdown note for a video from its brief and the user's notes, as a list of lines
 * joined with line feeds at the end. The front matter comes first, then the title and the brief's
 * overview, then one section for each kind of content that has entries. An empty string in the
 * list becomes a blank line, which is how headings, lists and paragraphs are kept apart.
 */
#include "export/markdownexporter.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

namespace quillora::MarkdownExporter {

namespace {

// A topic as a front-matter tag: lower case (the same for every locale), spaces made "-".
QString topicTag(const QString &topic)
{
    // Each space gives one dash: "Machine Learning" becomes "machine-learning", and two spaces in
    // a row become two dashes.
    return topic.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

void appendFrontMatter(QStringList &lines, const Video &video, const Brief &brief)
{
    // The date is that of the UTC calendar, whatever the machine's time zone.
    const QString processed =
        QDateTime::fromSecsSinceEpoch(brief.createdAt, QTimeZone::utc()).date().toString(Qt::ISODate);
    lines << QStringLiteral("---") << QStringLiteral("title: \"%1\"").arg(video.title)
          << QStringLiteral("source: \"%1\"").arg(video.filePath)
          << QStringLiteral("duration: ") + formatTimestamp(video.durationSeconds)
          << QStringLiteral("processed: ") + processed << QStringLiteral("provider: ") + brief.providerUsed
          << QStringLiteral("tags:");
    // With no topics the "tags:" key still stands, with nothing under it; the same holds for
    // "entities:" below.
    for (const QString &topic : brief.topicMap)
        lines << QStringLiteral("  - ") + topicTag(topic);
    lines << QStringLiteral("entities:");
    // Without the quotes YAML would read [[name]] as a list within a list instead of as a string.
    for (const BriefEntity &entity : brief.entities)
        lines << QStringLiteral("  - \"[[%1]]\"").arg(entity.name);
    lines << QStringLiteral("---");
}

} // namespace

QString makeObsidianNote(const Video &video, const Brief &brief, const std::vector<Note> &notes)
{
    QStringList lines;
    appendFrontMatter(lines, video, brief);
    lines << QString() << QStringLiteral("# ") + video.title << QString() << brief.overview << QString();
    // From here on a section without entries is left out together with its heading; one that is
    // written ends with an empty line, so that the next heading follows a blank one.
    if (!brief.entities.empty()) {
        lines << QStringLiteral("## Entities") << QString();
        for (const BriefEntity &entity : brief.entities) {
            // Passing both values to one arg call fills them in a single pass, so a "%2" inside an
            // entity's name stays as it is.
            QString line = QStringLiteral("- [[%1]] (%2)").arg(entity.name, entity.type);
            if (entity.context)
                line += QStringLiteral(" — ") + *entity.context;
            lines << line;
        }
        lines << QString();
    }
    if (!brief.keyClaims.empty()) {
        lines << QStringLiteral("## Key Claims") << QString();
        for (const BriefClaim &claim : brief.keyClaims)
            lines << claimLine(claim);
        lines << QString();
    }
    if (!brief.notableQuotes.empty()) {
        lines << QStringLiteral("## Notable Quotes") << QString();
        // Every quote brings its own blank line, so this section needs none after the loop.
        for (const BriefQuote &quote : brief.notableQuotes)
            lines << quoteLine(quote) << QString();
    }
    if (!brief.readingList.isEmpty()) {
        lines << QStringLiteral("## Reading List") << QString();
        for (const QString &item : brief.readingList)
            lines << QStringLiteral("- [ ] ") + item;
        lines << QString();
    }
    if (!notes.empty()) {
        lines << QStringLiteral("## My Notes") << QString();
        for (const Note &note : notes)
            lines << QStringLiteral("- `[%1]` %2").arg(formatTimestamp(note.timestampSeconds), note.body);
        lines << QString();
    }
    if (!brief.flashcards.empty()) {
        lines << QStringLiteral("## Flashcards") << QString();
        for (const Flashcard &card : brief.flashcards)
            lines << QStringLiteral("**Q:** ") + card.question << QStringLiteral("**A:** ") + card.answer << QString();
    }
    // The list always ends with an empty string, so the join leaves a line feed after the last
    // text: "a" and "" give "a\n".
    return lines.join(QLatin1Char('\n'));
}

} // namespace quillora::MarkdownExporter
