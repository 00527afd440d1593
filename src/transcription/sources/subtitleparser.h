#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillora {

// One timed cue of a subtitle file, before it becomes a transcript segment.
struct SubtitleCue {
    double startSeconds = 0;
    double endSeconds = 0;
    QString text;

    bool operator==(const SubtitleCue &) const = default;
};

// Reads SubRip, WebVTT and ASS/SSA subtitle text. Pure functions of their input; a
// malformed block or time is skipped or read as 0, never an error.
namespace SubtitleParser {

// The subtitle file beside a local video, trying "<base>.<ext>" for every extension
// before any "<base>.<language>.<ext>"; the base is the video's file name without its
// last extension. Only a regular file counts: a link, a FIFO or a device there could
// point anywhere or never end. Returns the file's path.
std::optional<QString> findSidecarSubtitleFile(const QString &videoFilePath);

// Decodes a subtitle file's bytes: UTF-16 or UTF-8 by their byte-order mark, else
// UTF-8 when the bytes are valid UTF-8, else Latin-1 (older SRT files from Windows).
// A leading byte-order mark never reaches the text.
QString decodeSubtitleBytes(const QByteArray &bytes);

// The cues of a subtitle file by its lower-case extension: "srt", "vtt", "ass", "ssa";
// anything else ("sub" included) is read as SRT. An empty list means nothing usable.
QList<SubtitleCue> parseCues(const QString &text, const QString &extension);

// SRT and WebVTT blocks (the WebVTT header block is dropped by parseCues).
QList<SubtitleCue> parseSRTCues(const QString &text);
// ASS/SSA "Dialogue:" events, sorted by start with equal starts in file order.
QList<SubtitleCue> parseASSCues(const QString &text);

// "00:01:02,500", "01:02.500" or "1:00:00.000" in seconds; unreadable parts count 0.
double parseSRTTimestamp(const QString &text);
// "0:00:01.50" in seconds; anything but three parts gives 0.
double parseASSTimestamp(const QString &text);

} // namespace SubtitleParser
} // namespace quillora
