/*
 * Offers one monitor's session quotes to a panel with the newest first, and copies or deletes them
 * by id. The reversed order exists only in the proxy model: lookups and copying read the monitor's
 * own list in its own order. Changes to that list come out as quotesChanged.
 */
#include "live/livequotespanel.h"

#include "base/datestyle.h"
#include "live/quotetext.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace quillora {

NewestFirstModel::NewestFirstModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // sort(0) starts the sorting, and the dynamic setting keeps it up as rows arrive.
    setDynamicSortFilter(true);
    sort(0);
}

bool NewestFirstModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The comparison is turned round under an ascending sort: source rows 0, 1, 2 show as 2, 1, 0,
    // so an appended quote comes first.
    return left.row() > right.row();
}

LiveQuotesPanel::LiveQuotesPanel(QObject *parent)
    : QObject(parent), m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

void LiveQuotesPanel::setMonitor(LiveMonitorService *monitor)
{
    if (m_monitor == monitor)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_monitorConnections))
        disconnect(connection);
    m_monitorConnections.clear();
    m_monitor = monitor;
    m_newestFirst.setSourceModel(monitor ? monitor->sessionQuotesModel() : nullptr);
    if (monitor) {
        QAbstractItemModel *list = monitor->sessionQuotesModel();
        const auto changed = [this] { Q_EMIT quotesChanged(); };
        m_monitorConnections << connect(list, &QAbstractItemModel::rowsInserted, this, changed)
                             << connect(list, &QAbstractItemModel::rowsRemoved, this, changed)
                             << connect(list, &QAbstractItemModel::modelReset, this, changed);
    }
    Q_EMIT monitorChanged();
    Q_EMIT quotesChanged();
}

// The pointer leads into the monitor's list, so use it before that list changes. Null means no
// monitor or no quote with this id.
const LiveQuote *LiveQuotesPanel::quoteWithId(const QString &id) const
{
    if (!m_monitor)
        return nullptr;
    for (const LiveQuote &quote : m_monitor->sessionQuotes()) {
        if (quote.id == id)
            return &quote;
    }
    return nullptr;
}

void LiveQuotesPanel::copyQuote(const QString &id) const
{
    if (const LiveQuote *quote = quoteWithId(id))
        QGuiApplication::clipboard()->setText(quoteCopyText(*quote, m_locale));
}

void LiveQuotesPanel::copyAll() const
{
    // Without quotes the clipboard keeps what it held.
    if (hasQuotes())
        QGuiApplication::clipboard()->setText(copyAllText(m_monitor->sessionQuotes(), m_locale));
}

void LiveQuotesPanel::deleteQuote(const QString &id)
{
    // A copy: the service drops the listed quote as it deletes it.
    if (const LiveQuote *quote = quoteWithId(id))
        m_monitor->deleteQuote(LiveQuote(*quote));
}

// createdAt must be in seconds since the epoch, the unit of the clock set in the constructor.
QString LiveQuotesPanel::relativeTime(qint64 createdAt) const
{
    return RelativeTime::text(createdAt, m_clock(), m_locale);
}

} // namespace quillora
