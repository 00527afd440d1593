#pragma once

#include "store/record.h"

#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace quillora {

// One item of the system-search index: what a desktop search shows for a video, a
// note or an entity, keyed by its unique identifier.
struct SearchableItem {
    QString uniqueIdentifier;
    QString domainIdentifier;
    QString contentType; // "public.movie" or "public.text"
    QString title;
    QString contentDescription;
    std::optional<double> duration;
    std::optional<std::int64_t> addedDate;    // Unix seconds
    std::optional<std::int64_t> lastUsedDate; // Unix seconds
    std::optional<QString> relatedUniqueIdentifier;

    static constexpr auto fields()
    {
        return std::tuple{
            field("uniqueIdentifier", &SearchableItem::uniqueIdentifier),
            field("domainIdentifier", &SearchableItem::domainIdentifier),
            field("contentType", &SearchableItem::contentType),
            field("title", &SearchableItem::title),
            field("contentDescription", &SearchableItem::contentDescription),
            field("duration", &SearchableItem::duration),
            field("addedDate", &SearchableItem::addedDate),
            field("lastUsedDate", &SearchableItem::lastUsedDate),
            field("relatedUniqueIdentifier", &SearchableItem::relatedUniqueIdentifier),
        };
    }
};

// Quillora's own searchable index: Linux desktops have no shared index that an
// application can add items to, so the items live in one JSON file in the
// application folder, one per unique identifier (indexing again replaces an item).
// Writes run one at a time on a worker thread of the index's own.
class SearchableIndex {
public:
    using Completion = std::function<void(const std::optional<QString> &error)>;

    explicit SearchableIndex(QString filePath);
    ~SearchableIndex();

    // Adds or replaces `items` and returns at once; `completion` runs later, on the
    // index's worker thread, with the error when the file could not be written.
    void indexSearchableItems(std::vector<SearchableItem> items, Completion completion);

    // Every item, ordered by unique identifier; waits for pending writes first.
    Result<std::vector<SearchableItem>, QString> allItems();
    // Blocks until every handed-over batch has been written.
    void waitForPendingWrites();

    const QString &filePath() const { return m_filePath; }

private:
    QString m_filePath;
    QThreadPool m_writer;
};

} // namespace quillora
