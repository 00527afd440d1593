#include "app/singleinstance.h"

#include "app/applogging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillora {
namespace {

// A later start waits this long for the running one to take its request.
constexpr int kHandOverTimeoutMs = 2000;
// Between two tries at a running process that does not accept.
constexpr unsigned long kRetryMs = 100;

// A folder of ours alone: a real folder, not a link, owned by this user, that no
// one else may enter. One with other permissions is made so when it is ours.
bool isPrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

// "<cache folder>/quillora-runtime", for a desktop whose runtime folder Qt refuses
// (missing, or not the user's alone): never the root, where "/quillora.socket" would go.
QString privateRuntimeFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString folder = cache + QStringLiteral("/quillora-runtime");
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return isPrivateFolder(folder) ? folder : QString();
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = privateRuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/quillora.socket");
}

SingleInstance::SingleInstance(QString socketPath, std::chrono::milliseconds busyWait, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_busyWait(busyWait)
{
}

SingleInstance::~SingleInstance()
{
    // The server goes first: a later start may only take over once nobody listens.
    m_server.reset();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Role SingleInstance::start(const QString &absolutePath)
{
    if (m_socketPath.isEmpty()) {
        qCWarning(lcApp) << "no private folder for the single-instance socket; running alone";
        return Role::Primary;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (handOver(absolutePath))
            return Role::HandedOver;
        switch (takeLock()) {
        case Lock::Taken:
            listen();
            return Role::Primary;
        case Lock::Unavailable:
            return Role::Primary;
        case Lock::HeldElsewhere:
            // A running process that does not accept now (busy, or its backlog full):
            // its socket stays, and so does the request, for a while.
            if (waited.hasExpired(m_busyWait.count()))
                return Role::AlreadyRunning;
            QThread::msleep(kRetryMs);
            break;
        }
    }
}

SingleInstance::Lock SingleInstance::takeLock()
{
    const QByteArray path = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcApp) << "cannot make the single-instance lock" << path << "; running alone";
        return Lock::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Lock::HeldElsewhere;
    }
    m_lockFd = fd;
    return Lock::Taken;
}

bool SingleInstance::handOver(const QString &absolutePath)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return false;
    QByteArray message = absolutePath.toUtf8();
    if (message.size() > kMaxPathBytes || message.contains('\n'))
        message.clear(); // too long to be a path we accept: only bring the window forward
    socket.write(message + '\n');
    if (!socket.waitForBytesWritten(kHandOverTimeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // This process holds the lock, so no other runs: a socket left there is stale.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcApp) << "cannot listen for later starts on" << m_socketPath << m_server->errorString();
        m_server.reset();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // One line of at most a path's length; anything longer is dropped.
                if (socket->bytesAvailable() > kMaxPathBytes + 1)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxPathBytes + 2);
            if (!line.endsWith('\n')) {
                socket->abort();
                return;
            }
            const QString path = QString::fromUtf8(line.chopped(1));
            socket->disconnectFromServer();
            if (path.isEmpty())
                emit activationRequested();
            else if (QDir::isAbsolutePath(path))
                emit openRequested(path);
        });
    }
}

} // namespace quillora
