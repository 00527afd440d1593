/*
 * Tests the page model without a view: which scope it opens with, what its picker lists, and how
 * scope changes, refreshes, exports, merges and node clicks change its graph and selection. Each
 * test makes a page over the small library from SetUp, calls loadInitialState and then acts on the
 * model. The graph generation, which is 1 after the first load, tells how often the graph was
 * loaded, so a needless or missing reload shows up as a wrong number.
 */
#include "graphpagefixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Kind = ScopeEntryListModel::Kind;
using test::nodeIds;

// Two videos in a playlist, a third outside it; Ada in all three, Bob in the first
// two, Cy in the third.
class GraphPageModelTest : public test::GraphPageTest {
protected:
    void SetUp() override
    {
        GraphPageTest::SetUp();
        // The falling opening times 300, 200 and 100 put the videos in the picker as v1, v2, v3.
        v1 = addTitledVideo("v1", "First talk", 300);
        v2 = addTitledVideo("v2", "Second talk", 200);
        v3 = addTitledVideo("v3", "Third talk", 100);
        addEntity("ada", "Ada", "person");
        addEntity("bob", "Bob", "person");
        addEntity("cy", "Cy", "tool");
        for (const char *v : {"v1", "v2", "v3"})
            appear("ada", v);
        appear("bob", "v1");
        appear("bob", "v2");
        // Entities are connected when they share a video. Ada and Bob share v1 and v2, Ada and Cy
        // share v3, and Bob and Cy share none, so the whole library gives 3 entities and 2
        // connections.
        appear("cy", "v3");
    }

    Video v1, v2, v3;
};

TEST_F(GraphPageModelTest, TheFirstScopeFollowsTheOpenVideoThenTheOnlyPlaylist)
{
    struct Case {
        const char *name;
        bool videoOpen;
        bool videoInPlaylist;
        int playlists;
        GraphScope expected;
    };
    // The second case has both an open video and exactly one playlist: the open video wins, even
    // though it is outside that playlist.
    const Case cases[] = {
        {"an open video in a playlist", true, true, 2, GraphScope::playlist("p1")},
        {"an open video in no playlist", true, false, 1, GraphScope::singleVideo("v3")},
        {"nothing open, exactly one playlist", false, false, 1, GraphScope::playlist("p1")},
        {"nothing open, two playlists", false, false, 2, GraphScope::allVideos()},
        {"nothing open, no playlist", false, false, 0, GraphScope::allVideos()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The videos and entities from SetUp stay; only the playlists are built anew for each
        // case.
        raw("DELETE FROM playlists");
        if (c.playlists >= 1)
            addPlaylist("p1", "Talks", 0, {"v1", "v2"});
        if (c.playlists >= 2)
            addPlaylist("p2", "Other", 1, {"v3"});
        // The player's state has to be in place before the page loads, because the first scope is
        // derived from it.
        videoPage.currentVideo = c.videoOpen ? std::optional(c.videoInPlaylist ? v1 : v3) : std::nullopt;
        videoPage.currentPlaylist =
            c.videoInPlaylist ? std::optional(Playlist{"p1", "Talks", {}, {}, 0, 100}) : std::nullopt;

        auto page = makePage();
        page->loadInitialState();
        EXPECT_TRUE(page->scope() == c.expected);
        EXPECT_EQ(page->graphGeneration(), 1) << "one load, not one per scope change";
    }
}

TEST_F(GraphPageModelTest, ThePickerListsTheLibraryVideosThenPlaylistsOnlyWhenThereAreAny)
{
    auto page = makePage();
    page->loadInitialState();
    // Captures the page pointer by reference, so after the reassignment below it reads the new
    // page's entries.
    auto kinds = [&] {
        std::vector<Kind> out;
        for (const auto &entry : page->scopeEntries().entries())
            out.push_back(entry.kind);
        return out;
    };
    EXPECT_EQ(kinds(), (std::vector{Kind::AllVideos, Kind::Separator, Kind::Video, Kind::Video, Kind::Video}));
    EXPECT_EQ(page->scopeEntries().entries()[2].title, "First talk") << "most recently opened first";
    EXPECT_EQ(page->scopeTitle(), "All Videos");

    addPlaylist("p1", "Talks", 0, {"v1"});
    addPlaylist("p2", "Later", 1);
    // A new page is needed because the picker's entries are read at the opening and not again.
    page = makePage();
    page->loadInitialState();
    EXPECT_EQ(kinds(), (std::vector{Kind::AllVideos, Kind::Separator, Kind::Video, Kind::Video, Kind::Video,
                                    Kind::Separator, Kind::Playlist, Kind::Playlist}));
    const auto &rows = page->scopeEntries();
    // Row 6 is the first playlist: All Videos is 0, a separator 1, the three videos 2 to 4 and the
    // second separator 5. Row 2 is the first video, which has no symbol.
    EXPECT_EQ(rows.data(rows.index(6), ScopeEntryListModel::SymbolRole).toString(), "music.note.list");
    EXPECT_EQ(rows.data(rows.index(2), ScopeEntryListModel::SymbolRole).toString(), "");
    // Nothing open and two playlists: the whole library, marked as current.
    EXPECT_TRUE(rows.data(rows.index(0), ScopeEntryListModel::CurrentRole).toBool());
    EXPECT_FALSE(page->scopeEntries().scopeAt(1).has_value()) << "a separator is no scope";
}

TEST_F(GraphPageModelTest, AnEmptyLibraryShowsZeroCountsAndAnEmptyGraph)
{
    raw("DELETE FROM entities");
    auto page = makePage();
    // Not loaded and loaded but empty are different states: before the load the counts are an
    // empty text, afterwards they show zeros.
    EXPECT_FALSE(page->hasGraph());
    EXPECT_EQ(page->countsText(), "");

    page->loadInitialState();
    EXPECT_TRUE(page->hasGraph());
    EXPECT_EQ(page->graphData().nodeCount(), 0);
    EXPECT_EQ(page->countsText(), "0 entities, 0 connections");
}

TEST_F(GraphPageModelTest, AScopeChangeReloadsAtOnceAndKeepsTheSelection)
{
    addPlaylist("p1", "Talks", 0, {"v1", "v2"});
    addPlaylist("p2", "Empty", 1);
    auto page = makePage();
    page->loadInitialState();
    EXPECT_EQ(page->countsText(), "3 entities, 2 connections");
    page->nodeClicked("bob");
    ASSERT_TRUE(page->selection()->hasEntity());
    // Created after the first load, so the spy counts only the reloads that follow.
    QSignalSpy graphs(page.get(), &GraphPageModel::graphChanged);

    // Picker rows count the separator: All Videos is 0, the separator 1, v1 is 2, v2 is 3 and v3
    // is 4.
    page->chooseScope(4); // "Third talk"
    EXPECT_EQ(page->scope(), GraphScope::singleVideo("v3"));
    // Only Ada and Cy appear in v3, which makes one connection. The text keeps the plural form for
    // one.
    EXPECT_EQ(page->countsText(), "2 entities, 1 connections");
    EXPECT_EQ(nodeIds(*page->currentGraph()), QStringList({"ada", "cy"}));
    EXPECT_EQ(page->graphGeneration(), 2);
    // Bob is not in the new graph, yet he stays selected: a scope change leaves the selection
    // alone.
    EXPECT_EQ(page->selection()->selectedEntity()->id, "bob");

    page->setScope(GraphScope::singleVideo("v3"));
    EXPECT_EQ(graphs.count(), 1) << "the same scope again loads nothing";

    // A playlist without videos restricts the graph to no video at all.
    page->setScope(GraphScope::playlist("p2"));
    // If an empty playlist were taken as no restriction, this would read "3 entities, 2
    // connections".
    EXPECT_EQ(page->countsText(), "0 entities, 0 connections");
    page->setScope(GraphScope::playlist("p1"));
    EXPECT_EQ(nodeIds(*page->currentGraph()), QStringList({"ada", "bob"}));
    EXPECT_EQ(page->scopeTitle(), "Talks");
}

TEST_F(GraphPageModelTest, RefreshShowsNewEntitiesWhileThePickerStaysAsRead)
{
    auto page = makePage();
    page->loadInitialState();
    const size_t entries = page->scopeEntries().entries().size();

    addTitledVideo("v4", "Fourth talk", 400);
    Brief brief;
    brief.id = "b4";
    brief.videoId = "v4";
    brief.entities = {BriefEntity{"Dora", "person", std::nullopt, std::nullopt},
                      BriefEntity{"Ada", "person", std::nullopt, std::nullopt}};
    EntityService(*db).ingestBriefEntities(brief);
    // The store has changed but the page still holds the graph it loaded before.
    EXPECT_EQ(page->graphData().nodeCount(), 3);

    page->loadGraph();
    // Four and not five: Dora is new, while the brief's Ada joins the entity already stored under
    // that name.
    EXPECT_EQ(page->graphData().nodeCount(), 4);
    EXPECT_EQ(page->graphGeneration(), 2);
    EXPECT_EQ(page->scopeEntries().entries().size(), entries) << "the new video is not listed until the next opening";
}

TEST_F(GraphPageModelTest, EachExportEntryWritesTheGraphShownInItsFormat)
{
    auto page = makePage();
    page->loadInitialState();
    EXPECT_EQ(GraphPageModel::exportFormats(),
              QStringList({"Mermaid diagram (.md)", "Obsidian wikilinks (.md)", "Logseq blocks (.md)",
                           "GraphML (.graphml)"}));
    for (int i = 0; i < 4; ++i)
        page->exportGraph(i);
    // One past the last format: the index is ignored, so the size below stays 4.
    page->exportGraph(4);
    ASSERT_EQ(exports.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(exports[size_t(i)].label, GraphPageModel::exportFormats()[i]);
        EXPECT_EQ(exports[size_t(i)].graphJson, *graphJsonText(*page->currentGraph()));
    }

    page->setScope(GraphScope::singleVideo("v3"));
    page->exportGraph(3);
    // An export takes the graph of the current scope at the time of the call, not the one first
    // loaded.
    EXPECT_EQ(exports.back().graphJson, *graphJsonText(*page->currentGraph()));
    EXPECT_NE(exports.back().graphJson, exports.front().graphJson);
}

TEST_F(GraphPageModelTest, MergingMovesTheAppearancesThenClosesClearsAndReloads)
{
    auto page = makePage();
    page->loadInitialState();
    page->nodeClicked("bob");
    page->setShowMergeSheet(true);

    page->mergeSelectedEntity("ada");
    // Ada's own three appearances plus the two moved over from Bob.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE entityId = 'ada'"), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entities WHERE id = 'bob'"), 0);
    EXPECT_FALSE(page->showMergeSheet());
    EXPECT_FALSE(page->selection()->hasEntity());
    EXPECT_FALSE(page->selection()->selectedEntityId().has_value());
    EXPECT_EQ(nodeIds(*page->currentGraph()), QStringList({"ada", "cy"}));
    // One load at the opening and one after the merge.
    EXPECT_EQ(page->graphGeneration(), 2);
}

TEST_F(GraphPageModelTest, MergingIntoItselfStoresNothingYetClosesClearsAndReloads)
{
    auto page = makePage();
    page->loadInitialState();
    page->nodeClicked("bob");
    page->setShowMergeSheet(true);

    page->mergeSelectedEntity("bob");
    // Had the self-merge gone through the usual steps, Bob would have been deleted as the merged
    // entity. His two appearances and all three entities must still be there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE entityId = 'bob'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM entities"), 3);
    EXPECT_EQ(db->fetchAllEntities()->at(1).aliases, QStringList());
    EXPECT_FALSE(page->showMergeSheet());
    EXPECT_FALSE(page->selection()->hasEntity());
    EXPECT_EQ(page->graphGeneration(), 2);
}

TEST_F(GraphPageModelTest, ANodeClickSelectsItsEntityAndAnUnknownOneKeepsThePrevious)
{
    auto page = makePage();
    page->loadInitialState();
    page->nodeClicked("cy");
    EXPECT_EQ(page->selection()->selectedEntity()->canonicalName, "Cy");

    page->nodeClicked("gone");
    // After an unknown id the selected id and the selected entity disagree: the id is the new one,
    // the entity still the old. Code that reads both must not assume that they match.
    EXPECT_EQ(page->selection()->selectedEntityId(), "gone");
    EXPECT_EQ(page->selection()->selectedEntity()->canonicalName, "Cy");
}

} // namespace
} // namespace quillora
