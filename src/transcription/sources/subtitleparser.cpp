#include "transcription/sources/subtitleparser.h"

#include "base/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace quillora::SubtitleParser {
namespace {

const QStringList kSidecarExtensions = {QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                        QStringLiteral("ssa"), QStringLiteral("sub")};
const QStringList kSidecarLanguageTags = {QStringLiteral("en"), QStringLiteral("eng"), QStringLiteral("english")};

const QString kTimingArrow = QStringLiteral(" --> ");

locale_t cNumericLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return locale;
}

// A time component in the C library's number syntax. Empty text, leading white space
// or anything after the number makes it unreadable, and so does a value that is not
// finite: "nan" or "1e999" must not reach a stored time, where it would fail the write
// of the whole transcript, or a sort, where it breaks the ordering.
double readComponent(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return 0;
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cNumericLocale());
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return 0;
    return value;
}

double finiteOrZero(double seconds) { return std::isfinite(seconds) ? seconds : 0; }

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Line feeds only, and no byte-order mark: a mark left in front of a cue's first time
// would make that time unreadable.
QString normalisedLineEnds(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (result.startsWith(QChar(0xFEFF)))
        result.remove(0, 1);
    return result;
}

// The WebVTT header block ("WEBVTT" and any header lines) ends at the first blank line.
QString withoutWebVTTHeader(const QString &text)
{
    const qsizetype blankLine = text.indexOf(QStringLiteral("\n\n"));
    if (blankLine < 0 || !text.left(blankLine).contains(QStringLiteral("WEBVTT")))
        return text;
    return text.mid(blankLine + 2);
}

} // namespace

std::optional<QString> findSidecarSubtitleFile(const QString &videoFilePath)
{
    const QFileInfo video(videoFilePath);
    const QDir folder = video.absoluteDir();
    const QString base = video.completeBaseName();
    auto existing = [&](const QString &name) -> std::optional<QString> {
        const QString path = folder.filePath(name);
        if (isRegularFile(path))
            return path;
        return std::nullopt;
    };
    for (const QString &extension : kSidecarExtensions) {
        if (auto path = existing(base + u'.' + extension))
            return path;
    }
    for (const QString &extension : kSidecarExtensions) {
        for (const QString &tag : kSidecarLanguageTags) {
            if (auto path = existing(base + u'.' + tag + u'.' + extension))
                return path;
        }
    }
    return std::nullopt;
}

QString decodeSubtitleBytes(const QByteArray &bytes)
{
    // The decoders drop a leading byte-order mark by default.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16)(bytes);
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QList<SubtitleCue> parseCues(const QString &text, const QString &extension)
{
    const QString normalised = normalisedLineEnds(text);
    if (extension == u"vtt")
        return parseSRTCues(withoutWebVTTHeader(normalised));
    if (extension == u"ass" || extension == u"ssa")
        return parseASSCues(normalised);
    return parseSRTCues(normalised);
}

QList<SubtitleCue> parseSRTCues(const QString &text)
{
    static const QRegularExpression markupTag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression cueSettingsSeparator(QStringLiteral("[ \\t]"));
    QList<SubtitleCue> cues;
    for (const QString &block : text.split(QStringLiteral("\n\n"))) {
        QStringList lines = block.split(u'\n');
        if (lines.size() < 2)
            continue;
        for (QString &line : lines)
            line = line.trimmed();
        const qsizetype timingIndex =
            std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) { return line.contains(kTimingArrow); }) -
            lines.cbegin();
        if (timingIndex == lines.size())
            continue;
        const QStringList times = lines[timingIndex].split(kTimingArrow);
        if (times.size() != 2)
            continue;
        // WebVTT cue settings ("align:start", "position:10%") may follow the end time.
        const QString endTime = times[1].section(cueSettingsSeparator, 0, 0);
        QString cueText = lines.mid(timingIndex + 1).join(u' ');
        cueText.remove(markupTag);
        cueText = cueText.trimmed();
        if (cueText.isEmpty())
            continue;
        cues.append({parseSRTTimestamp(times[0]), parseSRTTimestamp(endTime), cueText});
    }
    return cues;
}

QList<SubtitleCue> parseASSCues(const QString &text)
{
    static const QRegularExpression overrideBlock(QStringLiteral("\\{[^}]*\\}"));
    QList<SubtitleCue> cues;
    for (const QString &line : text.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("Dialogue:")))
            continue;
        // Standard event order: Layer, Start, End, Style, Name, MarginL, MarginR,
        // MarginV, Effect, Text; only Text may hold further commas.
        const QStringList fields = line.split(u',');
        if (fields.size() < 10)
            continue;
        QString cueText = fields.mid(9).join(u',');
        cueText.remove(overrideBlock);
        cueText.replace(QStringLiteral("\\N"), QStringLiteral(" "));
        cueText.replace(QStringLiteral("\\n"), QStringLiteral(" "));
        cueText = cueText.trimmed();
        if (cueText.isEmpty())
            continue;
        cues.append({parseASSTimestamp(fields[1]), parseASSTimestamp(fields[2]), cueText});
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SubtitleCue &a, const SubtitleCue &b) { return a.startSeconds < b.startSeconds; });
    return cues;
}

double parseSRTTimestamp(const QString &text)
{
    QString normalised = trimSpacesAndTabs(text);
    normalised.replace(u',', u'.');
    const QStringList parts = normalised.split(u':');
    if (parts.size() < 2)
        return 0;
    if (parts.size() == 3)
        return finiteOrZero(readComponent(parts[0]) * 3600 + readComponent(parts[1]) * 60 + readComponent(parts[2]));
    return finiteOrZero(readComponent(parts[0]) * 60 + readComponent(parts[1]));
}

double parseASSTimestamp(const QString &text)
{
    const QStringList parts = trimSpacesAndTabs(text).split(u':');
    if (parts.size() != 3)
        return 0;
    return finiteOrZero(readComponent(parts[0]) * 3600 + readComponent(parts[1]) * 60 + readComponent(parts[2]));
}

} // namespace quillora::SubtitleParser
