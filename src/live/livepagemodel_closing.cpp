// The live page's window closing: the question it asks while streams run, and the
// application's quit, which asks the same.
#include "live/livepagemodel.h"

#include "live/livelogging.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace quillora {
namespace {

// The pages that are open, for the application's quit.
std::vector<LivePageModel *> &openPages()
{
    // Made on first use, so the order of static initialisation does not matter. The pointers own
    // nothing: the constructor adds a page and the destructor takes it out.
    static std::vector<LivePageModel *> pages;
    return pages;
}

} // namespace

LivePageModel::LivePageModel(QObject *parent) : QObject(parent)
{
    // Connected before any outside listener can be, so the focused tab is already renewed when
    // others hear pageChanged.
    connect(this, &LivePageModel::pageChanged, this, &LivePageModel::updateFocusedTab);
    openPages().push_back(this);
}

LivePageModel::~LivePageModel()
{
    // Otherwise requestQuit would go through a pointer to a destroyed page.
    std::erase(openPages(), this);
}

int LivePageModel::runningStreamCount() const
{
    return m_monitor ? int(m_monitor->activeSessions().size()) : 0;
}

QString LivePageModel::closeQuestion() const
{
    const int count = runningStreamCount();
    return count == 1 ? QStringLiteral("Stop watching 1 stream?") : QStringLiteral("Stop watching %1 streams?").arg(count);
}

void LivePageModel::setCloseQuestionShown(bool shown)
{
    if (m_closeQuestionShown == shown)
        return;
    m_closeQuestionShown = shown;
    Q_EMIT closeQuestionChanged();
}

bool LivePageModel::mayClose()
{
    if (m_closeAccepted || runningStreamCount() == 0)
        return true;
    setCloseQuestionShown(true);
    return false;
}

void LivePageModel::stopWatchingAndClose()
{
    setCloseQuestionShown(false);
    if (m_monitor) {
        qCInfo(lcLive) << "the live monitor closes and stops its streams";
        m_monitor->stopAll();
    }
    // Set before the signal: a window that closes in answer to it and asks mayClose again must get
    // true, not a second question.
    m_closeAccepted = true;
    Q_EMIT closeAccepted();
    // Taking the quit out of the member lets it run only once. It is posted to the event loop with
    // the application as its context, so it runs after this call has returned and does not depend
    // on the page still existing.
    if (auto quit = std::exchange(m_quitWhenClosed, nullptr))
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(quit));
}

void LivePageModel::keepWatching()
{
    if (m_quitWhenClosed)
        qCInfo(lcLive) << "quitting was called off: the streams run on";
    m_quitWhenClosed = nullptr;
    setCloseQuestionShown(false);
}

// The first open page, in order of creation, that has streams running and has not accepted closing
// holds the quit. A later request that lands on the same page replaces the one held there.
void LivePageModel::requestQuit(std::function<void()> quit)
{
    const std::vector<LivePageModel *> &pages = openPages();
    const auto watching = std::find_if(pages.begin(), pages.end(), [](LivePageModel *page) {
        return !page->m_closeAccepted && page->runningStreamCount() > 0;
    });
    if (watching == pages.end()) {
        quit();
        return;
    }
    qCInfo(lcLive) << "quitting waits for the live monitor's question";
    (*watching)->m_quitWhenClosed = std::move(quit);
    (*watching)->setCloseQuestionShown(true);
}

} // namespace quillora
