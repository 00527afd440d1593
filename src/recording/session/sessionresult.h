#pragma once

#include <QImage>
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

} // namespace quillora
