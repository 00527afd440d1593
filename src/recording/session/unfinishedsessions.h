#pragma once

#include "base/result.h"
#include "base/storagefolders.h"
#include "export/exportfeedback.h"
#include "recording/mirror/leftmovie.h"
#include "recording/mixer/audiomixertrack.h"
#include "recording/session/sessionitem.h"
#include "recording/session/sessionresult.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quillora {

class SessionFolder;

// What a recording left when Quillora ended during it or while it was saved (a crash,
// a kill, a power cut): its folder with the raw captures, what the recorder knew of
// them, and a session's notes, key moments and screenshots.
struct UnfinishedSession {
    std::shared_ptr<SessionFolder> folder; // held while this lives
    QString titlePrefix;
    QDateTime startedAt;
    QList<AudioMixer::Track> tracks; // the captures that hold sound
    QString saved;                   // the mixed file, when the mix had finished
    QList<SessionItem> items;
    std::optional<LeftMovie> movie; // the mirrored window's, as far as it was written

    // The name its recording gets, without the extension.
    QString name() const;
};

// Found at the next start, offered, then saved as a session or discarded. GUI thread;
// the mix runs on a worker thread.
namespace UnfinishedSessions {

// The recordings' folders inside `parent` that no running Quillora holds, oldest
// first; those with nothing to keep (no sound, no notes) are removed.
QList<UnfinishedSession> find(const QString &parent = recordingsInProgressDirectory());

// The question: save it as a session ("Save Session", 0), discard it ("Discard", 1),
// or leave it for the next start ("Not Now", 2, which Escape answers).
Alert offer(const UnfinishedSession &session);

// Saves it as a stopped session is saved: its captures mixed into the recordings
// folder (the mixed file when that had finished) and its window's movie laid over
// them, else, when its sound cannot be saved, its raw captures and movie kept there
// and its notes over a silent file. The folder
// goes once saved. The result to hand on as a saved session's, or the sentence
// saying why it could not be saved (everything then stays for the next start).
QCoro::Task<Result<SessionResult, QString>> save(UnfinishedSession session);

// Removes the folder and all it held.
void discard(const UnfinishedSession &session);

} // namespace UnfinishedSessions
} // namespace quillora
