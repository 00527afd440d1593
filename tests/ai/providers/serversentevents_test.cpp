/*
 * Feeds the reader one stream cut at different places and checks that the events stay the same.
 * readInPieces calls take for each piece and then finish, and the test runs each case with pieces
 * of 1, 2 and 5 bytes and with the whole stream.
 */
#include "ai/providers/serversentevents.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

QList<ServerSentEvent> readInPieces(const QByteArray &stream, qsizetype pieceBytes)
{
    ServerSentEventReader reader;
    QList<ServerSentEvent> events;
    // The last piece may be shorter, as sliced must stay inside the view: 12 bytes by 5 give 5, 5
    // and 2.
    for (qsizetype at = 0; at < stream.size(); at += pieceBytes)
        events += reader.take(QByteArrayView(stream).sliced(at, std::min(pieceBytes, stream.size() - at)));
    // finish delivers what the end of the stream completes, such as a last event with no blank
    // line after it.
    return events + reader.finish();
}

TEST(ServerSentEventReaderTest, ReadsTheSameEventsWhereverTheBytesAreCut)
{
    struct Case {
        const char *what;
        QByteArray stream;
        QList<std::pair<QByteArray, QByteArray>> expected;
    };
    const Case cases[] = {
        {"named events, LF", "event: ping\ndata: {}\n\nevent: delta\ndata: {\"a\":1}\n\n",
         {{"ping", "{}"}, {"delta", "{\"a\":1}"}}},
        {"CR LF and CR line ends", "data: one\r\n\r\ndata: two\r\rdata:three\r\n\r\n",
         {{"message", "one"}, {"message", "two"}, {"message", "three"}}},
        {"a multi-line data field", "data: first\ndata: second\n\n", {{"message", "first\nsecond"}}},
        {"comments, ids and retries skipped", ": keep-alive\nid: 7\nretry: 10\ndata: x\n\n", {{"message", "x"}}},
        {"an event without data is none", "event: lonely\n\ndata: y\n\n", {{"message", "y"}}},
        {"the last event without its blank line", "data: [DONE]", {{"message", "[DONE]"}}},
        {"only one blank is taken after the colon", "data:  two spaces\n\n", {{"message", " two spaces"}}},
    };
    for (const Case &c : cases) {
        // One-byte pieces also part CR from LF, which must not count as two line ends.
        for (qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), c.stream.size()}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
            const QList<ServerSentEvent> events = readInPieces(c.stream, piece);
            // Stops on a wrong count, since the loop below indexes both lists.
            ASSERT_EQ(events.size(), c.expected.size());
            for (qsizetype i = 0; i < events.size(); ++i) {
                EXPECT_EQ(events[i].type, c.expected[i].first);
                EXPECT_EQ(events[i].data, c.expected[i].second);
            }
        }
    }
}

} // namespace
} // namespace quillora
