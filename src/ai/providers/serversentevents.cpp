/*
 * Cuts a byte stream into lines and lines into events, holding the unfinished line, type and data
 * between calls. Pieces go to take() in the order they arrive; finish() follows the last one and
 * flushes a line or event that lacks its ending.
 */
#include "ai/providers/serversentevents.h"

namespace quillora {

QList<ServerSentEvent> ServerSentEventReader::take(QByteArrayView bytes)
{
    QList<ServerSentEvent> events;
    for (char byte : bytes) {
        if (byte == '\n' && m_lastWasCarriageReturn) {
            // The LF of a CR LF whose CR already ended the line.
            m_lastWasCarriageReturn = false;
            continue;
        }
        m_lastWasCarriageReturn = byte == '\r';
        if (byte == '\r' || byte == '\n') {
            takeLine(m_line, events);
            m_line.clear();
        } else {
            m_line.append(byte);
        }
    }
    return events;
}

QList<ServerSentEvent> ServerSentEventReader::finish()
{
    QList<ServerSentEvent> events;
    if (!m_line.isEmpty()) {
        takeLine(m_line, events);
        m_line.clear();
    }
    dispatch(events);
    return events;
}

void ServerSentEventReader::takeLine(QByteArrayView line, QList<ServerSentEvent> &events)
{
    if (line.isEmpty()) {
        dispatch(events);
        return;
    }
    if (line.front() == ':')
        return;
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    // Just one space belongs to the syntax: two spaces after the colon leave one in the value.
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (field == "event") {
        m_type = value.toByteArray();
    } else if (field == "data") {
        // The flag, not the length of the data, marks a first line, so an empty "data:" followed
        // by "data:x" gives a line feed and then "x".
        if (m_hasData)
            m_data.append('\n');
        m_data.append(value);
        m_hasData = true;
    }
}

void ServerSentEventReader::dispatch(QList<ServerSentEvent> &events)
{
    // Without a data field no event comes out, yet the type is still cleared so that it cannot
    // pass to the next event.
    if (m_hasData)
        events.append({m_type.isEmpty() ? QByteArray("message") : m_type, m_data});
    m_type.clear();
    m_data.clear();
    m_hasData = false;
}

} // namespace quillora
