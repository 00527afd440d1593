#pragma once

#include "settings/searchableindex.h"

#include <QString>

#include <vector>

namespace quillora {

struct Brief;
struct Note;
struct Video;

// Makes videos, their notes and the entities of their briefs findable through the
// system search. It only ever adds or replaces items; it never removes or queries.
// One shared instance, used on the GUI thread.
class SystemSearchIndexer {
public:
    static constexpr auto videosDomain = "com.quillora.videos";
    static constexpr auto notesDomain = "com.quillora.notes";
    static constexpr auto entitiesDomain = "com.quillora.entities";

    explicit SystemSearchIndexer(SearchableIndex &index) : m_index(index) {}
    static SystemSearchIndexer &shared();

    // The video and then each note, in order, handed to the index in one batch.
    void indexVideo(const Video &video, const std::vector<Note> &notes);
    // One item per entity of the brief, in one batch (also when there are none).
    void indexEntities(const Brief &brief, const Video &video);

    // The items themselves, as the two calls build them.
    static SearchableItem videoItem(const Video &video, int noteCount);
    static SearchableItem noteItem(const Note &note, const Video &video);
    // "m:ss" below an hour, "h:mm:ss" from 3600 seconds on; fractions are cut off.
    static QString noteTimeLabel(double timestampSeconds);

private:
    SearchableIndex &m_index;
};

} // namespace quillora
