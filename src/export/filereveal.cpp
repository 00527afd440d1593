/*
 * Shows a file in up to three stages: a D-Bus call to the file manager, an opener process for the
 * folder, and the callback with the path. Each later stage runs only when the one before has
 * failed. The reply and the end of the process arrive as signals, so the fallbacks need a running
 * event loop and the application object, which is parent and context here.
 */
#include "export/filereveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace quillora {

FileReveal::FileReveal(QString opener, SayWhere sayWhere) : m_opener(std::move(opener)), m_sayWhere(std::move(sayWhere))
{
}

void FileReveal::reveal(const QString &path) const
{
    // Made absolute at once: the file URL needs it, and the fallback may run much later.
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(absolutePath);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    // The lambda holds a copy of this object, since the caller's own may be gone when the reply
    // comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, QCoreApplication::instance(),
                     [reveal = *this, absolutePath](QDBusPendingCallWatcher *done) {
                         done->deleteLater();
                         if (done->isError())
                             reveal.openFolder(absolutePath);
                     });
}

void FileReveal::openFolder(const QString &absolutePath) const
{
    auto *opener = new QProcess(QCoreApplication::instance());
    // Copied for the same reason: the handlers below must not reach through this.
    const SayWhere sayWhere = m_sayWhere;
    // The opener may run on as long as the program it started: only its end counts.
    QObject::connect(opener, &QProcess::finished, QCoreApplication::instance(),
                     [opener, sayWhere, absolutePath](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status != QProcess::NormalExit || code != 0)
                             sayWhere(absolutePath);
                     });
    // A process that fails to start emits no finished(), so that case is handled here. Other
    // errors are left alone: a crash also emits finished(), and the user would be told twice.
    QObject::connect(opener, &QProcess::errorOccurred, QCoreApplication::instance(),
                     [opener, sayWhere, absolutePath](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         opener->deleteLater();
                         sayWhere(absolutePath);
                     });
    // The argument is a file URL, which no opener reads as an option.
    opener->start(m_opener, {QUrl::fromLocalFile(QFileInfo(absolutePath).absolutePath()).toString()});
}

} // namespace quillora
