/*
 * Restarting takes two steps: a request sets a flag and queues a quit, then the last shutdown step
 * reads the flag and starts the program again.
 */
#include "export/libraryimport/apprelaunch.h"

#include <QCoreApplication>
#include <QProcess>

namespace quillora {

void AppRelaunch::launchIfRequested()
{
    if (!m_requested)
        return;
    m_requested = false;
    (void)m_launcher(QCoreApplication::applicationFilePath(), {});
}

bool AppRelaunch::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

namespace LibraryImporter {

void relaunch(AppRelaunch &relaunch)
{
    relaunch.request();
    // Queued, so the caller finishes before the quit runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

} // namespace LibraryImporter
} // namespace quillora
