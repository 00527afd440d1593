/*
 * Turns transcript segments and chat messages into plain text, Markdown, SubRip cues and
 * StyledText, without touching a file. Transcripts without time stamps, plain or styled, go
 * through makeParagraphs and so break at the same places; those with stamps, and subtitles, keep
 * one entry for each segment. The styled builders start from makeTitleText and rely on line feeds
 * in the appended text to close paragraphs.
 */
#include "export/transcriptexporter.h"

#include "base/graphemes.h"
#include "base/timelabel.h"

#include <QStringList>

#include <cmath>

namespace quillora::TranscriptExporter {

namespace {

constexpr double paragraphGapSeconds = 2.5;
constexpr int sentencesPerParagraph = 5;
// Counted in user-perceived characters, without the spaces that join the texts.
constexpr qsizetype paragraphLengthLimit = 600;
constexpr double shortestCueSeconds = 0.5;

bool endsSentence(const QString &text)
{
    static const QStringList marks{QStringLiteral("."), QStringLiteral("?"), QStringLiteral("!"),
                                   QStringLiteral("。"), QStringLiteral("？"), QStringLiteral("！")};
    // Only the last user-perceived character counts.
    return marks.contains(lastGrapheme(text));
}

// A line feed is a control character, not a separator, so it does not count and
// trimmedHorizontally leaves it in place.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The open paragraph while segments are grouped.
class ParagraphBuilder {
public:
    // Finished paragraphs only; the open one stays in m_texts until close moves it here.
    std::vector<Paragraph> paragraphs;

    bool isEmpty() const { return m_texts.isEmpty(); }
    // The first text gives the paragraph its start time. Both limits are tested only after a text
    // that ends a sentence, so 700 characters without an end mark stay open until such a text, a
    // gap or the end of the transcript.
    void add(double start, const QString &text)
    {
        if (m_texts.isEmpty())
            m_start = start;
        m_texts.append(text);
        m_length += graphemeCount(text);
        if (!endsSentence(text))
            return;
        // A text adds at most one sentence, however many it holds, as only its end is looked at.
        ++m_sentences;
        if (m_sentences >= sentencesPerParagraph || m_length > paragraphLengthLimit)
            close();
    }
    // With nothing gathered the joined text is empty and no paragraph is added, so makeParagraphs
    // can call this at its end without a test. m_start needs no reset, as add sets it with the
    // next first text.
    void close()
    {
        const QString text = trimmedHorizontally(m_texts.join(QLatin1Char(' ')));
        if (!text.isEmpty())
            paragraphs.push_back({m_start, text});
        m_texts.clear();
        m_sentences = 0;
        m_length = 0;
    }

private:
    QStringList m_texts;
    double m_start = 0;
    int m_sentences = 0;
    qsizetype m_length = 0;
};

// The values follow the order of TextStyle's fields: font, size, bold, gray, space after the
// paragraph, line spacing.
const TextStyle titleStyle{FontRole::System, 18, true, false, 14, std::nullopt};
const TextStyle lineAfterStampStyle{FontRole::System, 12, false, false, 4, 2};
const TextStyle paragraphStyle{FontRole::System, 12, false, false, 10, 2};
const TextStyle chatMessageStyle{FontRole::System, 12, false, false, 12, 2};

const TextStyle &stampStyle()
{
    static const TextStyle style{FontRole::Fixed, 11, false, true, std::nullopt, std::nullopt};
    return style;
}

const TextStyle &speakerStyle()
{
    // The speaker's name is a paragraph of its own, so with the spacing unset here, the 12 pt of
    // chatMessageStyle go to the message's paragraphs alone.
    static const TextStyle style{FontRole::System, 12, true, false, std::nullopt, std::nullopt};
    return style;
}

QString speaker(const ChatMessage &message)
{
    // Every role other than "user" is shown as the assistant.
    return message.role == QLatin1String("user") ? QStringLiteral("You") : QStringLiteral("Quillora AI");
}

} // namespace

QString formatTimestamp(double seconds)
{
    return QString::fromStdString(timeLabel(seconds));
}

std::vector<Paragraph> makeParagraphs(const std::vector<TranscriptSegment> &segments)
{
    ParagraphBuilder builder;
    bool taken = false;
    double lastEnd = 0;
    for (const TranscriptSegment &segment : segments) {
        const QString text = segment.text.trimmed();
        if (text.isEmpty())
            continue;
        // The gap runs from the end of the last segment that had text, as blank ones are skipped
        // above. After an end at 10 s, a start at 12.5 s continues the paragraph and one at 12.6 s
        // begins a new one. Until a segment has been taken, lastEnd means nothing.
        if (taken && segment.startSeconds - lastEnd > paragraphGapSeconds && !builder.isEmpty())
            builder.close();
        builder.add(segment.startSeconds, text);
        lastEnd = segment.endSeconds;
        taken = true;
    }
    builder.close();
    return builder.paragraphs;
}

QString makePlainText(const std::vector<TranscriptSegment> &segments, const QString &title, bool includeTimestamps)
{
    QStringList body;
    if (includeTimestamps) {
        for (const TranscriptSegment &segment : segments)
            body << QStringLiteral("[%1] ").arg(formatTimestamp(segment.startSeconds)) + segment.text;
    } else {
        for (const Paragraph &paragraph : makeParagraphs(segments))
            body << paragraph.text;
    }
    // Stamped lines follow each other directly, while paragraphs are set apart by a blank line.
    // join puts nothing after the last entry, so the closing line feed is added below.
    const QString separator = includeTimestamps ? QStringLiteral("\n") : QStringLiteral("\n\n");
    return title + QStringLiteral("\n\n") + body.join(separator) + QLatin1Char('\n');
}

QString formatSRTTime(double seconds)
{
    // Rounding comes before the split into fields, so 59.9996 s becomes 60000 ms and reads
    // "00:01:00,000", with no field overflowing.
    const double milliseconds = std::round(seconds * 1000);
    // The upper bound keeps the value within long long, which ends near 9.22e18; converting a
    // larger double would be undefined.
    if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds >= 9.2e18)
        return QStringLiteral("00:00:00,000");
    const auto ms = static_cast<long long>(milliseconds);
    // 3725.5 s is 3725500 ms: 1 hour, 2 minutes, 5 seconds and 500 ms, so "01:02:05,500".
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, (ms % 3600000) / 60000, (ms % 60000) / 1000,
                             ms % 1000);
}

QString makeSRT(const std::vector<TranscriptSegment> &segments)
{
    QStringList cues;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const TranscriptSegment &segment = segments[i];
        // A cue from 10 s to 10.2 s is stretched to 10.5 s, and so is one whose end lies before
        // its start; an end at 12 s is kept.
        const double end = segment.endSeconds > segment.startSeconds + shortestCueSeconds
                               ? segment.endSeconds
                               : segment.startSeconds + shortestCueSeconds;
        // SubRip counts cues from 1 and parts them with a blank line: each cue ends with one line
        // feed and the join adds the second.
        cues << QString::number(i + 1) + QLatin1Char('\n') + formatSRTTime(segment.startSeconds) +
                    QStringLiteral(" --> ") + formatSRTTime(end) + QLatin1Char('\n') + segment.text +
                    QLatin1Char('\n');
    }
    return cues.join(QLatin1Char('\n'));
}

StyledText makeTitleText(const QString &title)
{
    StyledText text;
    text.append(title + QLatin1Char('\n'), titleStyle);
    return text;
}

StyledText makeAttributedTranscript(const std::vector<TranscriptSegment> &segments, const QString &title,
                                    bool includeTimestamps)
{
    StyledText text = makeTitleText(title);
    if (includeTimestamps) {
        for (const TranscriptSegment &segment : segments) {
            // No line feed here, so the paragraph stays open, and the segment's text joins the
            // stamp on its line and gives the paragraph its spacing.
            text.append(QStringLiteral("[%1]  ").arg(formatTimestamp(segment.startSeconds)), stampStyle());
            text.append(segment.text + QLatin1Char('\n'), lineAfterStampStyle);
        }
    } else {
        for (const Paragraph &paragraph : makeParagraphs(segments))
            text.append(paragraph.text + QLatin1Char('\n'), paragraphStyle);
    }
    return text;
}

QString makeChatMarkdown(const std::vector<ChatMessage> &messages, const QString &title)
{
    QStringList parts;
    for (const ChatMessage &message : messages)
        parts << QStringLiteral("**") + speaker(message) + QStringLiteral(":** ") + message.text;
    return QStringLiteral("# Chat — ") + title + QStringLiteral("\n\n") + parts.join(QStringLiteral("\n\n")) +
           QLatin1Char('\n');
}

QString makeChatPlainText(const std::vector<ChatMessage> &messages, const QString &title)
{
    QStringList parts;
    for (const ChatMessage &message : messages)
        parts << speaker(message) + QStringLiteral(": ") + message.text;
    return QStringLiteral("Chat — ") + title + QStringLiteral("\n\n") + parts.join(QStringLiteral("\n\n")) +
           QLatin1Char('\n');
}

StyledText makeAttributedChat(const std::vector<ChatMessage> &messages, const QString &title)
{
    StyledText text = makeTitleText(QStringLiteral("Chat — ") + title);
    for (const ChatMessage &message : messages) {
        text.append(speaker(message) + QLatin1Char('\n'), speakerStyle());
        text.append(message.text + QLatin1Char('\n'), chatMessageStyle);
    }
    return text;
}

} // namespace quillora::TranscriptExporter
