/*
 * Builds the texts sent to the model for a brief, in two stages. Extraction pairs a system text
 * with either a transcript chunk or the viewer's notes, and synthesis turns the merged extraction
 * into a plain-text digest for a second system text. The fromNotes flag has to be the same in
 * synthesisSystemText and synthesisUserText, or the instructions and the stated source disagree.
 * The functions share no state.
 */
#include "ai/brief/briefprompts.h"

#include "ai/brief/transcriptchunking.h"

#include <QStringList>

namespace quillora {

// Ends all the system texts below, so extraction and synthesis follow one language rule. Fixed
// values stay in English whatever the source language; claim and entity types come back as tags in
// synthesisUserText.
QString briefLanguageRule()
{
    return QStringLiteral(
        R"(Write every text value in the same language as the source material (the transcript or notes) — for example, if it is in Spanish, write in Spanish. Keep the JSON field names, and fixed values like "factual" or "person", in English exactly as specified.)");
}

QString segmentExtractionSystemText()
{
    // The raw string ends with a line break, which puts the language rule on a line of its own.
    return QStringLiteral(
               R"(You are analyzing a segment of a video transcript. Extract structured information.
Return a JSON object with these fields:
- claims: array of {text, type, timestampSeconds} where type is "factual", "opinion", "speculative", or "prediction"
- quotes: array of {text, speaker, timestampSeconds} for notable verbatim quotes
- entities: array of {name, type, context, timestampSeconds} where type is "person", "book", "paper", "company", "tool", or "product"
- openQuestions: array of strings for questions raised but not answered
timestampSeconds must be a number of seconds (e.g. 90), not a string.
Always include all four fields. Use an empty array [] when there is nothing to report.
Only include items that are clearly present. Do not fabricate.
)")
        + briefLanguageRule();
}

// Asks for the same four fields as segmentExtractionSystemText, so that both sources can yield the
// same kind of extraction. A field changed in one text needs the same change in the other.
QString notesExtractionSystemText()
{
    return QStringLiteral(
               R"(You are analyzing a viewer's hand-written notes from a video. They watched it and wrote down what mattered. Extract structured information.
Return a JSON object with these fields:
- claims: array of {text, type, timestampSeconds} where type is "factual", "opinion", "speculative", or "prediction"
- quotes: array of {text, speaker, timestampSeconds} for notable verbatim quotes the viewer captured
- entities: array of {name, type, context, timestampSeconds} where type is "person", "book", "paper", "company", "tool", or "product"
- openQuestions: array of strings for questions the viewer raised or that the notes leave unresolved
timestampSeconds is the moment in the video the note refers to (already given in each line).
Always include all four fields. Use an empty array [] when there is nothing to report.
Stay faithful to what the viewer actually wrote — don't fabricate claims they didn't make.
)")
        + briefLanguageRule();
}

QString synthesisSystemText(bool fromNotes)
{
    // Both variants ask for the same six fields; this one names the notes as the only source,
    // since there is no transcript to be faithful to.
    if (fromNotes)
        return QStringLiteral(
                   R"(You are generating a research brief for a video, based on the viewer's hand-written notes (no transcript was available). Produce a JSON object with:
- overview: 3-sentence summary that reflects what the viewer captured
- topicMap: array of topic/chapter labels derived from their notes
- readingList: array of books/papers/resources they noted
- draftNote: a concise markdown research note that builds on what they wrote, suitable for pasting into Obsidian
- flashcards: array of {question, answer} for key facts worth retaining (max 10)
- followUpQuestions: array of research questions raised by the notes

Stay faithful to the viewer's notes — they're the only source. Don't fabricate content beyond what the notes imply.
)")
            + briefLanguageRule();
    return QStringLiteral(
               R"(You are generating a research brief for a video. Based on the extracted data, produce a JSON object with:
- overview: 3-sentence summary of the video
- topicMap: array of topic/chapter labels
- readingList: array of books/papers/resources mentioned
- draftNote: a concise markdown research note suitable for pasting into Obsidian
- flashcards: array of {question, answer} for key facts worth retaining (max 10)
- followUpQuestions: array of research questions this video raises

Be faithful to the source material. Do not fabricate claims or quotes.
)")
        + briefLanguageRule();
}

QString chunkUserText(const QString &chunkText, const std::optional<QString> &notesText)
{
    // The transcript comes first and the notes follow behind a "---" line, marked as
    // supplementary, so the model can tell the two apart.
    QString text = QStringLiteral("Transcript segment:\n\n") + chunkText;
    // This tests whether notes were passed, not whether they hold text: an empty string still adds
    // the heading.
    if (notesText)
        text += QStringLiteral("\n\n---\nThe viewer's own notes (use as supplementary signal — they often flag what "
                               "mattered most):\n\n")
            + *notesText;
    return text;
}

QString notesUserText(const QString &notesText) { return QStringLiteral("Viewer's notes:\n\n") + notesText; }

// Lays the merged extraction out as a header and four bulleted sections. Timestamps are not passed
// on, so synthesis sees only types, texts, names, contexts and speakers.
QString synthesisUserText(const QString &videoTitle, double durationSeconds, bool fromNotes,
                          const MergedExtraction &merged)
{
    // Starts each section after a blank line, as in "Claims (2):" with two bullets below. The
    // lines are added after both arg calls, so a "%1" inside a claim or quote is never taken for a
    // placeholder. An empty list still shows its heading with (0), which tells the model that
    // nothing was found.
    const auto section = [](const QString &heading, qsizetype count, const QStringList &lines) {
        return QStringLiteral("\n\n%1 (%2):\n").arg(heading).arg(count) + lines.join(QLatin1Char('\n'));
    };
    QStringList claims;
    for (const BriefClaim &claim : merged.claims)
        claims.append(QStringLiteral("- [") + claim.type + QStringLiteral("] ") + claim.text);
    QStringList entities;
    // An entity without context ends after the colon: "- [tool] Git: ".
    for (const BriefEntity &entity : merged.entities)
        entities.append(QStringLiteral("- [") + entity.type + QStringLiteral("] ") + entity.name + QStringLiteral(": ")
                        + entity.context.value_or(QString()));
    QStringList quotes;
    // A quote without a speaker is credited to "unknown", so each line keeps the same shape.
    for (const BriefQuote &quote : merged.quotes)
        quotes.append(QStringLiteral("- \"") + quote.text + QStringLiteral("\" — ")
                      + quote.speaker.value_or(QStringLiteral("unknown")));
    QStringList questions;
    for (const QString &question : merged.openQuestions)
        questions.append(QStringLiteral("- ") + question);

    // The sections come in a fixed order, and each count is the size of the merged list, which
    // equals the number of bullets because the loops above add one entry per item.
    return QStringLiteral("Video: ") + videoTitle + QStringLiteral("\nDuration: ") + formatClockTime(durationSeconds)
        + QStringLiteral("\nSource: ")
        + (fromNotes ? QStringLiteral("viewer's notes") : QStringLiteral("video transcript"))
        + section(QStringLiteral("Claims"), qsizetype(merged.claims.size()), claims)
        + section(QStringLiteral("Entities"), qsizetype(merged.entities.size()), entities)
        + section(QStringLiteral("Notable quotes"), qsizetype(merged.quotes.size()), quotes)
        + section(QStringLiteral("Open questions"), merged.openQuestions.size(), questions);
}

} // namespace quillora
