/*
 * Keeps one directory per recording, held by an exclusive flock on its descriptor for as long as
 * the object lives. A new directory is made and then locked, while abandoned ones are found by
 * trying the same lock on those already there. Both ways hand out shared pointers, so the lock
 * ends with the last of them. Facts pass through JSON with bare file names, and the paths are
 * rebuilt against the directory when they are read back.
 */
#include "recording/recorder/sessionfolder.h"

#include "base/regularfile.h"
#include "base/storagefolders.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillora {
namespace {

constexpr QLatin1StringView folderPrefix("session-");
// Far more than any session's notes; a larger file is not ours.
constexpr qint64 largestJson = 16 * 1024 * 1024;

bool isSessionFolderName(const QString &name)
{
    // A UUID without braces has 36 characters, so a whole name has 8 + 36 = 44. The exact length
    // turns away the 38-character form with braces, and text that does not parse gives a null
    // UUID.
    return name.size() == folderPrefix.size() + 36 && name.startsWith(folderPrefix)
        && !QUuid::fromString(QStringView(name).mid(folderPrefix.size())).isNull();
}

// The folder itself, never a link to one, locked for this process; -1 when another
// process holds it or it cannot be opened.
int openLocked(const QString &path)
{
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock beyond the end of this process.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // LOCK_NB fails at once instead of waiting for the holder. The lock belongs to this one
    // opening of the directory, so a second attempt from the same process fails as well.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Reads errno, so it has to be called before anything else can overwrite it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

QJsonObject RecordingFacts::toJson() const
{
    QJsonArray captures;
    for (const AudioMixer::Track &track : tracks)
        captures.append(QJsonObject{{QStringLiteral("file"), QFileInfo(track.path).fileName()},
                                    // A host time needs all 64 bits, more than a JSON number keeps.
                                    {QStringLiteral("startHostTime"), QString::number(track.startHostTime)}});
    return QJsonObject{{QStringLiteral("titlePrefix"), titlePrefix},
                       {QStringLiteral("startedAt"), startedAt.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("tracks"), captures},
                       {QStringLiteral("saved"), saved}};
}

RecordingFacts RecordingFacts::fromJson(const QJsonObject &json, const QString &folder)
{
    // A missing field or one of another type gives an empty string or an invalid date; it does not
    // fail the whole reading.
    RecordingFacts facts;
    facts.titlePrefix = json.value(QStringLiteral("titlePrefix")).toString();
    facts.startedAt = QDateTime::fromString(json.value(QStringLiteral("startedAt")).toString(), Qt::ISODateWithMs);
    facts.saved = json.value(QStringLiteral("saved")).toString();
    for (const QJsonValue &value : json.value(QStringLiteral("tracks")).toArray()) {
        const QJsonObject capture = value.toObject();
        const QString name = capture.value(QStringLiteral("file")).toString();
        bool known = false;
        const HostTime start = capture.value(QStringLiteral("startHostTime")).toString().toULongLong(&known);
        // Only a bare file name is taken: "../x.caf" has a slash, and "." and ".." are
        // directories. A start time that is not a 64-bit number drops the track too, and the
        // remaining tracks are still read.
        if (!known || name.isEmpty() || name.contains(u'/') || name == QStringLiteral("..")
            || name == QStringLiteral("."))
            continue;
        facts.tracks.append(AudioMixer::Track{folder + u'/' + name, start});
    }
    return facts;
}

SessionFolder::~SessionFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

Result<std::shared_ptr<SessionFolder>, QString> SessionFolder::create(const QString &parent)
{
    // The result is not looked at, because a parent that could not be made shows up as the failure
    // of mkdir below.
    QDir().mkpath(parent);
    // What the folders hold is the user's calls.
    ::chmod(QFile::encodeName(parent).constData(), 0700);
    const QString path = parent + u'/' + folderPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // mkdir fails on an existing path, so a folder already there is never taken over as a new one.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return Failure{RecordingTexts::recordingFolderNotCreated(path, systemError())};
    const int descriptor = openLocked(path);
    if (descriptor < 0) {
        // Taken before rmdir, which may change errno.
        const QString reason = systemError();
        QDir().rmdir(path);
        return Failure{RecordingTexts::recordingFolderNotCreated(path, reason)};
    }
    // The constructor is private, so make_shared could not reach it.
    return std::shared_ptr<SessionFolder>(new SessionFolder(path, descriptor));
}

QList<std::shared_ptr<SessionFolder>> SessionFolder::claimAbandoned(const QString &parent)
{
    QList<std::shared_ptr<SessionFolder>> abandoned;
    QList<QFileInfo> entries = QDir(parent).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // A directory's modification time moves when an entry is added, renamed or removed, not when a
    // file inside grows.
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || entry.ownerId() != ::getuid() || !isSessionFolderName(entry.fileName()))
            continue;
        // A folder in use fails here and is passed over, including one this process holds through
        // another object.
        const int descriptor = openLocked(entry.absoluteFilePath());
        if (descriptor >= 0)
            abandoned.append(std::shared_ptr<SessionFolder>(new SessionFolder(entry.absoluteFilePath(), descriptor)));
    }
    return abandoned;
}

QString SessionFolder::filePath(const QString &name) const { return m_path + u'/' + name; }

bool SessionFolder::writeJson(const QString &name, const QJsonObject &json) const
{
    QSaveFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcRecording).noquote() << "Could not write" << file.fileName() << file.errorString();
        return false;
    }
    // Set before the content goes in, so the file that replaces the old one already has these
    // permissions.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(json).toJson(QJsonDocument::Compact));
    // A write that failed above makes commit fail too, so this one check covers both, and the old
    // file stays.
    if (!file.commit()) {
        qCWarning(lcRecording).noquote() << "Could not write" << file.fileName() << file.errorString();
        return false;
    }
    return true;
}

std::optional<QJsonObject> SessionFolder::readJson(const QString &name) const
{
    QFile file;
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (!openRegularFileIn(file, m_path, name) || file.size() > largestJson)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<RecordingFacts> SessionFolder::readFacts() const
{
    // An object with fields missing still gives facts, with those fields left empty.
    const std::optional<QJsonObject> json = readJson(QString::fromLatin1(factsFile));
    if (!json)
        return std::nullopt;
    return RecordingFacts::fromJson(*json, m_path);
}

void SessionFolder::remove() const
{
    // A failure is only logged. The lock is still held afterwards, until the object is destroyed.
    if (auto removed = removeDirectoryMeasuringSize(m_path); !removed)
        qCWarning(lcRecording).noquote() << "The recording's folder" << m_path << "stays:" << removed.error();
}

} // namespace quillora
