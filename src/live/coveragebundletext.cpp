/*
 * Turns coverage records into the file names and texts of a bundle, without touching the disk or
 * the store. Names pass through a chain of steps: control characters out, reserved characters
 * replaced, the length cut in bytes, and a number added when a name repeats. The Markdown builders
 * each collect lines in a list and join them once at the end, while the summary goes through a
 * JSON object. The name functions return one entry per record in the same order, so callers can
 * pair names and records by index.
 */
#include "live/coveragebundletext.h"

#include "base/datestyle.h"
#include "base/timelabel.h"
#include "base/trimming.h"
#include "export/safefilename.h"

#include <QSet>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace quillora::CoverageExporter {
namespace {

// Whole seconds as decimal text; "0" for a time that is not a number or does not
// fit an integer, so it is never cast.
QString wholeSecondsText(double seconds)
{
    // This is 2^63, one more than the largest 64-bit integer, and a double holds it exactly. The
    // upper test therefore excludes it while the lower one still admits -2^63, which fits. For
    // example, 75.9 is cut to "75" and 1e300 gives "0".
    constexpr double beyondInt64 = 9223372036854775808.0;
    if (!std::isfinite(seconds))
        return QStringLiteral("0");
    const double whole = std::trunc(seconds);
    if (whole >= beyondInt64 || whole < -beyondInt64)
        return QStringLiteral("0");
    return QString::number(static_cast<std::int64_t>(whole));
}

QString italic(const QString &text) { return u'_' + text + u'_'; }

nlohmann::json coverageJson(const CoverageSession &coverage)
{
    // A braced list made up of pairs that start with a string becomes a JSON object, not an array.
    nlohmann::json json{{"id", coverage.id.toStdString()},
                        {"name", coverage.name.toStdString()},
                        {"startedAt", coverage.startedAt},
                        {"createdAt", coverage.createdAt}};
    if (coverage.endedAt)
        json["endedAt"] = *coverage.endedAt;
    return json;
}

} // namespace

QString bundleFolderName(const CoverageSession &coverage)
{
    // A coverage called "Vote: 5/6" becomes "Vote- 5-6". The second trim is needed because the
    // length cut can fall just after a space and leave it at the end.
    QString name = withoutControlCharacters(coverage.name);
    name.replace(u'/', u'-').replace(u':', u'-').replace(u'\\', u'-');
    name = trimWhitespaceAndLineBreaks(boundedFileNameStem(trimWhitespaceAndLineBreaks(name), 0));
    if (name.isEmpty() || name == u"." || name == u"..")
        return coverage.id;
    return name;
}

QString sanitizeFileName(const QString &text)
{
    // Control characters are not handled here, so the callers in this namespace strip them first.
    // For example, a/b: "c" becomes a_b_ _c_.
    QString cleaned = text;
    for (QChar unsafe : {u'/', u'\\', u':', u'?', u'*', u'"', u'<', u'>', u'|'})
        cleaned.replace(unsafe, u'_');
    return trimSpacesAndTabs(cleaned);
}

namespace {

// Names given one after another within one folder: each a cleaned text cut to leave
// room for its ending, with " (2)", " (3)" … before the ending for a name already given.
class DistinctFileNames {
public:
    QString take(const QString &text, const QString &ending)
    {
        // The room left for the text is worked out again for each n, since the suffix grows: ".md"
        // takes 3 bytes and " (2).md" takes 7. Sizes are counted in UTF-8 bytes, not characters.
        // Two streams called "News" give "News.md" and "News (2).md"; a third one titled "News
        // (2)" finds that name taken and gets "News (2) (2).md". Each n gives a different suffix,
        // so the loop ends at the first free name.
        const QString cleaned = sanitizeFileName(withoutControlCharacters(text));
        for (int n = 1;; ++n) {
            const QString suffix = n == 1 ? ending : QStringLiteral(" (%1)").arg(n) + ending;
            const QString name = trimSpacesAndTabs(boundedFileNameStem(cleaned, suffix.toUtf8().size())) + suffix;
            if (!m_used.contains(name)) {
                m_used.insert(name);
                return name;
            }
        }
    }

private:
    QSet<QString> m_used;
};

} // namespace

std::vector<QString> captureFileNames(const std::vector<LiveCapture> &captures)
{
    std::vector<QString> names;
    DistinctFileNames given;
    for (const LiveCapture &capture : captures) {
        // The image's own name is ours (a UUID); one from elsewhere is cut too, keeping its extension.
        const QString image = lastPathComponent(capture.imagePath);
        // The extension runs from the last dot, so "a.b.png" splits into "a.b" and ".png". Without
        // a dot it is empty and the whole name is the stem.
        const QString extension = image.contains(u'.') ? image.mid(image.lastIndexOf(u'.')) : QString();
        const QString imageStem = image.chopped(extension.size());
        // Reserving 64 bytes beside the extension leaves space for the time, the separators and
        // some of the title. A stream titled "Sky: Live" with image "ab.png" at 75.9 seconds gives
        // "Sky_ Live_75s_ab.png"; the same again gives "Sky_ Live (2)_75s_ab.png", the number
        // standing before the whole ending.
        const QString ending = u'_' + wholeSecondsText(capture.timestampSeconds) + QStringLiteral("s_")
                               + boundedFileNameStem(withoutControlCharacters(imageStem), 64 + extension.toUtf8().size())
                               + extension;
        names.push_back(given.take(capture.streamTitle, ending));
    }
    return names;
}

std::vector<QString> transcriptFileNames(const std::vector<LiveSession> &sessions)
{
    std::vector<QString> names;
    DistinctFileNames given;
    for (const LiveSession &session : sessions) {
        // This is the same cleaning that take() applies, done early to see whether anything
        // remains. Otherwise a title made only of spaces would produce a file called just ".md".
        const bool untitled = sanitizeFileName(withoutControlCharacters(session.title)).isEmpty();
        names.push_back(given.take(untitled ? session.id : session.title, QStringLiteral(".md")));
    }
    return names;
}

QString quotesMarkdown(const CoverageSession &coverage, const std::vector<LiveQuote> &quotes, const QLocale &locale)
{
    const DateStyle::DateTimeFormat dates(DateStyle::Length::Medium, DateStyle::Length::Medium, locale);
    QStringList lines{QStringLiteral("# Quotes \u2014 ") + coverage.name, QString()};
    for (const LiveQuote &quote : quotes) {
        lines << QStringLiteral("## ") + quote.streamTitle << QStringLiteral("> ") + quote.text << QString()
              << italic(QStringLiteral("Captured at ") + dates.format(quote.createdAt))
              << italic(QStringLiteral("Source: ") + quote.sourceURL) << QString() << QStringLiteral("---") << QString();
    }
    return lines.join(u'\n');
}

QString alertsMarkdown(const CoverageSession &coverage, const std::vector<LiveAlert> &alerts,
                       const std::vector<LiveSession> &sessions, const QLocale &locale)
{
    const DateStyle::DateTimeFormat dates(DateStyle::Length::Medium, DateStyle::Length::Medium, locale);
    // An alert refers to its stream by id, so the title is looked up among the sessions passed in.
    // With no match, as when the list of streams could not be read, the heading stays without a
    // title and the alert is still listed.
    const auto titleOf = [&](const QString &sessionId) {
        const auto session = std::find_if(sessions.begin(), sessions.end(),
                                          [&](const LiveSession &candidate) { return candidate.id == sessionId; });
        return session != sessions.end() ? session->title : QString();
    };
    QStringList lines{QStringLiteral("# Alerts \u2014 ") + coverage.name, QString()};
    for (const LiveAlert &alert : alerts) {
        lines << QStringLiteral("## ") + titleOf(alert.sessionId)
              << QStringLiteral("**[") + QString::fromStdString(timeLabel(alert.timestampSeconds))
                     + QStringLiteral("]** \"") + alert.keyword + u'"'
              << QStringLiteral("> ") + alert.matchedText << QString()
              << italic(QStringLiteral("Raised at ") + dates.format(alert.createdAt)) << QString()
              << QStringLiteral("---") << QString();
    }
    return lines.join(u'\n');
}

QString transcriptMarkdown(const LiveSession &session, const std::vector<TranscriptSegment> &segments,
                           const QLocale &locale)
{
    const DateStyle::DateTimeFormat dates(DateStyle::Length::Medium, DateStyle::Length::Medium, locale);
    QStringList lines{QStringLiteral("# ") + session.title, QString(),
                      italic(QStringLiteral("Started: ") + dates.format(session.startedAt))};
    // A session without an end time gets no "Ended" line at all. The empty entry added after the
    // source line makes the text end in a line feed even when there are no segments.
    if (session.endedAt)
        lines << italic(QStringLiteral("Ended: ") + dates.format(*session.endedAt));
    lines << italic(QStringLiteral("Source: ") + session.sourceURL) << QString();
    for (const TranscriptSegment &segment : segments) {
        lines << QStringLiteral("**[") + QString::fromStdString(timeLabel(segment.startSeconds)) + QStringLiteral("]** ")
                     + segment.text
              << QString();
    }
    return lines.join(u'\n');
}

std::string metadataJson(const Metadata &metadata)
{
    // nlohmann's objects keep their keys sorted.
    const nlohmann::json json{{"coverage", coverageJson(metadata.coverage)},
                              {"sessionCount", metadata.sessionCount},
                              {"quoteCount", metadata.quoteCount},
                              {"captureCount", metadata.captureCount},
                              {"alertCount", metadata.alertCount},
                              {"hasBrief", metadata.hasBrief},
                              {"exportedAt", metadata.exportedAt}};
    // Text that is not valid UTF-8 is replaced rather than thrown over.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace quillora::CoverageExporter
