#pragma once

#include "base/result.h"
#include "recording/mixer/audiomixertrack.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillora {

// What the recorder writes down of its recording as it goes ("recording.json"), so
// the recording can still be saved after a crash: its name's prefix, when it began,
// each capture file with the host time of its first sound, and the saved file once
// the mix has reached the recordings folder.
struct RecordingFacts {
    QString titlePrefix;
    QDateTime startedAt;
    QList<AudioMixer::Track> tracks; // paths inside the folder
    QString saved;                   // empty until saved

    QJsonObject toJson() const;
    // The paths of `tracks` are read inside `folder`; a path that leaves it is dropped.
    static RecordingFacts fromJson(const QJsonObject &json, const QString &folder);
};

// The folder one recording works in from its start until it is saved or discarded,
// in the data folder rather than the temporary one (a reboot must not take a call):
// its raw captures, its facts, and a session's notes and screenshots beside them.
// This process holds a lock on it while it works there; the system releases the
// lock when the process ends however it ends, so a folder nobody holds is one a
// killed run left. Readable by its owner alone.
class SessionFolder {
public:
    ~SessionFolder();
    SessionFolder(const SessionFolder &) = delete;
    SessionFolder &operator=(const SessionFolder &) = delete;

    // A new folder "session-<UUID>" inside `parent` (made when missing), locked; or
    // the sentence saying why it could not be made.
    static Result<std::shared_ptr<SessionFolder>, QString> create(const QString &parent);
    // The folders inside `parent` that no process holds, each now held by the caller,
    // oldest first. Links and anything not named as `create` names are left alone.
    static QList<std::shared_ptr<SessionFolder>> claimAbandoned(const QString &parent);

    QString path() const { return m_path; }
    // `name` inside the folder.
    QString filePath(const QString &name) const;

    // Replaces the file `name` with `json` as a whole: a crash leaves the old one or
    // the new one, never half of either. False when it could not be written.
    bool writeJson(const QString &name, const QJsonObject &json) const;
    // The object in the file `name`; none when it is missing or not an object.
    std::optional<QJsonObject> readJson(const QString &name) const;

    bool writeFacts(const RecordingFacts &facts) const { return writeJson(QString::fromLatin1(factsFile), facts.toJson()); }
    std::optional<RecordingFacts> readFacts() const;

    // Removes the folder with everything in it; the lock goes with this object.
    void remove() const;

    static constexpr const char *factsFile = "recording.json";
    // A session's movie of the mirrored window, while it is recorded.
    static constexpr const char *movieFile = "video.mov";

private:
    SessionFolder(QString path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) {}

    QString m_path;
    int m_descriptor = -1; // holds the lock
};

} // namespace quillora
