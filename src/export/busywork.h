#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace quillora {

// Runs `work` on a worker thread and waits for its result with the GUI thread's
// events still served, the busy cursor showing meanwhile. Copying recordings and
// libraries takes seconds, and a GUI thread that stalls for about 0.4 s stops
// playback. Input to the windows waits until the work is done, so nothing
// starts a second operation in the middle of this one.
template <typename Work>
auto runBusy(Work work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QFutureWatcher<decltype(work())> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(std::move(work)));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    return watcher.result();
}

} // namespace quillora
