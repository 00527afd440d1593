/*
 * Builds graph page models over the test database with their outside effects turned into lists a
 * test can read. makePage passes in the recording services and the fake video page, and the add
 * helpers fill the store. The graph is a snapshot, so rows added after a load show only once the
 * graph is loaded again.
 */
#pragma once

#include "fakevideopage.h"
#include "graphpages/graphpagemodel.h"
#include "store/storefixture.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillora::test {

// A real library in a fresh home, a fake video page, and the page's outside
// services recorded: what was exported, what was copied, and the delayed calls,
// which run only when the test says so (and only while their context lives).
class GraphPageTest : public StoreTest {
protected:
    struct Export {
        QString label;
        QString graphJson;
    };
    struct DelayedCall {
        // Turns null when the object is destroyed, which is how runDelayedCalls knows to drop the
        // call.
        QPointer<QObject> context;
        std::chrono::milliseconds delay;
        std::function<void()> call;
    };

    // The lambdas hold a pointer to the fixture, so a page must not outlive it.
    GraphPageServices recordingServices()
    {
        return GraphPageServices{
            [this](const GraphExportFormat &format, const GraphData &graph) {
                exports.push_back({format.label, *graphJsonText(graph)});
            },
            [this](const QString &text) { copied << text; },
            [this](QObject *context, std::chrono::milliseconds delay, std::function<void()> call) {
                delayed.push_back({context, delay, std::move(call)});
            },
        };
    }

    std::unique_ptr<GraphPageModel> makePage()
    {
        // The page has no graph yet; that takes a call of loadInitialState.
        auto page = std::make_unique<GraphPageModel>(*db, recordingServices());
        page->setPlayer(&videoPage);
        return page;
    }

    // Runs the delayed calls whose context is still there, as their timers would.
    void runDelayedCalls()
    {
        // The list is emptied before the first call runs. A call that schedules another one adds
        // it to the new list, so it neither disturbs this loop nor runs in this pass.
        for (DelayedCall &pending : std::exchange(delayed, {}))
            if (pending.context)
                pending.call();
    }

    // The scope picker lists videos by openedAt, latest first, so its value decides a video's row.
    Video addTitledVideo(const QString &id, const QString &title, std::int64_t openedAt = 100,
                         const QString &filePath = {})
    {
        Video v{id, filePath.isEmpty() ? "/media/" + id + ".mp4" : filePath, title, 60, 0, 100, openedAt,
                std::nullopt};
        EXPECT_TRUE(db->insertVideo(v).ok()) << id.toStdString();
        return v;
    }
    Playlist addPlaylist(const QString &id, const QString &name, std::int64_t sortOrder,
                         const QStringList &videoIds = {})
    {
        Playlist playlist{id, name, std::nullopt, std::nullopt, sortOrder, 100};
        EXPECT_TRUE(db->savePlaylist(playlist).ok());
        for (const QString &videoId : videoIds)
            EXPECT_TRUE(db->addVideoToPlaylist(id, videoId).ok());
        return playlist;
    }
    Entity addEntity(const QString &id, const QString &name, const QString &type, const QStringList &aliases = {},
                     std::optional<QString> enrichment = std::nullopt)
    {
        Entity entity{id, name, type, aliases, std::move(enrichment), std::nullopt, 100};
        EXPECT_TRUE(db->saveEntity(entity).ok()) << id.toStdString();
        return entity;
    }
    void appear(const QString &entityId, const QString &videoId, std::optional<double> seconds = std::nullopt,
                std::optional<QString> context = std::nullopt)
    {
        // The counter keeps ids apart when an entity appears twice in one video, as in "bob-v1-1"
        // and "bob-v1-2".
        const QString id = QStringLiteral("%1-%2-%3").arg(entityId, videoId).arg(++m_appearances);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(db->insertEntityAppearance({id, entityId, videoId, seconds, std::move(context)}).ok());
    }

    FakeVideoPage videoPage;
    std::vector<Export> exports;
    QStringList copied;
    std::vector<DelayedCall> delayed;

private:
    int m_appearances = 0;
};

// Keeps the order of graph.nodes, so comparisons with the result check the order too.
inline QStringList nodeIds(const GraphData &graph)
{
    QStringList ids;
    for (const GraphNode &node : graph.nodes)
        ids << node.id;
    return ids;
}

} // namespace quillora::test
