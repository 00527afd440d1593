#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

namespace quillora {

// Keeps Quillora to one process per user, so two processes never share the
// database. The first start listens on a local socket in the user's runtime folder
// (only this user may connect; no network port). A later start connects, hands over
// the absolute path of the file it was given (or nothing), and exits; the running
// one treats the path as the system's open request, or only comes to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        // This process runs the application and listens for later starts.
        Primary,
        // Another process runs it and now has the file; this one exits.
        HandedOver,
    };

    // The longest path a later start may hand over, in UTF-8 bytes.
    static constexpr qsizetype kMaxPathBytes = 4096;

    // "<runtime folder>/quillora.socket".
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary process, or hands `absolutePath` (empty: no file) to the
    // one already running. When the socket cannot be made at all, this process
    // runs alone, as it would without the hand-over.
    Role start(const QString &absolutePath);

signals:
    // A later start handed over a file (an absolute path).
    void openRequested(const QString &absolutePath);
    // A later start came without a file: bring the window forward.
    void activationRequested();

private:
    bool handOver(const QString &absolutePath);
    void listen();
    void acceptConnections();

    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace quillora
