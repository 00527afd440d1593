/*
 * Keeps the index as one JSON file that is read whole, merged in memory by identifier and written
 * whole again. indexSearchableItems queues that merge on the index's single worker thread, while
 * allItems waits for the queue and then reads the file on the calling thread. Failures travel as
 * texts: to the completion for writes, in the Result for reads.
 */
#include "settings/searchableindex.h"

#include <QFile>
#include <QSaveFile>
#include <QtConcurrentRun>

#include <map>

namespace quillora {
namespace {

using ItemsById = std::map<QString, SearchableItem>;

Result<ItemsById, QString> readItems(const QString &path)
{
    QFile file(path);
    // A missing file is an empty index, not an error; that is the state before the first batch is
    // written.
    if (!file.exists())
        return ItemsById{};
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("“%1” couldn’t be read: %2").arg(path, file.errorString())};
    auto parsed = parseJsonText(QString::fromUtf8(file.readAll()));
    if (!parsed)
        return Failure{QStringLiteral("“%1” is damaged: %2").arg(path, parsed.error())};
    auto items = JsonCodec<std::vector<SearchableItem>>::fromJson(*parsed);
    if (!items)
        return Failure{QStringLiteral("“%1” is damaged: %2").arg(path, items.error())};
    ItemsById byId;
    for (SearchableItem &item : *items)
        byId[item.uniqueIdentifier] = std::move(item);
    return byId;
}

std::optional<QString> mergeInto(const QString &path, std::vector<SearchableItem> items)
{
    auto stored = readItems(path);
    // A damaged file is replaced rather than blocking every later indexing.
    ItemsById byId = stored ? std::move(*stored) : ItemsById{};
    // Within one batch, too, the last item with a given identifier wins.
    for (SearchableItem &item : items)
        byId[item.uniqueIdentifier] = std::move(item);
    std::vector<SearchableItem> all;
    all.reserve(byId.size());
    for (auto &[id, item] : byId)
        all.push_back(std::move(item));
    auto json = JsonCodec<std::vector<SearchableItem>>::toJson(all);
    if (!json)
        return json.error();
    auto text = canonicalJsonText(*json);
    if (!text)
        return text.error();
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous index
    // file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit())
        return QStringLiteral("“%1” couldn’t be written: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace

SearchableIndex::SearchableIndex(QString filePath) : m_filePath(std::move(filePath))
{
    // One thread keeps each read, merge and write whole. Two batches running at once could read
    // the same old file, and the later commit would drop the other's items.
    m_writer.setMaxThreadCount(1);
}

SearchableIndex::~SearchableIndex() { m_writer.waitForDone(); }

void SearchableIndex::indexSearchableItems(std::vector<SearchableItem> items, Completion completion)
{
    // The task owns its path, items and completion and does not touch this object. The completion
    // runs inside the task, so it must not call allItems or waitForPendingWrites, which would wait
    // for the task itself.
    QtConcurrent::run(&m_writer, [path = m_filePath, items = std::move(items), completion = std::move(completion)]() mutable {
        const auto error = mergeInto(path, std::move(items));
        if (completion)
            completion(error);
    });
}

Result<std::vector<SearchableItem>, QString> SearchableIndex::allItems()
{
    waitForPendingWrites();
    auto stored = readItems(m_filePath);
    if (!stored)
        return Failure{stored.error()};
    std::vector<SearchableItem> items;
    for (auto &[id, item] : *stored)
        items.push_back(std::move(item));
    return items;
}

void SearchableIndex::waitForPendingWrites() { m_writer.waitForDone(); }

} // namespace quillora
