#pragma once

#include <QImage>
#include <QString>
#include <QUuid>

namespace quillora {

// One timed thing of a meeting session, in the order the person made them: a note,
// a screenshot of the mirrored window, or a key moment. `time` is seconds since the
// recording started, as the recorder's clock showed it.
struct SessionItem {
    enum class Kind {
        note,    // `text` holds the note, trimmed
        capture, // `image` holds the screenshot
        mark,    // a key moment; nothing else
    };

    QUuid id = QUuid::createUuid();
    double time = 0;
    Kind kind = Kind::mark;
    QString text;
    QImage image;

    static SessionItem note(double time, QString text) { return {QUuid::createUuid(), time, Kind::note, std::move(text), {}}; }
    static SessionItem capture(double time, QImage image) { return {QUuid::createUuid(), time, Kind::capture, {}, std::move(image)}; }
    static SessionItem mark(double time) { return {QUuid::createUuid(), time, Kind::mark, {}, {}}; }

    // "note", "capture" or "mark": the kind as the view and the session's journal name it.
    static QString kindName(Kind kind)
    {
        switch (kind) {
        case Kind::note:
            return QStringLiteral("note");
        case Kind::capture:
            return QStringLiteral("capture");
        case Kind::mark:
            break;
        }
        return QStringLiteral("mark");
    }
};

} // namespace quillora
