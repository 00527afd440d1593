/*
 * Names the files of the recordings folder and moves finished or rescued files into it. A name is
 * built from a cleaned prefix and the local time, then given a count until it is free. Moves never
 * replace a file and leave the original in place when they fail, so a caller can try again or keep
 * the source. Leftovers of interrupted writes are recognised by their name and removed separately.
 */
#include "recording/recorder/recordingfiles.h"

#include "base/graphemes.h"
#include "base/storagefolders.h"
#include "recording/mixer/wholefile.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>

namespace quillora::RecordingFiles {
namespace {

// Room for the longest ending a name gets after its prefix: " — " and the date, then
// " (notes only)", a count up to " (99999)" and the extension, within 255 bytes.
constexpr qsizetype prefixBytes = 200;

// The recordings folder, or the sentence saying it could not be made.
Result<QString, QString> recordingsFolder()
{
    const QString folder = recordingsDirectory();
    // Tested on each use rather than once, so a folder that has gone missing is reported before a
    // name is built in it.
    if (!QFileInfo(folder).isDir())
        return Failure{RecordingTexts::recordingsFolderNotCreated(folder)};
    return folder;
}

// "<base><extension>", else "<base> (n)<extension>" for the first n from 2 for which
// no file of `extension` or of any of `takenExtensions` exists.
QString firstFreeName(const QString &folder, const QString &base, const QString &extension,
                      std::initializer_list<const char *> takenExtensions)
{
    // With ".m4a" and ".mov" both counted, an existing "A.m4a" and "A (2).mov" lead to "A
    // (3).m4a". The name is looked up but not reserved, as no file is made here.
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? base : base + QStringLiteral(" (%1)").arg(n);
        bool taken = QFileInfo::exists(folder + u'/' + candidate + extension);
        for (const char *takenExtension : takenExtensions)
            taken = taken || QFileInfo::exists(folder + u'/' + candidate + QLatin1String(takenExtension));
        if (!taken)
            return candidate + extension;
    }
}

// A rename within one file system, else a copy that never replaces a file and is
// whole before it has the new name, then the removal of the original.
bool moveFile(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        return false;
    if (QFile::rename(from, to))
        return true;
    // The copy is written under another name, so a copy that breaks off never appears as `to`, and
    // the original is still there.
    WholeFile copy(to);
    if (!QFile::copy(from, copy.writingPath()) || !copy.commit())
        return false;
    // If the original cannot be removed the copy is taken back, so that false means the file is
    // still at `from` and not in two places.
    if (!QFile::remove(from)) {
        QFile::remove(to);
        return false;
    }
    return true;
}

} // namespace

// Goes down to the minute only, so two recordings within one minute share a base and are told
// apart by the count.
QString dateText(const QDateTime &date) { return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm")); }

QString safePrefix(const QString &prefix)
{
    QString safe = prefix;
    // Characters are replaced one for one, so "Q/A" becomes "Q-A" and a line break becomes a dash.
    // The cut comes last and counts bytes, so a prefix in a script with longer encodings keeps
    // fewer characters.
    for (QChar &c : safe) {
        if (c == u'/' || c.category() == QChar::Other_Control)
            c = u'-';
    }
    return firstGraphemesWithinBytes(safe, prefixBytes);
}

QString recordingBaseName(const QString &prefix, const QDateTime &date)
{
    // The exact prefix "Session" gives "Session <date>"; another such as "Standup" gives "Standup
    // — <date>".
    QString base = prefix == QStringLiteral("Session") ? QStringLiteral("Session ") + dateText(date)
                                                       : safePrefix(prefix) + QStringLiteral(" — ") + dateText(date);
    base.replace(u'/', u'-');
    // Colons are replaced only in this kind of name, so "Q1: plan" becomes "Q1. plan" here but
    // keeps its colon in raw, notes-only and kept files.
    base.replace(u':', u'.');
    return base;
}

Result<QString, QString> makeRecordingURL(const QString &prefix, const QDateTime &date)
{
    auto folder = recordingsFolder();
    if (!folder)
        return folder;
    // A ".mov" counts as taken too, so a new sound file never shares its base name with an
    // existing video.
    return *folder + u'/'
        + firstFreeName(*folder, recordingBaseName(prefix, date), QStringLiteral(".m4a"), {".m4a", ".mov"});
}

KeptRawAudio preserveRawAudio(const QString &recordingFolder, const QString &prefix, const QDateTime &date)
{
    KeptRawAudio kept;
    // A missing folder does not end the function: the loop still runs, so that each capture left
    // behind is logged and clears allMoved.
    auto folder = recordingsFolder();
    const QString base = safePrefix(prefix) + u' ' + dateText(date);
    const std::pair<const char *, const char *> captures[] = {{"system.caf", "call"}, {"mic.caf", "mic"}};
    for (const auto &[file, label] : captures) {
        const QString source = recordingFolder + u'/' + QLatin1String(file);
        const QFileInfo info(source);
        // A missing capture, or one of 4096 bytes or fewer, is passed over and does not count as a
        // failed move; one of 4097 bytes is moved.
        if (!info.exists() || info.size() <= 4096)
            continue;
        if (folder) {
            const QString name = firstFreeName(*folder, base + QStringLiteral(" (%1 — raw)").arg(QLatin1String(label)),
                                               QStringLiteral(".caf"), {".caf"});
            if (moveFile(source, *folder + u'/' + name)) {
                qCInfo(lcRecording) << "Kept the raw audio of an unsaved recording as" << name;
                kept.names.append(name);
                continue;
            }
        }
        qCWarning(lcRecording) << "The raw audio" << source << "could not be moved to the recordings folder";
        // The source is still in recordingFolder, so the caller can tell from this that the folder
        // holds sound not kept elsewhere. The other capture is still tried.
        kept.allMoved = false;
    }
    return kept;
}

Result<QString, QString> makeNotesOnlyURL(const QString &prefix, const QDateTime &date)
{
    auto folder = recordingsFolder();
    if (!folder)
        return folder;
    const QString base = safePrefix(prefix) + QStringLiteral(" — ") + dateText(date) + QStringLiteral(" (notes only)");
    return *folder + u'/' + firstFreeName(*folder, base, QStringLiteral(".m4a"), {".m4a"});
}

std::optional<QString> keepFile(const QString &file, const QString &prefix, const QDateTime &date,
                                const QString &label)
{
    auto folder = recordingsFolder();
    if (!folder)
        return std::nullopt;
    const QString suffix = QFileInfo(file).suffix();
    // Only the part after the last dot counts, so "a.tar.gz" keeps ".gz"; a file without a suffix
    // gets no stray dot.
    const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString base = safePrefix(prefix) + u' ' + dateText(date) + QStringLiteral(" (%1)").arg(label);
    const QString name = firstFreeName(*folder, base, extension, {});
    const QString kept = *folder + u'/' + name;
    // A failed move and a missing folder look the same to the caller; in both cases `file` stays
    // where it was.
    if (!moveFile(file, kept))
        return std::nullopt;
    return kept;
}

void removePartialFiles()
{
    const QDir folder(recordingsDirectory());
    // Hidden files are asked for because a plain file listing leaves out names that start with a
    // dot.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The tests run from left to right, so remove() is reached only for an entry that is no
        // link and has a partial name. The name alone decides, so this must not run while such a
        // file is still being written.
        if (!entry.isSymLink() && WholeFile::isPartialName(entry.fileName()) && QFile::remove(entry.absoluteFilePath()))
            qCInfo(lcRecording).noquote() << "Removed a file a killed run left half written:" << entry.fileName();
    }
}

} // namespace quillora::RecordingFiles
