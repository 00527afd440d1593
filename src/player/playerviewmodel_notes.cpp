// Adding, editing and deleting the open video's notes. The list changes at once;
// the store write follows on a later turn of the GUI thread's event loop, where the
// store lives. The writes are posted to one receiver, so they reach the store in
// call order: an add followed at once by an edit or a delete of the same note is
// stored in that order. A failed write reloads the list, so it shows what is stored.
#include "player/notes/notesorting.h"
#include "player/playerviewmodel.h"
#include "settings/reviewpromptservice.h"
#include "store/recordstamps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace quillora {
namespace {

// Prints how long `addNote` took to return, when "QZ_LOG_CAPTURE_LATENCY" is "1".
void logCaptureLatency(const QElapsedTimer &started)
{
    if (qgetenv("QZ_LOG_CAPTURE_LATENCY") != "1")
        return;
    std::printf("[capture-latency] addNote returned in %.2fms\n", double(started.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

} // namespace

template <typename Write>
void PlayerViewModel::writeNoteLater(Write write)
{
    QPointer<PlayerViewModel> model(this);
    AppDatabase *database = &m_database;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, database, write = std::move(write)] {
            if (!write(*database).ok() && model)
                model->loadNotes();
        },
        Qt::QueuedConnection);
}

void PlayerViewModel::addNote(const QString &body)
{
    QElapsedTimer started;
    started.start();
    if (m_currentVideo) {
        const std::int64_t now = m_clock->nowSeconds();
        const Note note{newRecordId(), m_currentVideo->id, m_currentTime, body, now, now};
        std::vector<Note> changed = notes();
        changed.push_back(note);
        sortNotesByTimestamp(changed);
        setNotes(std::move(changed));
        scheduleSystemSearchIndexing();
        ReviewPromptService::recordNoteSaved();
        writeNoteLater([note](AppDatabase &database) { return database.insertNote(note); });
    }
    logCaptureLatency(started);
}

void PlayerViewModel::updateNote(const QString &id, const QString &body)
{
    std::vector<Note> changed = notes();
    const auto found = std::find_if(changed.begin(), changed.end(), [&](const Note &note) { return note.id == id; });
    if (found != changed.end()) {
        found->body = body;
        setNotes(std::move(changed));
    }
    scheduleSystemSearchIndexing();
    writeNoteLater([id, body](AppDatabase &database) { return database.updateNoteBody(id, body); });
}

void PlayerViewModel::deleteNote(const QString &id)
{
    std::vector<Note> changed = notes();
    const auto removed = std::erase_if(changed, [&](const Note &note) { return note.id == id; });
    if (removed > 0)
        setNotes(std::move(changed));
    scheduleSystemSearchIndexing();
    writeNoteLater([id](AppDatabase &database) { return database.deleteNote(id); });
}

} // namespace quillora
