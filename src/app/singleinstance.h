#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace quillora {

// Keeps Quillora to one process per user, so two processes never share the
// database. The first start locks "<socket>.lock" for as long as it runs and
// listens on a local socket in the user's runtime folder (only this user may
// connect; no network port). A later start connects, hands over the absolute path
// of the file it was given (or nothing), and exits; the running one treats the
// path as the system's open request, or only comes to the front. A socket is only
// ever removed by the process that holds the lock, so a running one that is slow
// to accept keeps it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        // This process runs the application and listens for later starts.
        Primary,
        // Another process runs it and now has the file; this one exits.
        HandedOver,
        // Another process runs it but did not take the request in time; this one exits.
        AlreadyRunning,
    };

    // The longest path a later start may hand over, in UTF-8 bytes.
    static constexpr qsizetype kMaxPathBytes = 4096;

    // How long a later start keeps trying while the running one does not accept.
    static constexpr std::chrono::milliseconds kDefaultBusyWait{10'000};

    // "<runtime folder>/quillora.socket"; when the desktop gives no usable runtime
    // folder, a private one of our own in the user's cache folder; empty when
    // neither can be had.
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath, std::chrono::milliseconds busyWait = kDefaultBusyWait,
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary process, or hands `absolutePath` (empty: no file) to the
    // one already running. When neither the socket nor its lock can be made at
    // all, this process runs alone, as it would without the hand-over.
    Role start(const QString &absolutePath);

signals:
    // A later start handed over a file (an absolute path).
    void openRequested(const QString &absolutePath);
    // A later start came without a file: bring the window forward.
    void activationRequested();

private:
    enum class Lock { Taken, HeldElsewhere, Unavailable };

    bool handOver(const QString &absolutePath);
    Lock takeLock();
    void listen();
    void acceptConnections();

    QString m_socketPath;
    std::chrono::milliseconds m_busyWait;
    std::unique_ptr<QLocalServer> m_server;
    int m_lockFd = -1;
};

} // namespace quillora
