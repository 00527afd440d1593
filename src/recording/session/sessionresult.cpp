/*
 * Sorts a session's items, in one pass, into the two lists its receiver gets, each in the order
 * the items were made.
 */
#include "recording/session/sessionresult.h"

#include "recording/recordingtexts.h"

namespace quillora {

SessionResult sessionResultOf(const QString &recording, bool hasAudio, const QList<SessionItem> &items)
{
    SessionResult result{QUrl::fromLocalFile(recording), hasAudio, {}, {}};
    for (const SessionItem &item : items) {
        switch (item.kind) {
        case SessionItem::Kind::capture:
            result.captures.push_back({item.time, item.image});
            break;
        case SessionItem::Kind::note:
            result.notes.push_back({item.time, item.text});
            break;
        // A mark becomes an ordinary note with a fixed text, so the result alone no longer tells
        // it apart.
        case SessionItem::Kind::mark:
            result.notes.push_back({item.time, RecordingTexts::keyMomentNote()});
            break;
        }
    }
    return result;
}

} // namespace quillora
