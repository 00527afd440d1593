#pragma once

#include "base/result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The files a recording leaves in the recordings folder, and their names. Every name
// is one path component inside that folder: "/", NUL and control characters of the
// prefix (the meeting service's name, any link's host) become "-", and a long prefix
// is cut between two characters so each name stays within the 255-byte limit.
namespace quillora::RecordingFiles {

// The time in a name: local time as "yyyy-MM-dd HH.mm", in the same digits everywhere.
QString dateText(const QDateTime &date);

// The prefix as it may appear in a name.
QString safePrefix(const QString &prefix);

// A finished recording's name without its count or extension: "Session <date>" for
// the prefix "Session", else "<prefix> — <date>"; "/" becomes "-" and ":" becomes ".".
QString recordingBaseName(const QString &prefix, const QDateTime &date);

// The first free name for a finished recording, "Session <date>.m4a" for the prefix
// "Session", else "<prefix> — <date>.m4a", with " (2)", " (3)" … before the extension
// when taken; "/" becomes "-" and ":" becomes ".". A name counts as taken when the
// ".m4a" or the ".mov" of it exists: a session's movie is named after its sound.
// The recordings folder is created first; the error is the sentence to show.
Result<QString, QString> makeRecordingURL(const QString &prefix, const QDateTime &date);

// What became of the capture files of a recording whose mix failed.
struct KeptRawAudio {
    QStringList names;    // moved into the recordings folder, in that order
    bool allMoved = true; // false: some stayed where they were
};

// Moves "system.caf" and "mic.caf" of `recordingFolder`, when larger than 4096 bytes,
// into the recordings folder as "<prefix> <date> (call — raw).caf" and "… (mic —
// raw).caf", with " (2)" … before ".caf" rather than over an existing file. The
// folder itself is the caller's to remove, once every such file is out of it.
KeptRawAudio preserveRawAudio(const QString &recordingFolder, const QString &prefix, const QDateTime &date);

// The first free "<prefix> — <date> (notes only).m4a" in the recordings folder, with
// " (2)" … before ".m4a" when taken.
Result<QString, QString> makeNotesOnlyURL(const QString &prefix, const QDateTime &date);

// Moves a file a session could not use into the recordings folder as "<prefix>
// <date> (<label>).<extension of the file>", with " (2)" … before the extension
// rather than over an existing file. The new path, or none when the file could not
// be moved (it then stays where it was).
std::optional<QString> keepFile(const QString &file, const QString &prefix, const QDateTime &date,
                                const QString &label);

// Removes what writes a killed run cut short left in the recordings folder (the
// hidden names of wholefile.h). Run once at start, before anything is recorded.
void removePartialFiles();

} // namespace quillora::RecordingFiles
