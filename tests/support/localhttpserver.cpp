/*
 * Serves HTTP/1.1 on a loopback port with plain sockets: one thread accepts connections, and each
 * connection has its own thread that reads requests and answers them in turn. A request is
 * recorded first, then answered by a canned reply if one fits, else by the handler, else with 404.
 * The threads share one State, where one mutex guards the records and replies and another
 * serialises the handler. Closing down sets a flag, shuts the sockets to wake blocked calls and
 * joins the threads before State is freed.
 */
#include "support/localhttpserver.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace quillora::test {
namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The first header of that name wins, whatever its case. An absent header and one with an empty
// value both give an empty result; containsHeader() tells them apart.
QByteArray findHeader(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool containsHeader(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool sendAll(int fd, QByteArrayView bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that
        // has gone into an error return; without it SIGPIPE could end the whole test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Reads from the socket into `buffer` until it holds `delimiter` at or after `from`;
// returns its index, or -1 when the peer closed first.
qsizetype readUntil(int fd, QByteArray &buffer, QByteArrayView delimiter, qsizetype from = 0)
{
    char chunk[16384];
    for (;;) {
        const qsizetype at = buffer.indexOf(delimiter, from);
        if (at >= 0)
            return at;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return -1;
        // A read can go past the delimiter. The surplus stays in the buffer, and the callers
        // remove only what they have used.
        buffer.append(chunk, n);
    }
}

bool readAtLeast(int fd, QByteArray &buffer, qsizetype size)
{
    char chunk[16384];
    while (buffer.size() < size) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
    }
    return true;
}

// Takes a chunked body off the front of `buffer`, trailers included.
std::optional<QByteArray> readChunkedBody(int fd, QByteArray &buffer)
{
    QByteArray body;
    for (;;) {
        const qsizetype lineEnd = readUntil(fd, buffer, "\r\n");
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        // The size is hexadecimal and may be followed by extensions after a semicolon: "1a;x=y"
        // gives 26.
        const qsizetype size = buffer.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        buffer.remove(0, lineEnd + 2);
        if (size == 0) {
            for (;;) { // trailer lines up to the empty one
                const qsizetype end = readUntil(fd, buffer, "\r\n");
                if (end < 0)
                    return std::nullopt;
                buffer.remove(0, end + 2);
                // A line end at index 0 is the empty line that closes the body; anything before it
                // was a trailer, which is dropped.
                if (end == 0)
                    return body;
            }
        }
        // The two extra bytes are the line break after the chunk's data; they are awaited and
        // removed but kept out of the body.
        if (!readAtLeast(fd, buffer, size + 2))
            return std::nullopt;
        body.append(buffer.left(size));
        buffer.remove(0, size + 2);
    }
}

// Takes one request off the front of `buffer`, which the caller keeps for the life of the
// connection, so bytes of a following request that came early are not lost. An empty result means
// the peer closed or sent something unreadable, and serve() then ends the connection.
std::optional<HttpRequest> readRequest(int fd, QByteArray &buffer)
{
    const qsizetype headEnd = readUntil(fd, buffer, "\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    buffer.remove(0, headEnd + 4);

    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;
    HttpRequest request;
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    // "/a?b=1" becomes path "/a" and query "b=1". Percent escapes are kept as sent, so canned
    // paths have to be written the same way.
    request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
    if (question >= 0)
        request.query = QString::fromLatin1(target.mid(question + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    // A chunked body takes precedence over Content-Length. With neither header, or a length of
    // zero, the body stays empty and nothing more is read.
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        std::optional<QByteArray> body = readChunkedBody(fd, buffer);
        if (!body)
            return std::nullopt;
        request.body = *body;
    } else if (const qsizetype length = request.header("Content-Length").toLongLong(); length > 0) {
        if (!readAtLeast(fd, buffer, length))
            return std::nullopt;
        request.body = buffer.left(length);
        buffer.remove(0, length);
    }
    return request;
}

// An empty method stands for any method.
struct CannedReply {
    QString path;
    QByteArray method;
    HttpResponse response;
};

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const { return findHeader(headers, name); }

bool HttpRequest::hasHeader(QByteArrayView name) const { return containsHeader(headers, name); }

// Adds without replacing, so a name given twice is sent twice.
HttpResponse &HttpResponse::withHeader(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

HttpResponse HttpResponse::ok(QByteArray body, QByteArray contentType)
{
    HttpResponse response;
    response.body = std::move(body);
    response.withHeader("Content-Type", std::move(contentType));
    return response;
}

HttpResponse HttpResponse::json(QByteArray body, int status)
{
    HttpResponse response = ok(std::move(body), "application/json");
    response.status = status;
    return response;
}

HttpResponse HttpResponse::redirect(const QString &location, int status)
{
    HttpResponse response;
    response.status = status;
    response.withHeader("Location", location.toUtf8());
    return response;
}

HttpResponse HttpResponse::notFound()
{
    HttpResponse response = ok("Not Found", "text/plain");
    response.status = 404;
    return response;
}

// Answers a request for part of `content`. Without a Range header the whole comes back with 200.
// Of 10 bytes, "bytes=2-5" gives 4 bytes and "bytes 2-5/10", "bytes=8-20" is cut to 8-9, and
// "bytes=-3" gives 7-9. "bytes=10-" starts past the end and gets 416, as does any range of empty
// content or a list of several ranges.
HttpResponse rangedReply(const HttpRequest &request, const QByteArray &content)
{
    const QByteArray range = request.header("Range");
    if (range.isEmpty())
        return HttpResponse::ok(content);
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(range.trimmed()));
    const qint64 size = content.size();
    qint64 first = 0;
    qint64 last = size - 1;
    bool valid = match.hasMatch() && !(match.captured(1).isEmpty() && match.captured(2).isEmpty());
    if (valid && match.captured(1).isEmpty()) { // suffix form: the last N bytes
        first = qMax<qint64>(0, size - match.captured(2).toLongLong());
    } else if (valid) {
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            last = qMin(last, match.captured(2).toLongLong());
    }
    if (!valid || first >= size || first > last) {
        HttpResponse response;
        response.status = 416;
        response.withHeader("Content-Range", "bytes */" + QByteArray::number(size));
        return response;
    }
    HttpResponse response = HttpResponse::ok(content.mid(first, last - first + 1));
    response.status = 206;
    response.withHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                             + '/' + QByteArray::number(size));
    return response;
}

// The threads use this through a plain pointer, so they must all be joined before it is destroyed.
struct LocalHttpServer::State {
    int listenFd = -1;
    quint16 port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    mutable std::mutex mutex; // guards everything below
    std::condition_variable stopped;
    // Finished threads stay here too, until the destructor joins them.
    std::vector<std::thread> connections;
    int connectionCount = 0;
    std::set<int> openSockets;
    QList<HttpRequest> requests;
    QList<CannedReply> replies;

    // Kept apart from `mutex` so that a handler may call requests() or setReply() without blocking
    // itself. A handler that calls setHandler() would wait for its own lock.
    std::mutex handlerMutex; // one handler call at a time
    Handler handler;

    void acceptLoop();
    void serve(int fd, int connection);
    HttpResponse answer(const HttpRequest &request);
    bool waitUnlessStopping(int delayMs);
    bool respond(int fd, const HttpRequest &request, const HttpResponse &response);
};

void LocalHttpServer::State::acceptLoop()
{
    while (!stopping) {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) {
            // An interrupted call or a client that gave up early says nothing about the listening
            // socket, so accepting goes on; other errors end the loop.
            if (stopping || (errno != EINTR && errno != ECONNABORTED))
                return;
            continue;
        }
        const int yes = 1; // replies are written in pieces; waiting to coalesce them only adds latency
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // The socket is listed and its thread stored under one lock, so the destructor finds both
        // or neither.
        std::lock_guard lock(mutex);
        openSockets.insert(fd);
        connections.emplace_back([this, fd, connection = ++connectionCount] { serve(fd, connection); });
    }
}

void LocalHttpServer::State::serve(int fd, int connection)
{
    QByteArray buffer;
    while (!stopping) {
        std::optional<HttpRequest> request = readRequest(fd, buffer);
        if (!request)
            break;
        request->connection = connection;
        {
            std::lock_guard lock(mutex);
            // Recorded before it is answered, so a handler already finds its own request in
            // requests(), and a request whose reply is cut short counts as well.
            requests.append(*request);
        }
        const HttpResponse response = answer(*request);
        if (!waitUnlessStopping(response.delayMs) || !respond(fd, *request, response))
            break;
    }
    {
        std::lock_guard lock(mutex);
        // Taken off the list before the close: afterwards the number may be reused, and the
        // destructor would shut down a stranger's socket.
        openSockets.erase(fd);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

HttpResponse LocalHttpServer::State::answer(const HttpRequest &request)
{
    {
        std::lock_guard lock(mutex);
        // The first reply that fits wins, in the order they were set. One for any method therefore
        // hides a later one for "GET" on the same path.
        for (const CannedReply &reply : replies) {
            if (reply.path == request.path && (reply.method.isEmpty() || reply.method == request.method))
                return reply.response;
        }
    }
    // The lock on the canned replies is released by now, so a slow handler does not hold up
    // requests that have one.
    std::lock_guard lock(handlerMutex);
    return handler ? handler(request) : HttpResponse::notFound();
}

bool LocalHttpServer::State::waitUnlessStopping(int delayMs)
{
    if (delayMs <= 0)
        return true;
    std::unique_lock lock(mutex);
    // wait_for() returns whether the server is stopping, so the negation is true when the delay
    // ran its full course.
    return !stopped.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stopping.load(); });
}

// Writes the reply; false when the connection is to end afterwards.
bool LocalHttpServer::State::respond(int fd, const HttpRequest &request, const HttpResponse &response)
{
    // These replies end after the head. A HEAD reply still declares the length of the body it
    // leaves out.
    const bool bodyless = request.method == "HEAD" || response.status == 204 || response.status == 304;
    const bool dropping = response.dropAfterBodyBytes >= 0;
    const bool closing = response.closeConnection || dropping
                         || request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // A Content-Length set by the test is sent as it is, in place of the real size.
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!containsHeader(response.headers, "Content-Length") && response.status != 204 && response.status != 304)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (closing)
        head += "Connection: close\r\n";
    head += "\r\n";
    if (bodyless)
        return sendAll(fd, head) && !closing;

    // The head declares the full length even when dropping: a body of 100 bytes dropped after 40
    // says 100, sends 40 and closes, so the client can tell it was cut.
    const qint64 limit = dropping ? qMin<qint64>(response.dropAfterBodyBytes, response.body.size())
                                  : response.body.size();
    if (!response.chunked)
        return sendAll(fd, head + response.body.first(limit)) && !closing;
    if (!sendAll(fd, head))
        return false;

    // At least 1, or the loop below would never advance.
    const qsizetype piece = qMax(1, response.chunkBytes);
    for (qsizetype at = 0; at < response.body.size(); at += piece) {
        const qsizetype size = qMin(piece, response.body.size() - at);
        // The chunk announces its full size but carries only what the limit allows. With 10 bytes
        // in chunks of 4 and a limit of 6, the second chunk says 4, brings 2, and the connection
        // ends inside it.
        const qsizetype allowed = qMin<qint64>(size, limit - at);
        if (!sendAll(fd, QByteArray::number(size, 16) + "\r\n")
            || !sendAll(fd, QByteArrayView(response.body).sliced(at, qMax<qsizetype>(0, allowed))))
            return false;
        if (allowed < size)
            return false;
        if (!sendAll(fd, "\r\n") || !waitUnlessStopping(response.chunkDelayMs))
            return false;
    }
    if (dropping && limit < response.body.size())
        return false;
    // The zero chunk marks the end of the body; without it a client would go on waiting.
    return sendAll(fd, "0\r\n\r\n") && !closing;
}

LocalHttpServer::LocalHttpServer() : m_state(std::make_unique<State>())
{
    m_state->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_state->listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, so servers in parallel tests do not collide;
    // getsockname() then reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_state->listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_state->listenFd, 64) != 0
        || ::getsockname(m_state->listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("LocalHttpServer: cannot listen on 127.0.0.1: %s", strerror(errno));
    m_state->port = ntohs(address.sin_port);
    // Started last, once the socket listens and the port is known.
    m_state->acceptThread = std::thread([state = m_state.get()] { state->acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // The flag comes first, so that a thread woken below sees it and leaves its loop.
    m_state->stopping = true;
    m_state->stopped.notify_all();
    ::shutdown(m_state->listenFd, SHUT_RDWR); // wakes the blocked accept()
    // Once this thread has ended, no connection can be added behind the back of the steps below.
    m_state->acceptThread.join();
    ::close(m_state->listenFd);
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_state->mutex);
        for (const int fd : m_state->openSockets)
            ::shutdown(fd, SHUT_RDWR); // wakes a blocked recv()
        // The threads are moved out and joined without the lock, because each one takes it to
        // remove its socket before it ends.
        connections.swap(m_state->connections);
    }
    for (std::thread &connection : connections)
        connection.join();
}

QString LocalHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_state->port); }

quint16 LocalHttpServer::port() const { return m_state->port; }

void LocalHttpServer::setHandler(Handler handler)
{
    // Waits for a handler call in progress, so the old handler is no longer running when this
    // returns.
    std::lock_guard lock(m_state->handlerMutex);
    m_state->handler = std::move(handler);
}

void LocalHttpServer::setReply(const QString &path, HttpResponse response, const QByteArray &method)
{
    std::lock_guard lock(m_state->mutex);
    // Replaces an earlier reply only when path and method are both the same; the new one goes to
    // the end of the order.
    m_state->replies.removeIf([&](const CannedReply &reply) { return reply.path == path && reply.method == method; });
    m_state->replies.append({path, method, std::move(response)});
}

QList<HttpRequest> LocalHttpServer::requests() const
{
    std::lock_guard lock(m_state->mutex);
    // Returns a copy made under the lock, so the caller can go through it while more requests
    // arrive.
    return m_state->requests;
}

int LocalHttpServer::requestCount() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->requests.size());
}

QList<HttpRequest> LocalHttpServer::requestsTo(const QString &path) const
{
    QList<HttpRequest> matching;
    // Filters a copy from requests(), which takes the lock itself, so it must not be held here.
    for (const HttpRequest &request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void LocalHttpServer::clearRequests()
{
    std::lock_guard lock(m_state->mutex);
    // Connection numbers are not reset and go on counting.
    m_state->requests.clear();
}

} // namespace quillora::test
