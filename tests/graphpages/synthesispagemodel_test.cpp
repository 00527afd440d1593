/*
 * Drives the synthesis page's model from stored briefs to a compiled document, with a fake
 * provider whose answers a test queues or holds back. Tests save briefs, make a page over the
 * fixture's store, build the map of clusters, set decisions by row and then start an analysis or a
 * compile. That work ends later, so `waitIdle` runs the event loop until the page is no longer
 * processing. The results are read as a view would read them, through the panel, the status and
 * the roles of the row model. One test checks the row texts and colours without a store.
 */
#include "fakeprovider.h"
#include "graphpages/synthesispagemodel.h"
#include "store/storefixture.h"
#include "support/eventually.h"
#include "support/waitceiling.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Panel = SynthesisPageModel::Panel;

// The title follows from the id, "v1" giving "v1 title", so expected titles can be written down
// directly.
ClusterClaim claimIn(const QString &videoId, const QString &text = QStringLiteral("a claim"))
{
    return ClusterClaim{text, QStringLiteral("factual"), videoId, videoId + QStringLiteral(" title"), std::nullopt};
}

TopicCluster clusterOf(std::vector<ClusterClaim> claims,
                       ClusterClassification classification = ClusterClassification::Consensus)
{
    return TopicCluster{QStringLiteral("c"), QStringLiteral("Topic"), classification, std::move(claims), std::nullopt};
}

TEST(ClusterRows, CountsMoreLinesAndBadgesAsTheRowShowsThem)
{
    struct Case {
        const char *name;
        TopicCluster cluster;
        QString counts;
        QString more;
    };
    // Three claims are previewed and the line counts the rest: 4 - 3 gives "1 more claim", 5 - 3
    // gives "2 more claims", and 3 leaves it empty. Videos are counted once each, so four claims
    // from v1, v1, v2 and v2 make two videos.
    const Case cases[] = {
        {"three claims: no more line", clusterOf({claimIn("v1"), claimIn("v2"), claimIn("v3")}),
         "(3 claims, 3 videos)", ""},
        {"four claims from two videos", clusterOf({claimIn("v1"), claimIn("v1"), claimIn("v2"), claimIn("v2")}),
         "(4 claims, 2 videos)", "+ 1 more claim"},
        {"five claims", clusterOf({claimIn("v1"), claimIn("v2"), claimIn("v1"), claimIn("v2"), claimIn("v1")}),
         "(5 claims, 2 videos)", "+ 2 more claims"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClusterListModel::countsText(c.cluster), c.counts);
        EXPECT_EQ(ClusterListModel::moreText(c.cluster), c.more);
    }
    EXPECT_EQ(ClusterListModel::badgeText(ClusterClassification::Consensus), "consensus");
    EXPECT_EQ(ClusterListModel::badgeText(ClusterClassification::Contested), "contested");
    EXPECT_EQ(ClusterListModel::badgeText(ClusterClassification::SingleSource), "single");
    EXPECT_EQ(ClusterListModel::badgeColor(ClusterClassification::Consensus), SystemColors::Name::Green);
    EXPECT_EQ(ClusterListModel::badgeColor(ClusterClassification::Contested), SystemColors::Name::Orange);
    EXPECT_EQ(ClusterListModel::badgeColor(ClusterClassification::SingleSource), SystemColors::Name::Gray);

    // The five-claim case must give its first three claims in order. Titles are not merged, so v1
    // appears twice.
    ClusterListModel rows;
    rows.setClusters({cases[2].cluster});
    EXPECT_EQ(rows.data(rows.index(0), ClusterListModel::PreviewTextsRole).toStringList().size(), 3);
    EXPECT_EQ(rows.data(rows.index(0), ClusterListModel::PreviewTitlesRole).toStringList(),
              QStringList({"v1 title", "v2 title", "v1 title"}));
}

// Briefs of three videos whose claims share "inflation" (four claims, two videos)
// and "tariffs" (three claims, three videos); a fourth video shares nothing.
class SynthesisPageTest : public test::StoreTest {
protected:
    // The base class sets up the store, so it has to run before videos are added.
    void SetUp() override
    {
        StoreTest::SetUp();
        for (const char *id : {"v1", "v2", "v3", "v4"})
            addVideo(id);
    }

    // The brief's id follows from the video's, "b-v1" for "v1", which gives each video one brief.
    // All claims of a brief share one type.
    void addBrief(const QString &videoId, const QStringList &claims, const QString &type = "factual")
    {
        Brief brief;
        brief.id = "b-" + videoId;
        brief.videoId = videoId;
        for (const QString &text : claims)
            brief.keyClaims.push_back({text, type, std::nullopt});
        ASSERT_TRUE(db->saveBrief(brief).ok());
    }
    // Inflation gets 2 + 2 claims from v1 and v2, tariffs one from each of three videos. v1 calls
    // its claims factual and v2 calls them opinion; the tests below expect Inflation to be
    // contested.
    void givenSharedTopics()
    {
        addBrief("v1", {"inflation", "inflation", "tariffs"});
        addBrief("v2", {"inflation", "inflation", "tariffs"}, "opinion");
        addBrief("v3", {"tariffs"});
    }

    // The callbacks refer to the fixture, so the page must not outlive it. `hasProvider` is passed
    // on its own: the provider list holds the fake even when it is false.
    std::unique_ptr<SynthesisPageModel> makePage(bool hasProvider = true)
    {
        auto page = std::make_unique<SynthesisPageModel>([this] { return QList<AIProvider *>{&provider}; }, *db,
                                                         hasProvider, [this](const QString &text) { copied << text; });
        page->loadData();
        return page;
    }

    // Finds the row by topic so that tests need not rely on the order of clusters. The match is
    // exact, and topics start with a capital although the claims are in lower case.
    int rowOf(const SynthesisPageModel &page, const QString &topic)
    {
        const auto &clusters = page.clusters();
        for (size_t i = 0; i < clusters.size(); ++i)
            if (clusters[i].topic == topic)
                return int(i);
        ADD_FAILURE() << "no cluster " << topic.toStdString();
        return -1;
    }

    // A page that never started work is idle too and returns true at once, so the tests also check
    // requests, panel or status.
    bool waitIdle(SynthesisPageModel &page)
    {
        return QTest::qWaitFor([&] { return !page.isProcessing(); }, test::waitCeiling());
    }

    // A member of the fixture, so it outlives the pages made inside a test, even one destroyed
    // while its answer is pending.
    test::FakeProvider provider;
    QStringList copied;
};

TEST_F(SynthesisPageTest, TheStartPanelCountsBriefsAndOffersTheFieldFromTwoOn)
{
    struct Case {
        const char *name;
        QStringList briefVideos;
        QString title;
        bool canBuild;
    };
    const Case cases[] = {
        {"no brief", {}, "Synthesize across 0 processed videos", false},
        {"one brief", {"v1"}, "Synthesize across 1 processed video", false},
        {"two briefs", {"v1", "v2"}, "Synthesize across 2 processed videos", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the briefs of the case before must go or the counts would
        // add up.
        raw("DELETE FROM briefs");
        for (const QString &video : c.briefVideos)
            addBrief(video, {"unrelated words"});
        auto page = makePage();
        EXPECT_EQ(page->panel(), Panel::Start);
        EXPECT_EQ(page->startTitle(), c.title);
        EXPECT_EQ(page->canBuild(), c.canBuild);
    }
}

TEST_F(SynthesisPageTest, BriefsWithNoSharedKeywordKeepTheStartPanel)
{
    addBrief("v1", {"apples ripen slowly"});
    addBrief("v4", {"rockets launch loudly"});
    auto page = makePage();
    // Two briefs are enough to build, but with no word in common no cluster comes out.
    page->buildTensionMap();
    EXPECT_TRUE(page->clusters().empty());
    EXPECT_EQ(page->panel(), Panel::Start);
}

TEST_F(SynthesisPageTest, BuildingShowsTheMapAndADecisionDimsItsRowAtOnce)
{
    givenSharedTopics();
    auto page = makePage();
    page->setScopeQuery("inflation only");
    page->buildTensionMap();
    ASSERT_EQ(page->panel(), Panel::TensionMap);
    EXPECT_EQ(page->tensionMapTitle(), QStringLiteral("Tension Map \u2014 2 clusters"));
    EXPECT_EQ(page->clusters().size(), 2u) << "the scope text does not filter";
    const int inflation = rowOf(*page, "Inflation");
    // A reference to the page's own model, so the reads after setDecision show the change without
    // fetching the rows again.
    const auto &rows = page->clusterRows();
    EXPECT_EQ(rows.data(rows.index(inflation), ClusterListModel::CountsTextRole).toString(), "(4 claims, 2 videos)");
    EXPECT_EQ(rows.data(rows.index(inflation), ClusterListModel::BadgeTextRole).toString(), "contested");
    EXPECT_EQ(rows.data(rows.index(inflation), ClusterListModel::DecisionIndexRole).toInt(), 0);

    // The index stands for a decision: 0 is Keep, 1 Merge, 2 Contrast and 3 Exclude, as the tests
    // here show between them.
    page->setDecision(inflation, 3);
    EXPECT_EQ(rows.data(rows.index(inflation), ClusterListModel::OpacityRole).toDouble(), 0.5);
    EXPECT_EQ(rows.data(rows.index(inflation), ClusterListModel::DecisionIndexRole).toInt(), 3);
    page->setDecision(inflation, 0);
    EXPECT_EQ(page->clusters()[size_t(inflation)].userDecision, ClusterDecision::Keep) << "Keep is stored too";
    EXPECT_EQ(rows.data(rows.index(inflation), ClusterListModel::OpacityRole).toDouble(), 1.0);
}

TEST_F(SynthesisPageTest, CompilingSendsTheTitleScopeAndDecisionsAndOpensTheDocument)
{
    givenSharedTopics();
    auto page = makePage();
    page->buildTensionMap();
    page->setDecision(rowOf(*page, "Tariffs"), 3);

    // Answers are queued before the work that uses them starts.
    provider.answerWith("# First document\n\n**bold** body");
    page->startCompile();
    ASSERT_TRUE(waitIdle(*page));
    ASSERT_EQ(provider.requests.size(), 1u);
    const QString prompt = provider.requests[0].prompt;
    EXPECT_TRUE(prompt.contains("Title: Research Synthesis\n")) << qPrintable(prompt);
    // No scope was typed, and the empty text is sent as "all".
    EXPECT_TRUE(prompt.contains("Scope: all\n")) << qPrintable(prompt);
    // A cluster nobody decided on goes out as "keep".
    EXPECT_TRUE(prompt.contains("## Inflation [contested] (user: keep)")) << qPrintable(prompt);
    EXPECT_FALSE(prompt.contains("Tariffs")) << "an excluded topic is left out";
    EXPECT_EQ(page->panel(), Panel::Result);
    EXPECT_EQ(page->documentTitle(), "Research Synthesis");
    EXPECT_EQ(page->status(), "Document compiled");

    page->copyMarkdown();
    // The copy is the Markdown as the provider wrote it, with its marks.
    EXPECT_EQ(copied, QStringList{"# First document\n\n**bold** body"});

    page->backToMap();
    EXPECT_EQ(page->panel(), Panel::TensionMap);
    // Going back must not rebuild the clusters, or the decisions would be lost.
    EXPECT_EQ(page->clusters()[size_t(rowOf(*page, "Tariffs"))].userDecision, ClusterDecision::Exclude);

    // A second compile, with a scope typed as it is, replaces the document.
    page->setScopeQuery("  AI policy ");
    provider.answerWith("Second body");
    page->startCompile();
    ASSERT_TRUE(waitIdle(*page));
    // The scope is not trimmed: one blank belongs to "Scope: ", the two after it and the one at
    // the end were typed.
    EXPECT_TRUE(provider.requests[1].prompt.contains("Scope:   AI policy \n"));
    EXPECT_EQ(page->documentBody(), "Second body");
    EXPECT_EQ(page->panel(), Panel::Result);
}

TEST_F(SynthesisPageTest, AFailedCompileKeepsTheMapDropsTheDocumentAndLeavesItsStatus)
{
    givenSharedTopics();
    auto page = makePage();
    page->buildTensionMap();
    // The first compile succeeds so that there is a document for the failed one to drop.
    provider.answerWith("A document");
    page->startCompile();
    ASSERT_TRUE(waitIdle(*page));
    page->backToMap();

    provider.failWith(AIProviderError::httpError(500, "Server error"));
    page->startCompile();
    ASSERT_TRUE(waitIdle(*page));
    EXPECT_EQ(page->panel(), Panel::TensionMap);
    EXPECT_FALSE(page->compiledDoc().has_value());
    // Only the start is compared, since the rest comes from the provider's error.
    EXPECT_TRUE(page->status().startsWith("Compilation failed: ")) << qPrintable(page->status());
    EXPECT_FALSE(page->isProcessing());
}

TEST_F(SynthesisPageTest, ADecisionTakenDuringASlowAnalysisSurvivesItAndOnePressAtATimeCounts)
{
    givenSharedTopics();
    auto page = makePage();
    page->buildTensionMap();
    const int tariffs = rowOf(*page, "Tariffs");
    const int inflation = rowOf(*page, "Inflation");
    // Set before the start, so the analysis is still waiting when the decision and the extra
    // presses come.
    provider.holding = true;
    // One answer per cluster, used in row order: the first goes to row 0, the second to row 1.
    provider.answerWith(R"({"classification": "single_source"})");
    provider.answerWith(R"({"classification": "consensus"})");

    page->startDeepAnalysis();
    ASSERT_TRUE(page->isProcessing());
    page->setDecision(tariffs, 2);
    // Both presses must be ignored while the page is working; either would raise the request count
    // above two.
    page->startDeepAnalysis();
    page->startCompile();
    provider.holding = false;
    ASSERT_TRUE(waitIdle(*page));

    EXPECT_EQ(provider.requests.size(), 2u) << "the presses while it worked started nothing";
    // The analysis changes the classification of a cluster and must leave alone a decision made
    // since it began.
    EXPECT_EQ(page->clusters()[size_t(tariffs)].userDecision, ClusterDecision::Contrast);
    EXPECT_EQ(page->clusters()[size_t(0)].classification, ClusterClassification::SingleSource);
    EXPECT_EQ(page->clusters()[size_t(1)].classification, ClusterClassification::Consensus);
    EXPECT_NE(inflation, tariffs);
    EXPECT_EQ(page->status(), "Deep analysis complete") << "the last status stays";
    EXPECT_EQ(page->panel(), Panel::TensionMap);
}

TEST_F(SynthesisPageTest, WithoutAProviderTheRowsStillTakeDecisions)
{
    givenSharedTopics();
    auto page = makePage(false);
    page->buildTensionMap();
    EXPECT_FALSE(page->hasProvider());
    // Decisions need no request, so they work with the provider flag off.
    page->setDecision(0, 1);
    EXPECT_EQ(page->clusters()[0].userDecision, ClusterDecision::Merge);
}

TEST_F(SynthesisPageTest, ClosingThePageWhileTheProviderAnswersIsSafe)
{
    givenSharedTopics();
    auto page = makePage();
    page->buildTensionMap();
    provider.holding = true;
    provider.answerWith("late document");
    page->startCompile();
    // The page goes while the answer is still held back, so the answer arrives with no page left
    // to receive it.
    page.reset();
    provider.holding = false;
    // Saving happens after the release, at no fixed moment, so the count is polled until the
    // document is stored.
    EXPECT_EVENTUALLY_EQ(count("SELECT COUNT(*) FROM compiled_documents"), 1) << "the answer cost a request and is kept";
}

} // namespace
} // namespace quillora
