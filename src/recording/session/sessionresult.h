#pragma once

#include "recording/session/sessionitem.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

namespace quillora {

// What the meeting-session window hands over once per saved session, on the GUI
// thread. Times are seconds from the start of the recording.
struct SessionResult {
    struct Note {
        double time = 0;
        QString text;
    };
    struct Capture {
        double time = 0;
        QImage image;
    };

    // The saved recording, audio or video.
    QUrl recording;
    bool hasAudio = false;
    std::vector<Note> notes;
    std::vector<Capture> captures;
};

// A session's result from its items in the order they were made: notes and key
// moments (as the key moment's note) with their times, and the screenshots apart.
SessionResult sessionResultOf(const QString &recording, bool hasAudio, const QList<SessionItem> &items);

} // namespace quillora
