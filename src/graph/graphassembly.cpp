#include "graph/graphassembly.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quillora {
namespace {

struct IncludedEntity {
    const Entity *entity;
    // Distinct videos over the whole library: the store's order for the nodes.
    std::size_t libraryVideoCount;
    // Distinct videos in scope, as sorted ids.
    std::vector<QString> videos;
};

std::vector<QString> distinctVideos(const std::vector<EntityAppearance> &appearances)
{
    std::vector<QString> ids;
    ids.reserve(appearances.size());
    for (const EntityAppearance &appearance : appearances)
        ids.push_back(appearance.videoId);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<IncludedEntity> includedEntities(const GraphSource &source, const std::optional<QSet<QString>> &videoIds)
{
    std::vector<IncludedEntity> included;
    for (std::size_t i = 0; i < source.entities.size(); ++i) {
        std::vector<QString> all = distinctVideos(i < source.appearances.size() ? source.appearances[i]
                                                                                : std::vector<EntityAppearance>{});
        std::vector<QString> inScope;
        for (const QString &id : all) {
            if (!videoIds || videoIds->contains(id))
                inScope.push_back(id);
        }
        if (!inScope.empty())
            included.push_back({&source.entities[i], all.size(), std::move(inScope)});
    }
    // The store orders by video count only; the id settles ties the same way every time.
    std::sort(included.begin(), included.end(), [](const IncludedEntity &a, const IncludedEntity &b) {
        if (a.libraryVideoCount != b.libraryVideoCount)
            return a.libraryVideoCount > b.libraryVideoCount;
        return a.entity->id < b.entity->id;
    });
    return included;
}

} // namespace

GraphData assembleGraph(const GraphSource &source, const std::optional<QSet<QString>> &videoIds)
{
    const std::vector<IncludedEntity> included = includedEntities(source, videoIds);

    GraphData graph;
    graph.nodes.reserve(included.size());
    for (const IncludedEntity &item : included) {
        graph.nodes.push_back(GraphNode{item.entity->id, item.entity->canonicalName, item.entity->type,
                                        double(item.videos.size()), item.entity->type});
    }

    // Videos numbered in id order, and for each video the nodes that mention it in
    // node order. Pairs are then found through shared videos rather than by
    // intersecting every pair of nodes, which would grow with the square of the nodes.
    std::vector<QString> videoIdsInOrder;
    for (const IncludedEntity &item : included)
        videoIdsInOrder.insert(videoIdsInOrder.end(), item.videos.begin(), item.videos.end());
    std::sort(videoIdsInOrder.begin(), videoIdsInOrder.end());
    videoIdsInOrder.erase(std::unique(videoIdsInOrder.begin(), videoIdsInOrder.end()), videoIdsInOrder.end());
    QHash<QString, int> videoNumber;
    videoNumber.reserve(qsizetype(videoIdsInOrder.size()));
    for (std::size_t v = 0; v < videoIdsInOrder.size(); ++v)
        videoNumber.insert(videoIdsInOrder[v], int(v));

    std::vector<std::vector<int>> videosOfNode(included.size());
    std::vector<std::vector<int>> nodesOfVideo(videoIdsInOrder.size());
    for (std::size_t n = 0; n < included.size(); ++n) {
        for (const QString &id : included[n].videos) {
            const int v = videoNumber.value(id);
            videosOfNode[n].push_back(v);
            nodesOfVideo[std::size_t(v)].push_back(int(n));
        }
    }

    // For one source node at a time: the later nodes it shares videos with, and those videos.
    std::vector<std::vector<int>> sharedWith(included.size());
    std::vector<int> partners;
    for (std::size_t n = 0; n < included.size(); ++n) {
        partners.clear();
        for (const int v : videosOfNode[n]) {
            const std::vector<int> &nodes = nodesOfVideo[std::size_t(v)];
            for (auto it = std::upper_bound(nodes.begin(), nodes.end(), int(n)); it != nodes.end(); ++it) {
                std::vector<int> &shared = sharedWith[std::size_t(*it)];
                if (shared.empty())
                    partners.push_back(*it);
                shared.push_back(v);
            }
        }
        std::sort(partners.begin(), partners.end());
        for (const int partner : partners) {
            std::vector<int> &shared = sharedWith[std::size_t(partner)];
            QStringList titles;
            for (const int v : shared) {
                const auto title = source.videoTitles.constFind(videoIdsInOrder[std::size_t(v)]);
                if (title != source.videoTitles.constEnd())
                    titles.append(*title);
            }
            graph.edges.push_back(GraphEdge{included[n].entity->id, included[std::size_t(partner)].entity->id,
                                            double(shared.size()), std::move(titles)});
            shared.clear();
        }
    }
    return graph;
}

} // namespace quillora
