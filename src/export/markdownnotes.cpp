/*
 * Writes a video's notes, captures and optional brief as one Markdown file with an images folder
 * beside it. exportNotes drives the work: slugify turns the title into the stem shared by both
 * names, appendBriefLines adds the brief, and notes and captures are merged into one timeline
 * sorted by time. captureEntry copies each image while it builds the entry that links to it, so
 * the images folder has to exist before the timeline is built. The Markdown text is written last,
 * and only that write decides success.
 */
#include "export/markdownexporter.h"

#include "base/graphemes.h"
#include "base/storagefolders.h"
#include "base/timelabel.h"
#include "export/safefilename.h"
#include "export/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace quillora::MarkdownExporter {

namespace {

// Counted in graphemes, not bytes; the byte limit is applied separately at the end of slugify.
constexpr qsizetype maximumStemLength = 120;
// The longest file name made from a stem is "<stem>_images".
constexpr qsizetype imagesSuffixBytes = qsizetype(sizeof("_images") - 1);

// Compares a whole grapheme rather than one UTF-16 unit, so a letter with combining marks is kept
// or dropped as a unit.
bool isDroppedFromStem(const QString &character)
{
    static const QStringList dropped{QStringLiteral("["), QStringLiteral("]"), QStringLiteral("("),
                                     QStringLiteral(")"), QStringLiteral("#"), QStringLiteral("?"),
                                     QStringLiteral("!"), QStringLiteral("`"), QStringLiteral("<"),
                                     QStringLiteral(">"), QStringLiteral("|"), QStringLiteral("\""),
                                     QStringLiteral("*")};
    return dropped.contains(character);
}

bool isDashInStem(const QString &character)
{
    static const QStringList dashed{QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral(":"),
                                    QStringLiteral(";"), QStringLiteral(","),  QStringLiteral("&")};
    return dashed.contains(character);
}

bool isTrimmedFromStem(const QString &character)
{
    return character == QLatin1String("-") || character == QLatin1String("_") || character == QLatin1String(".");
}

// Strips only the ends and leaves inner marks alone: "..-a.b_" becomes "a.b". A stem made of
// nothing but these marks comes back empty, which slugify handles.
QStringList trimmedStem(QStringList characters)
{
    while (!characters.isEmpty() && isTrimmedFromStem(characters.first()))
        characters.removeFirst();
    while (!characters.isEmpty() && isTrimmedFromStem(characters.last()))
        characters.removeLast();
    return characters;
}

QString entityLine(const BriefEntity &entity)
{
    QString line = QStringLiteral("- **%1** (%2)").arg(entity.name, entity.type);
    if (entity.context)
        line += QStringLiteral(" — ") + *entity.context;
    return line;
}

// The summary is always written, even when the overview is empty; every later section appears only
// when it has content, so no heading stands alone. Each block ends with an empty string, which
// becomes the blank line that Markdown needs before the next heading or paragraph.
void appendBriefLines(QStringList &lines, const Brief &brief)
{
    lines << QStringLiteral("---") << QString() << QStringLiteral("## Summary") << QString() << brief.overview
          << QString();
    if (!brief.topicMap.isEmpty())
        lines << QStringLiteral("**Topics:** ") + brief.topicMap.join(QStringLiteral(" · ")) << QString();
    if (!brief.keyClaims.empty()) {
        lines << QStringLiteral("### Key Claims") << QString();
        for (const BriefClaim &claim : brief.keyClaims)
            lines << claimLine(claim);
        lines << QString();
    }
    if (!brief.notableQuotes.empty()) {
        lines << QStringLiteral("### Notable Quotes") << QString();
        // The blank line after each quote keeps them apart; adjacent "> " lines would render as
        // one block quote.
        for (const BriefQuote &quote : brief.notableQuotes)
            lines << quoteLine(quote) << QString();
    }
    if (!brief.entities.empty()) {
        lines << QStringLiteral("### Entities") << QString();
        for (const BriefEntity &entity : brief.entities)
            lines << entityLine(entity);
        lines << QString();
    }
    if (!brief.readingList.isEmpty()) {
        lines << QStringLiteral("### Reading List") << QString();
        for (const QString &item : brief.readingList)
            lines << QStringLiteral("- [ ] ") + item;
        lines << QString();
    }
    if (!brief.openQuestions.isEmpty()) {
        lines << QStringLiteral("### Open Questions") << QString();
        for (const QString &question : brief.openQuestions)
            lines << QStringLiteral("- ") + question;
        lines << QString();
    }
    if (!brief.flashcards.empty()) {
        lines << QStringLiteral("### Flashcards") << QString();
        for (const Flashcard &card : brief.flashcards)
            lines << QStringLiteral("**Q:** ") + card.question << QStringLiteral("**A:** ") + card.answer << QString();
    }
    if (!brief.followUpQuestions.isEmpty()) {
        lines << QStringLiteral("### Follow-up Questions") << QString();
        for (const QString &question : brief.followUpQuestions)
            lines << QStringLiteral("- ") + question;
        lines << QString();
    }
    if (brief.draftNote && !brief.draftNote->isEmpty())
        lines << QStringLiteral("### Research Note") << QString() << *brief.draftNote << QString();
}

// The canonical path of a capture image when it lies inside the captures folder.
// Rows can come from packs and imported libraries, so any other path is not read.
std::optional<QString> confinedCaptureImage(const QString &imagePath, const QString &capturesFolder)
{
    // Without this check an empty folder would leave "/" as the prefix, and every absolute Unix
    // path would pass.
    if (capturesFolder.isEmpty())
        return std::nullopt;
    // Resolves links and ".." before the comparison, so a path that merely begins with the
    // folder's name cannot lead out of it. The result is empty when the file does not exist.
    const QString canonical = QFileInfo(imagePath).canonicalFilePath();
    // The added slash makes the match end at a folder boundary: with "/data/captures" as the
    // folder, "/data/captures-old/a.png" is refused.
    if (canonical.isEmpty() || !canonical.startsWith(capturesFolder + QLatin1Char('/')))
        return std::nullopt;
    return canonical;
}

// Builds one capture's timeline text and copies its image as a side effect. The link is written
// whether or not the copy happened. The position in the capture list keeps names distinct when two
// captures share a clock text: the third capture at 65 seconds has the clock "1:05" and the image
// "capture_3_1-05.png", with the colons replaced because Windows does not allow them in file
// names.
TimelineEntry captureEntry(const CapturedFrame &capture, qsizetype position, const QString &stem,
                           const QString &imagesFolder, const QString &capturesFolder)
{
    const QString clock = formatTimestamp(capture.timestampSeconds);
    const QString imageName =
        QStringLiteral("capture_%1_%2.png").arg(position).arg(QString(clock).replace(QLatin1Char(':'), QLatin1Char('-')));
    if (const auto source = confinedCaptureImage(capture.imagePath, capturesFolder))
        QFile::copy(*source, imagesFolder + QLatin1Char('/') + imageName); // never replaces an existing image

    QString content = QStringLiteral("- **[%1]** \U0001F4F7 *Frame capture*\n").arg(clock);
    // The stem may contain a percent sign, which slugify keeps. Passing all three values to one
    // arg call replaces the markers in a single pass, so text such as "%3" inside the stem is not
    // taken for a marker; chained calls would not guarantee that.
    content += QStringLiteral("  ![%1](%2_images/%3)\n").arg(clock, stem, imageName);
    if (capture.annotation && !capture.annotation->isEmpty())
        content += QStringLiteral("  **Formula:** ") + *capture.annotation + QLatin1Char('\n');
    if (capture.ocrText && !capture.ocrText->isEmpty())
        content += QStringLiteral("  *OCR:* ") + *capture.ocrText + QLatin1Char('\n');
    return TimelineEntry{capture.timestampSeconds, content};
}

} // namespace

QString formatTimestamp(double seconds)
{
    return QString::fromStdString(timeLabel(seconds));
}

// Cleans the title in steps whose order matters: marks are dropped or made dashes, white space
// becomes dashes, runs collapse, and only then are the ends trimmed and the lengths limited. "C++:
// A/B [HD]" first becomes "C++- A-B HD", then "C++--A-B-HD", and finally "C++-A-B-HD".
QString slugify(const QString &title)
{
    QString stem;
    for (const QString &character : graphemes(withoutControlCharacters(title))) {
        if (isDroppedFromStem(character))
            continue;
        stem += isDashInStem(character) ? QStringLiteral("-") : character;
    }
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression dashRun(QStringLiteral("[-_]{2,}"), QRegularExpression::UseUnicodePropertiesOption);
    stem.replace(whiteSpace, QStringLiteral("-"));
    // Has to follow the white space step, because a colon and a space only form the run "--" once
    // both are dashes. A run of underscores also becomes one dash, while a single underscore
    // stays.
    stem.replace(dashRun, QStringLiteral("-"));

    // Trimming before the cut keeps leading dashes from using up the length limit; trimming after
    // it removes a dash that the cut has left at the end.
    QStringList characters = trimmedStem(graphemes(stem));
    if (characters.size() > maximumStemLength)
        characters = trimmedStem(characters.mid(0, maximumStemLength));
    // The character limit alone is not enough: 120 characters of three UTF-8 bytes each take 360
    // bytes. The suffix length is passed along so that the images folder's name fits as well as
    // the Markdown file's.
    characters = trimmedStem(graphemes(boundedFileNameStem(characters.join(QString()), imagesSuffixBytes)));
    return characters.isEmpty() ? QStringLiteral("export") : characters.join(QString());
}

// A claim of type "fact" at 65 seconds ends in `[1:05]` after its text; a claim without a position
// gets no clock, which differs from one at zero.
QString claimLine(const BriefClaim &claim)
{
    QString line = QStringLiteral("- **[%1]** %2").arg(claim.type, claim.text);
    if (claim.timestampSeconds)
        line += QStringLiteral(" `[%1]`").arg(formatTimestamp(*claim.timestampSeconds));
    return line;
}

QString quoteLine(const BriefQuote &quote)
{
    return QStringLiteral("> \"%1\" — *%2*").arg(quote.text, quote.speaker.value_or(QStringLiteral("unknown")));
}

Result<QString, ExportError> exportNotes(const Video &video, const std::vector<Note> &notes,
                                         const std::vector<CapturedFrame> &captures, const QString &folder,
                                         const std::optional<Brief> &brief)
{
    const QString stem = slugify(video.title);
    const QString filePath = QDir(folder).filePath(stem + QStringLiteral(".md"));
    const QString imagesFolder = QDir(folder).filePath(stem + QStringLiteral("_images"));
    // QFile::copy does not create folders, so this comes before any captureEntry call. Without
    // captures no empty folder is left beside the notes.
    if (!captures.empty())
        QDir().mkpath(imagesFolder);

    QStringList lines;
    lines << QStringLiteral("# ") + video.title << QString()
          << QStringLiteral("**Duration:** ") + formatTimestamp(video.durationSeconds) << QString();
    if (brief)
        appendBriefLines(lines, *brief);
    lines << QStringLiteral("---") << QString() << QStringLiteral("## Notes & Captures") << QString();

    std::vector<TimelineEntry> timeline;
    timeline.reserve(notes.size() + captures.size());
    for (const Note &note : notes)
        timeline.push_back({note.timestampSeconds,
                            QStringLiteral("- **[%1]** %2").arg(formatTimestamp(note.timestampSeconds), note.body)});
    // Made canonical because confinedCaptureImage compares it with canonical image paths; a link
    // in the application's own path would otherwise make every image fail the test. If the folder
    // does not exist this is empty, and no image is copied.
    const QString capturesFolder =
        QFileInfo(applicationSupportDirectory() + QStringLiteral("/captures")).canonicalFilePath();
    for (std::size_t i = 0; i < captures.size(); ++i)
        timeline.push_back(captureEntry(captures[i], qsizetype(i) + 1, stem, imagesFolder, capturesFolder));
    // Notes were added before captures and the sort is stable, so at equal times a note precedes a
    // capture, and entries of one kind keep their list order.
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const TimelineEntry &a, const TimelineEntry &b) { return a.timestamp < b.timestamp; });
    // A capture's text already ends in a line feed and the join adds another, so a blank line
    // follows it when more entries come; notes follow each other directly as list items.
    for (const TimelineEntry &entry : timeline)
        lines << entry.content;

    if (auto written = writeTextFile(filePath, lines.join(QLatin1Char('\n'))); !written)
        return Failure{written.error()};
    return filePath;
}

} // namespace quillora::MarkdownExporter
