/*
 * Exercises the local HTTP server with real requests over the loopback interface. Most tests set a
 * canned reply or a handler on the fixture's server, call fetch(), and compare both what the
 * client received and what the server recorded. fetch() turns Qt's asynchronous reply into a
 * blocking call by running an event loop until the reply finishes. The last test uses a bare
 * socket instead, to show that the server answers while the test thread is blocked.
 */
#include "support/localhttpserver.h"
#include "support/waitceiling.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

// What a finished request left behind. The body has already been read out of the reply, so the
// reply is kept for its headers.
struct Fetched {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QNetworkReply *reply = nullptr; // valid until the manager goes
};

class LocalHttpServerTest : public ::testing::Test {
protected:
    Fetched fetch(const QString &url, const QByteArray &verb = "GET", const QByteArray &body = {},
                  const HttpHeaders &headers = {})
    {
        // Braces are needed here: with parentheses the line would declare a function that takes a
        // parameter named url.
        QNetworkRequest request{QUrl(url)};
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // Qt knows a HEAD reply has no body only when sent through head().
        QNetworkReply *reply = verb == "HEAD"  ? manager.head(request)
                               : verb == "GET" ? manager.get(request)
                                               : manager.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        // Qt emits finished for failed requests too, so an error or a dropped connection also ends
        // the wait.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // A reply without a status line has no status attribute, which toInt() turns into 0.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(), reply->readAll(),
                reply};
    }

    // Declared before the manager so that it is destroyed after it: the client side goes first.
    LocalHttpServer server;
    QNetworkAccessManager manager;
};

TEST_F(LocalHttpServerTest, RecordsTheRequestAndSendsTheHandlersReply)
{
    server.setHandler([](const HttpRequest &request) {
        return HttpResponse::json("{\"echo\":\"" + request.body + "\"}", 201).withHeader("X-Extra", "yes");
    });

    const Fetched fetched = fetch(server.baseUrl() + "/v1/items?limit=2&q=a%20b", "POST", "hello",
                                  {{"Content-Type", "text/plain"}, {"X-Api-Key", "k-123"}});

    EXPECT_EQ(fetched.status, 201);
    EXPECT_EQ(fetched.body, "{\"echo\":\"hello\"}");
    EXPECT_EQ(fetched.reply->rawHeader("x-extra"), "yes");
    // An assertion that stops the test, because first() below needs a non-empty list.
    ASSERT_EQ(server.requestCount(), 1);
    const HttpRequest recorded = server.requests().first();
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.path, "/v1/items");
    EXPECT_EQ(recorded.queryItems().queryItemValue("limit"), "2");
    EXPECT_EQ(recorded.queryItems().queryItemValue("q", QUrl::FullyDecoded), "a b");
    // Header names are looked up without regard to case, here in lower case and below in upper
    // case.
    EXPECT_EQ(recorded.header("x-api-key"), "k-123");
    EXPECT_EQ(recorded.header("CONTENT-TYPE"), "text/plain");
    EXPECT_FALSE(recorded.hasHeader("Authorization"));
    EXPECT_EQ(recorded.body, "hello");
}

TEST_F(LocalHttpServerTest, CannedRepliesComeBeforeTheHandlerAndUnknownPathsGet404)
{
    server.setHandler([](const HttpRequest &) { return HttpResponse::ok("from handler"); });
    server.setReply("/canned", HttpResponse::ok("canned"));
    // This canned reply belongs to HEAD alone, so a GET of the same path falls through to the
    // handler.
    server.setReply("/only-head", HttpResponse::ok("for head"), "HEAD");

    EXPECT_EQ(fetch(server.baseUrl() + "/canned").body, "canned");
    EXPECT_EQ(fetch(server.baseUrl() + "/only-head").body, "from handler");
    const Fetched head = fetch(server.baseUrl() + "/only-head", "HEAD");
    EXPECT_EQ(head.body, "");
    // A HEAD reply still announces the length of the body it leaves out: "for head" is 8 bytes.
    EXPECT_EQ(head.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 8);

    // This server has neither a handler nor a canned reply, which is what leads to the 404.
    LocalHttpServer bare;
    EXPECT_EQ(fetch(bare.baseUrl() + "/anything").status, 404);
}

TEST_F(LocalHttpServerTest, RangedRepliesAnswerWhatTheRangeHeaderAsks)
{
    const QByteArray content = "0123456789";
    server.setHandler([&](const HttpRequest &request) { return rangedReply(request, content); });
    struct Case {
        const char *range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    };
    // The content has 10 bytes, numbered 0 to 9. An end past the last byte is cut back, so 8-20
    // gives bytes 8 and 9; -3 means the last three, 7 to 9; a start at 10 lies outside, which
    // gives 416 and only the total size.
    const Case cases[] = {
        {"", 200, "0123456789", ""},
        {"bytes=4-", 206, "456789", "bytes 4-9/10"},
        {"bytes=2-4", 206, "234", "bytes 2-4/10"},
        {"bytes=8-20", 206, "89", "bytes 8-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        // An empty range in the table means that no Range header is sent at all, not an empty one.
        const HttpHeaders headers = *c.range ? HttpHeaders{{"Range", c.range}} : HttpHeaders{};
        const Fetched fetched = fetch(server.baseUrl() + "/file", "GET", {}, headers);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.body, c.body);
        EXPECT_EQ(fetched.reply->rawHeader("Content-Range"), c.contentRange);
    }
}

TEST_F(LocalHttpServerTest, ChunkedBodiesArriveWhole)
{
    HttpResponse response = HttpResponse::ok(QByteArray(10000, 'x') + "end");
    response.chunked = true;
    // The body of 10003 bytes is not a multiple of 999: ten full chunks make 9990, which leaves a
    // short one of 13 bytes. The "end" mark shows that this remainder arrives too.
    response.chunkBytes = 999;
    server.setReply("/chunked", response);

    const Fetched fetched = fetch(server.baseUrl() + "/chunked");

    EXPECT_EQ(fetched.error, QNetworkReply::NoError);
    EXPECT_EQ(fetched.body, QByteArray(10000, 'x') + "end");
    EXPECT_FALSE(fetched.reply->hasRawHeader("Content-Length"));
}

TEST_F(LocalHttpServerTest, DroppedConnectionsDeliverOnlyTheFirstBytes)
{
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "content-length");
        HttpResponse response = HttpResponse::ok(QByteArray(5000, 'a'));
        // With chunks of 1000 bytes, the cut after 1234 falls inside the second chunk, not on a
        // boundary.
        response.dropAfterBodyBytes = 1234;
        response.chunked = chunked;
        response.chunkBytes = 1000;
        server.setReply("/drop", response);

        const Fetched fetched = fetch(server.baseUrl() + "/drop");

        // Qt reports a chunked body cut short as complete, so only the length shows the drop there.
        if (!chunked) {
            EXPECT_EQ(fetched.error, QNetworkReply::RemoteHostClosedError);
        }
        // Only an upper limit holds, since the client may see the connection close before it has
        // read what was sent. The next check then compares whatever did arrive.
        EXPECT_LE(fetched.body.size(), 1234);
        EXPECT_EQ(fetched.body, QByteArray(fetched.body.size(), 'a'));
    }
}

TEST_F(LocalHttpServerTest, RedirectsPointAtASecondServer)
{
    LocalHttpServer contentHost;
    contentHost.setReply("/blob", HttpResponse::ok("content"));
    server.setReply("/file", HttpResponse::redirect(contentHost.baseUrl() + "/blob"));
    // Without this, Qt could follow the redirect itself and the 302 and its Location header would
    // not reach the test.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    const Fetched redirect = fetch(server.baseUrl() + "/file");
    const Fetched content = fetch(QString::fromUtf8(redirect.reply->rawHeader("Location")));

    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(content.body, "content");
    EXPECT_EQ(server.requestsTo("/file").size(), 1);
    EXPECT_EQ(contentHost.requestsTo("/blob").size(), 1);
}

TEST_F(LocalHttpServerTest, KeepAliveReusesTheConnectionAndCloseEndsIt)
{
    server.setReply("/keep", HttpResponse::ok("a"));
    HttpResponse closing = HttpResponse::ok("b");
    closing.closeConnection = true;
    server.setReply("/close", closing);

    fetch(server.baseUrl() + "/keep");
    fetch(server.baseUrl() + "/keep");
    // The closing reply still travels over the open connection, which ends only afterwards. So the
    // third request shares its connection with the first two, and the fourth needs a new one.
    fetch(server.baseUrl() + "/close");
    fetch(server.baseUrl() + "/keep");

    const QList<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_EQ(requests[1].connection, requests[2].connection);
    EXPECT_NE(requests[2].connection, requests[3].connection);
}

TEST_F(LocalHttpServerTest, AnswersAClientThatBlocksTheTestThreadAfterTheDelay)
{
    HttpResponse slow = HttpResponse::ok("late");
    slow.delayMs = 150;
    server.setReply("/slow", slow);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    // No event loop runs on this thread from here on; the socket is driven by blocking waits, so
    // the server has to do its work elsewhere.
    ASSERT_TRUE(socket.waitForConnected(test::waitCeiling()));
    QElapsedTimer timer;
    timer.start();

    // Connection: close makes the server hang up after the reply. That ends the read loop below,
    // which otherwise would sit out the full wait ceiling.
    socket.write("GET /slow HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(test::waitCeiling()))
        answer += socket.readAll();

    // The timer started before the request was written, so the elapsed time includes the whole
    // delay.
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.constData();
    EXPECT_TRUE(answer.endsWith("\r\n\r\nlate")) << answer.constData();
}

} // namespace
} // namespace quillora::test
