#include "settingswindow/serialjobs.h"

#include <QThreadPool>

namespace quillora {

SerialJobs::SerialJobs() : m_worker(new QThreadPool)
{
    m_worker->setMaxThreadCount(1);
}

SerialJobs::~SerialJobs()
{
    // The owner does not wait: a thread of the global pool sees the queued jobs
    // through, then lets the worker go. The global pool itself waits for it at exit.
    QThreadPool::globalInstance()->start([worker = m_worker] {
        worker->waitForDone();
        delete worker;
    });
}

} // namespace quillora
