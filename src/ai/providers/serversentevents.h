#pragma once

#include <QByteArray>
#include <QList>

namespace quillora {

// One event of a text/event-stream: its type ("message" when the stream names
// none) and its data, the lines of a multi-line data field joined with line feeds.
struct ServerSentEvent {
    QByteArray type;
    QByteArray data;
};

// Reads a text/event-stream as its bytes arrive, in pieces cut anywhere, a line
// ending split between two pieces too. Lines may end in CR LF, LF or CR; comment
// lines (":" first) and the "id" and "retry" fields are skipped; an event is
// complete at its blank line.
class ServerSentEventReader {
public:
    // The events completed by `bytes`, in order.
    QList<ServerSentEvent> take(QByteArrayView bytes);
    // The event that had data but no blank line after it when the stream ended.
    QList<ServerSentEvent> finish();

private:
    void takeLine(QByteArrayView line, QList<ServerSentEvent> &events);
    void dispatch(QList<ServerSentEvent> &events);

    QByteArray m_line;
    bool m_lastWasCarriageReturn = false;
    QByteArray m_type;
    QByteArray m_data;
    bool m_hasData = false;
};

} // namespace quillora
