/*
 * Ties the graph page's controls to the store, the graph builder, the selection and the services
 * it is given. Initial loading, a scope change, a refresh and a merge all end in loadGraph, which
 * replaces the graph for the current scope. A node click fills the selection, whose timeline
 * groups then serve the open, jump and copy actions. The player has to be set before
 * loadInitialState, as setting it later does not choose the scope again.
 */
#include "graphpages/graphpagemodel.h"

#include "graphpages/entitycopies.h"
#include "graphpages/graphlogging.h"
#include "player/videoopener.h"
#include "store/appdatabase.h"
#include "store/orempty.h"
#include "ui/recordfromvariant.h"

namespace quillora {

GraphPageModel::GraphPageModel(QObject *parent)
    : GraphPageModel(AppDatabase::shared(), GraphPageServices::desktop(), parent)
{
}

GraphPageModel::GraphPageModel(AppDatabase &database, GraphPageServices services, QObject *parent)
    : QObject(parent), m_database(database), m_entities(database), m_services(std::move(services)),
      m_selection(database)
{
}

void GraphPageModel::setPlayer(QObject *player)
{
    if (m_player == player)
        return;
    m_player = player;
    // Null when the player is no VideoOpener; opening and jumping then do nothing. This raw
    // pointer is read through opener(), which first checks that the guarded m_player is still
    // alive.
    m_opener = qobject_cast<VideoOpener *>(player);
    emit playerChanged();
}

QString GraphPageModel::countsText() const
{
    if (!m_graph)
        return {};
    // The casts make the arguments match %lld whatever the width of the containers' size type.
    return QString::asprintf("%lld entities, %lld connections", static_cast<long long>(m_graph->nodes.size()),
                             static_cast<long long>(m_graph->edges.size()));
}

void GraphPageModel::setScope(const GraphScope &scope)
{
    if (scope == m_scope)
        return;
    // The scope is stored before loadGraph, which reads it through scopeVideoIds. Handlers of
    // scopeChanged still see the graph of the previous scope.
    m_scope = scope;
    m_scopeEntries.setCurrent(m_scope);
    emit scopeChanged();
    loadGraph();
}

void GraphPageModel::setShowMergeSheet(bool show)
{
    if (show == m_showMergeSheet)
        return;
    m_showMergeSheet = show;
    emit showMergeSheetChanged();
}

QStringList GraphPageModel::exportFormats()
{
    QStringList labels;
    for (const GraphExportFormat &format : graphExportFormats())
        labels << format.label;
    return labels;
}

void GraphPageModel::loadInitialState()
{
    // Both lists are read before firstScope, which counts the playlists; a failed playlist read
    // therefore looks like a library without any.
    m_videos = orEmpty(m_database.fetchAllVideos(), "videos");
    m_playlists = orEmpty(m_database.fetchAllPlaylists(), "playlists");
    m_scopeEntries.setEntries(m_videos, m_playlists);
    // The first scope is set without the reload a change makes; one load follows.
    m_scope = firstScope();
    m_scopeEntries.setCurrent(m_scope);
    emit scopeChanged();
    loadGraph();
}

GraphScope GraphPageModel::firstScope() const
{
    // The player's playlist counts only together with an open video. With no video open, one
    // playlist in the library is chosen, while none or two give the whole library.
    if (m_player) {
        if (const auto video = fromVariant<Video>(m_player->property("currentVideo"))) {
            if (const auto playlist = fromVariant<Playlist>(m_player->property("currentPlaylist")))
                return GraphScope::playlist(playlist->id);
            return GraphScope::singleVideo(video->id);
        }
    }
    if (m_playlists.size() == 1)
        return GraphScope::playlist(m_playlists.front().id);
    return GraphScope::allVideos();
}

std::optional<QSet<QString>> GraphPageModel::scopeVideoIds() const
{
    switch (m_scope.kind) {
    case GraphScope::Kind::SingleVideo: return QSet<QString>{m_scope.id};
    case GraphScope::Kind::Playlist: {
        // A playlist without videos, or one whose read failed, gives an empty set. That is not the
        // same as nullopt, which stands for the whole library.
        QSet<QString> ids;
        for (const Video &video : orEmpty(m_database.fetchPlaylistVideos(m_scope.id), "playlist videos"))
            ids.insert(video.id);
        return ids;
    }
    case GraphScope::Kind::AllVideos: break;
    }
    return std::nullopt;
}

void GraphPageModel::loadGraph()
{
    m_graph = m_entities.buildGraph(scopeVideoIds());
    // Raised before the signal, because the graph and its generation share it. Reloading an
    // unchanged scope also gives a new number, and so a new drawing.
    ++m_graphGeneration;
    emit graphChanged();
}

void GraphPageModel::chooseScope(int row)
{
    if (const auto scope = m_scopeEntries.scopeAt(row))
        setScope(*scope);
}

void GraphPageModel::exportGraph(int index)
{
    const auto &formats = graphExportFormats();
    if (!m_graph || index < 0 || size_t(index) >= formats.size())
        return;
    m_services.exportGraph(formats[size_t(index)], *m_graph);
}

void GraphPageModel::mergeSelectedEntity(const QString &targetId)
{
    // `source` refers into the selection, so the merge has to come before clearSelection. The
    // steps after it run whether the merge succeeded, failed or was skipped.
    if (const auto &source = m_selection.selectedEntity(); source && source->id != targetId) {
        if (auto merged = m_database.mergeEntities(source->id, targetId); !merged)
            qCInfo(lcGraph) << "entity merge failed, nothing changed:" << merged.error().message;
    }
    setShowMergeSheet(false);
    m_selection.clearSelection();
    loadGraph();
}

void GraphPageModel::nodeClicked(const QString &id)
{
    // The id is set even if selectEntity then finds no such entity and leaves the panel as it was.
    // Clicking the same node again emits no id change but computes the panel anew.
    m_selection.setSelectedEntityId(id);
    m_selection.selectEntity(id);
}

const VideoMentions *GraphPageModel::groupAt(int group) const
{
    const auto &groups = m_selection.videoGroups();
    // With three groups, 0 to 2 give a card, and -1 or 3 give null. The pointer leads into the
    // selection's own groups, so it must not be kept across a change of selection.
    return group >= 0 && size_t(group) < groups.size() ? &groups[size_t(group)] : nullptr;
}

void GraphPageModel::openVideoOfGroup(int group)
{
    const VideoMentions *card = groupAt(group);
    if (!card || !opener())
        return;
    opener()->openVideo(card->video);
    // Emitted last, since the sheet closes on it and this model goes with the sheet.
    emit dismissRequested();
}

void GraphPageModel::jumpToMoment(int group, int mention)
{
    const VideoMentions *card = groupAt(group);
    if (!card || mention < 0 || size_t(mention) >= card->mentions.size() || !opener())
        return;
    opener()->openVideo(card->video);
    // Without a usable position the video is still opened and the page still closes; just the seek
    // is left out.
    if (const auto position = usablePosition(card->mentions[size_t(mention)].seconds)) {
        // Bound to the video page, not to this page, which goes with the sheet.
        m_services.callLater(m_player, seekDelay, [player = m_player, seconds = *position] {
            // The lambda holds the player and the seconds, not `this`. If the player has been
            // destroyed meanwhile, the guarded pointer is null, the cast gives null and no seek
            // happens.
            if (auto *target = qobject_cast<VideoOpener *>(player.data()))
                target->seek(seconds);
        });
    }
    emit dismissRequested();
}

void GraphPageModel::copyMarkdown()
{
    // Without a shown entity nothing is copied, rather than an empty text.
    if (const auto &entity = m_selection.selectedEntity())
        m_services.copyText(entityMarkdown(*entity, m_selection.videoGroups()));
}

void GraphPageModel::copyObsidianNote()
{
    // Built from the stored selection, so it matches the panel even if the graph was reloaded
    // since.
    if (const auto &entity = m_selection.selectedEntity())
        m_services.copyText(entityObsidianNote(*entity, m_selection.videoGroups()));
}

} // namespace quillora
