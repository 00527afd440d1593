#pragma once

#include "recording/session/sessionitem.h"

#include <QList>

namespace quillora {

class SessionFolder;

// A session's notes, key moments and screenshots kept beside its recording's
// captures as they are made ("notes.json", one "screenshot-<id>.png" each), so a
// crash loses none of them. GUI thread.
namespace SessionJournal {

// Writes the items as they are now: each screenshot not yet on disk, then the list,
// which replaces the last one whole. False when something could not be written.
bool write(const SessionFolder &folder, const QList<SessionItem> &items);

// The items a folder holds, in the order they were made; a screenshot whose file
// is missing or unreadable is left out.
QList<SessionItem> read(const SessionFolder &folder);

} // namespace SessionJournal
} // namespace quillora
