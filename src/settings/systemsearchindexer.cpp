/*
 * Turns videos, notes and brief entities into index items and hands them over in batches. The
 * identifier prefixes "video:", "note:" and "entity:" keep the kinds from replacing one another,
 * and notes and entities name their video in relatedUniqueIdentifier. Callers get no result back:
 * a failed write shows up only as a printed line.
 */
#include "settings/systemsearchindexer.h"

#include "base/storagefolders.h"
#include "base/timelabel.h"
#include "store/brief.h"
#include "store/note.h"
#include "store/video.h"

#include <cstdio>

namespace quillora {
namespace {

constexpr auto movieType = "public.movie";
constexpr auto textType = "public.text";

QString videoIdentifier(const Video &video) { return QStringLiteral("video:") + video.id; }

// Captures the pointer, not the text, and runs later on the index's worker thread, so the prefix
// must outlive the call, as the string literals passed here do.
SearchableIndex::Completion reportingAs(const char *prefix)
{
    return [prefix](const std::optional<QString> &error) {
        if (error)
            std::printf("%s%s\n", prefix, qPrintable(*error));
    };
}

} // namespace

SystemSearchIndexer &SystemSearchIndexer::shared()
{
    // The indexer holds a reference to the index, so the index is built first. Statics are
    // destroyed in reverse order, so at exit the indexer goes before the index, whose destructor
    // waits for pending writes.
    static SearchableIndex index(applicationSupportDirectory() + QStringLiteral("/system-search-index.json"));
    static SystemSearchIndexer indexer(index);
    return indexer;
}

QString SystemSearchIndexer::noteTimeLabel(double timestampSeconds)
{
    return QString::fromStdString(timeLabel(timestampSeconds));
}

SearchableItem SystemSearchIndexer::videoItem(const Video &video, int noteCount)
{
    SearchableItem item;
    item.uniqueIdentifier = videoIdentifier(video);
    item.domainIdentifier = videosDomain;
    item.contentType = movieType;
    item.title = video.title;
    // The count is fixed when the item is built, so it changes in the search only when the video
    // is indexed again.
    item.contentDescription = QStringLiteral("Quillora: %1 notes").arg(noteCount);
    item.duration = video.durationSeconds;
    item.addedDate = video.createdAt;
    item.lastUsedDate = video.openedAt;
    return item;
}

SearchableItem SystemSearchIndexer::noteItem(const Note &note, const Video &video)
{
    SearchableItem item;
    item.uniqueIdentifier = QStringLiteral("note:") + note.id;
    item.domainIdentifier = notesDomain;
    item.contentType = textType;
    // A note at 754.9 seconds is titled "[12:34] " and the video's title. Both values go into one
    // arg call, so a "%1" inside a title stays as it is.
    item.title = QStringLiteral("[%1] %2").arg(noteTimeLabel(note.timestampSeconds), video.title);
    item.contentDescription = note.body;
    item.addedDate = note.createdAt;
    item.relatedUniqueIdentifier = videoIdentifier(video);
    return item;
}

void SystemSearchIndexer::indexVideo(const Video &video, const std::vector<Note> &notes)
{
    std::vector<SearchableItem> items;
    items.reserve(notes.size() + 1);
    items.push_back(videoItem(video, int(notes.size())));
    for (const Note &note : notes)
        items.push_back(noteItem(note, video));
    m_index.indexSearchableItems(std::move(items), reportingAs("System search indexing error: "));
}

void SystemSearchIndexer::indexEntities(const Brief &brief, const Video &video)
{
    std::vector<SearchableItem> items;
    items.reserve(brief.entities.size());
    for (const BriefEntity &entity : brief.entities) {
        SearchableItem item;
        // Lowercasing lets "Euler" and "EULER" in one video share an item, the later one replacing
        // the earlier; the video's id keeps the same name in two videos apart.
        item.uniqueIdentifier = QStringLiteral("entity:%1:%2").arg(entity.name.toLower(), video.id);
        item.domainIdentifier = entitiesDomain;
        item.contentType = textType;
        item.title = entity.name;
        // An entity without context still gets its description, with that place left blank.
        item.contentDescription =
            QStringLiteral("[%1] %2 — from %3").arg(entity.type, entity.context.value_or(QString()), video.title);
        item.relatedUniqueIdentifier = videoIdentifier(video);
        items.push_back(std::move(item));
    }
    m_index.indexSearchableItems(std::move(items), reportingAs("System search entity indexing error: "));
}

} // namespace quillora
