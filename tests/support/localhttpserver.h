#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <utility>

namespace quillora::test {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as the server received it.
struct HttpRequest {
    QByteArray method;
    QString path;  // as sent on the wire (still percent-encoded), without the query
    QString query; // the part after '?', as sent
    HttpHeaders headers;
    QByteArray body; // decoded from Content-Length or chunked framing
    int connection = 0; // which connection it came on, counted from 1, to tell keep-alive from reconnects

    // The first header of that name, compared case-insensitively; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    QUrlQuery queryItems() const { return QUrlQuery(query); }
};

// What the server sends back, and how.
struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // Transfer-Encoding: chunked in pieces of `chunkBytes` instead of Content-Length.
    bool chunked = false;
    int chunkBytes = 4096;
    // A pause after each chunk, so a client sees the body arrive in many reads.
    int chunkDelayMs = 0;
    // Ends the connection after this reply ("Connection: close").
    bool closeConnection = false;
    // Sends the headers (with the full length) and only this many body bytes, then drops
    // the connection, like a peer that goes away mid-download; negative sends it all.
    qint64 dropAfterBodyBytes = -1;
    // Waits this long before answering anything.
    int delayMs = 0;

    HttpResponse &withHeader(QByteArray name, QByteArray value);

    static HttpResponse ok(QByteArray body, QByteArray contentType = "application/octet-stream");
    static HttpResponse json(QByteArray body, int status = 200);
    static HttpResponse redirect(const QString &location, int status = 302);
    static HttpResponse notFound();
};

// Answers a Range request ("bytes=N-", "bytes=N-M", "bytes=-N") over `content` with 206 and
// Content-Range, an unsatisfiable one with 416, and a request without Range with 200.
HttpResponse rangedReply(const HttpRequest &request, const QByteArray &content);

// A real HTTP/1.1 server on 127.0.0.1 at an ephemeral port, for testing the real network
// client code. It runs on threads of its own (one per connection), so a client that blocks
// the test thread or spins its own event loop still gets answers.
//
// A request is answered by the canned reply for its path (and method, if given), else by
// the handler, else with 404. Every request is recorded before it is answered, so even
// one whose connection is dropped can be checked. The handler is called on a server
// thread, one request at a time; it may read shared test state under that guarantee.
class LocalHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    quint16 port() const;

    void setHandler(Handler handler);
    // An empty `method` matches every method. A later reply for the same route replaces it.
    void setReply(const QString &path, HttpResponse response, const QByteArray &method = {});

    QList<HttpRequest> requests() const;
    int requestCount() const;
    // The recorded requests whose path is `path`.
    QList<HttpRequest> requestsTo(const QString &path) const;
    void clearRequests();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace quillora::test
