#include "app/singleinstance.h"

#include "app/applogging.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace quillora {
namespace {

// A later start waits this long for the running one to take its request.
constexpr int kHandOverTimeoutMs = 2000;

} // namespace

QString SingleInstance::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quillora.socket");
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::start(const QString &absolutePath)
{
    if (handOver(absolutePath))
        return Role::HandedOver;
    listen();
    return Role::Primary;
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
    if (!m_server->listen(m_socketPath)) {
        // Nobody answered on the socket, so a file left there is stale.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath)) {
            qCWarning(lcApp) << "cannot listen for later starts on" << m_socketPath << m_server->errorString();
            m_server.reset();
            return;
        }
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
