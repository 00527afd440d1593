#pragma once

#include "live/livemonitorservice.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>

namespace quillora {

// A list the other way round: the newest record, which comes last, at the top.
class NewestFirstModel final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit NewestFirstModel(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

// What the "Captured Quotes" sheet shows and does over the live monitor's quotes:
// the quotes newest first, each one's copy text and age, "Copy All", and deleting
// one at once. The clipboard takes plain text only. GUI thread only.
class LiveQuotesPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::LiveMonitorService *monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(QAbstractItemModel *quotes READ quotes CONSTANT)
    Q_PROPERTY(bool hasQuotes READ hasQuotes NOTIFY quotesChanged)

public:
    using Clock = std::function<std::int64_t()>;

    explicit LiveQuotesPanel(QObject *parent = nullptr);

    LiveMonitorService *monitor() const { return m_monitor; }
    void setMonitor(LiveMonitorService *monitor);
    QAbstractItemModel *quotes() { return &m_newestFirst; }
    bool hasQuotes() const { return m_monitor && !m_monitor->sessionQuotes().empty(); }
    // The dates of the copy texts and the ages read in this locale against this
    // clock; the user's own and the system's unless a test says.
    void setLocale(const QLocale &locale) { m_locale = locale; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Puts the quote's copy text on the clipboard, replacing what was there.
    Q_INVOKABLE void copyQuote(const QString &id) const;
    // Every quote's copy text, oldest first, on the clipboard.
    Q_INVOKABLE void copyAll() const;
    Q_INVOKABLE void deleteQuote(const QString &id);
    // How long ago the quote was taken ("3 min. ago"), as of the moment it is asked.
    Q_INVOKABLE QString relativeTime(qint64 createdAt) const;

Q_SIGNALS:
    void monitorChanged();
    void quotesChanged();

private:
    const LiveQuote *quoteWithId(const QString &id) const;

    QPointer<LiveMonitorService> m_monitor;
    QList<QMetaObject::Connection> m_monitorConnections;
    NewestFirstModel m_newestFirst;
    QLocale m_locale;
    Clock m_clock;
};

} // namespace quillora
