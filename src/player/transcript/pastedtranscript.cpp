/*
 * Turns pasted text into timed transcript entries in one pass over its trimmed lines. A line
 * starting with a time opens an entry, whose text is the rest of that line or, if nothing is left,
 * the following line. Other non-empty lines are added to the entry before them. An entry's end is
 * provisional until a later timed entry replaces it with its own start.
 */
#include "player/transcript/pastedtranscript.h"

#include <QRegularExpression>
#include <QStringList>

namespace quillora {
namespace {

constexpr double timedEntrySeconds = 5.0;
constexpr double untimedEntryEndSeconds = 10.0;

// Every line end is a separator of its own, so CR LF leaves an empty line between.
bool isLineSeparator(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x000A && code <= 0x000D) || code == 0x0085 || code == 0x2028 || code == 0x2029;
}

// Tabs and the Unicode space separators, never line ends.
bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

QStringList trimmedLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the text so that the last line is closed without a separator; an empty
    // text yields one empty line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineSeparator(text[i])) {
            lines.append(trimBlanks(QStringView(text).mid(start, i - start)));
            start = i + 1;
        }
    }
    return lines;
}

// A group that did not take part or does not read as a number counts 0.
int groupNumber(const QRegularExpressionMatch &match, int group, bool *read = nullptr)
{
    bool ok = false;
    const int value = match.captured(group).toInt(&ok);
    if (read)
        *read = ok;
    return ok ? value : 0;
}

} // namespace

std::vector<PastedTranscriptEntry> parsePastedTranscript(const QString &text)
{
    // Without the Unicode-properties option \d means the ASCII digits only.
    static const QRegularExpression timestamp(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*(.*))"));
    const QStringList lines = trimmedLines(text);
    std::vector<PastedTranscriptEntry> entries;

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = timestamp.isValid() ? timestamp.match(line) : QRegularExpressionMatch();
        if (!match.hasMatch()) {
            // Text ahead of the first time becomes an entry of its own, from 0 to 10 seconds
            // unless a timed entry moves its end.
            if (entries.empty())
                entries.push_back({0.0, untimedEntryEndSeconds, line});
            else
                entries.back().text += QLatin1Char(' ') + line;
            continue;
        }
        const int first = groupNumber(match, 1);
        const int second = groupNumber(match, 2);
        bool hasHours = false;
        const int third = groupNumber(match, 3, &hasHours);
        // The third group decides how the first two are read: "1:15" is 75 seconds, "1:02:03" is
        // 3723.
        const int seconds = hasHours ? first * 3600 + second * 60 + third : first * 60 + second;

        QString entryText = trimBlanks(match.captured(4));
        if (entryText.isEmpty() && i + 1 < lines.size())
            entryText = lines[++i];
        if (entryText.isEmpty())
            continue;
        // With times 0:05 and 0:12, the first entry's provisional end of 10 becomes 12, while the
        // last one keeps its end of 17.
        if (!entries.empty())
            entries.back().endSeconds = seconds;
        entries.push_back({double(seconds), seconds + timedEntrySeconds, entryText});
    }
    return entries;
}

} // namespace quillora
