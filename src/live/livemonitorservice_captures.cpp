// The live monitor's quotes and frame captures.
#include "live/livemonitorservice.h"

#include "live/framepng.h"
#include "live/livecapturefiles.h"
#include "live/livelogging.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <algorithm>
#include <memory>

namespace quillora {
namespace {

// A quote is centred on an alert of the last minute of stream time.
constexpr double kRecentAlertSeconds = 60.0;
constexpr double kQuoteSecondsAroundAlert = 15.0;

// Marks a capture's turn as over however its coroutine ends.
struct CaptureTurn {
    std::shared_ptr<QPromise<void>> done;
    ~CaptureTurn() { done->finish(); }
};

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

std::optional<LiveQuote> LiveMonitorService::captureQuote(LiveTab *tab, double lastSeconds)
{
    const double elapsed = now() - tab->sessionStartedAt();
    const std::vector<LiveAlert> &alerts = tab->alerts();
    // Only the newest recent alert is tried; without text around it, the last seconds.
    const auto recent = std::find_if(alerts.rbegin(), alerts.rend(), [&](const LiveAlert &alert) {
        return alert.timestampSeconds >= elapsed - kRecentAlertSeconds;
    });
    std::optional<LiveTextWindow> window;
    if (recent != alerts.rend())
        window = tab->quoteTextAroundAlert(*recent, kQuoteSecondsAroundAlert, kQuoteSecondsAroundAlert);
    if (!window)
        window = tab->recentQuoteText(lastSeconds);
    if (!window) {
        // Recognition is behind: the words of those seconds are not known yet.
        if (!tab->hasTranscribedLast(lastSeconds))
            tab->showUnreachedQuote(lastSeconds);
        return std::nullopt;
    }
    return saveQuote(tab, window->text, window->startSeconds, window->endSeconds);
}

LiveQuote LiveMonitorService::saveQuote(LiveTab *tab, const QString &text, double startSeconds, double endSeconds)
{
    const LiveSession &session = tab->session();
    const LiveQuote quote{newRecordId(), session.id,  text, startSeconds, endSeconds, session.title, session.sourceURL,
                          nowSeconds()};
    if (auto inserted = m_store.insertLiveQuote(quote); !inserted)
        qCWarning(lcLive) << "a quote could not be stored:" << inserted.error().message;
    m_sessionQuotes.append(quote);
    return quote;
}

void LiveMonitorService::deleteQuote(const LiveQuote &quote)
{
    if (auto deleted = m_store.deleteLiveQuote(quote.id); !deleted)
        qCWarning(lcLive) << "a quote could not be deleted:" << deleted.error().message;
    m_sessionQuotes.removeIf([&](const LiveQuote &listed) { return listed.id == quote.id; });
}

QCoro::Task<std::optional<LiveCapture>> LiveMonitorService::captureFrame(LiveTab *tab)
{
    if (!tab->player()->hasFrame())
        co_return std::nullopt;
    QPointer<LiveMonitorService> self(this);
    const LiveSession session = tab->session();
    const double sessionStartedAt = tab->sessionStartedAt();
    // Captures finish in the order they were asked for, whichever is encoded first.
    CaptureTurn turn{std::make_shared<QPromise<void>>()};
    turn.done->start();
    const QFuture<void> previous = std::exchange(m_lastCapture, turn.done->future());

    // The GUI thread only passes the frame's handle on (a stall would stop every stream).
    QCoro::Task<std::optional<QByteArray>> rendering = renderFramePng(tab->player()->latestFrame());
    const std::optional<QByteArray> png = co_await rendering;
    if (!previous.isFinished()) {
        const QFuture<void> waiting = previous;
        co_await waiting;
    }
    if (!self || !png)
        co_return std::nullopt;

    const QString id = newRecordId();
    const QString path = self->m_capturesDirectory + u'/' + id + QStringLiteral(".png");
    if (!writeWhole(path, *png)) {
        qCWarning(lcLive) << "a frame capture could not be written into the live captures folder";
        co_return std::nullopt;
    }
    const LiveCapture capture{id, session.id, path, std::max(0.0, self->now() - sessionStartedAt), session.title,
                              session.sourceURL, self->nowSeconds()};
    if (auto inserted = self->m_store.insertLiveCapture(capture); !inserted)
        qCWarning(lcLive) << "a frame capture could not be stored:" << inserted.error().message;
    self->m_sessionCaptures.append(capture);
    co_return capture;
}

void LiveMonitorService::deleteCapture(const LiveCapture &capture)
{
    if (auto deleted = m_store.deleteLiveCapture(capture.id); !deleted)
        qCWarning(lcLive) << "a frame capture could not be deleted:" << deleted.error().message;
    // NOTE: the path comes from a row: only a file inside the captures folder (links
    // resolved) is removed, so a row can never make this delete anything else.
    if (const std::optional<QString> file = confinedCaptureImage(capture.imagePath, m_capturesDirectory))
        QFile::remove(*file);
    else if (QFileInfo::exists(capture.imagePath))
        qCWarning(lcLive) << "a capture's image outside the live captures folder was left in place";
    m_sessionCaptures.removeIf([&](const LiveCapture &listed) { return listed.id == capture.id; });
}

} // namespace quillora
