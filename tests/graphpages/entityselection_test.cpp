/*
 * Tests what the graph page shows and does for the clicked entity: its cards, mentions, neighbours
 * and claims, the two copied texts, and the jumps into a video. SetUp() fills a database and
 * builds the page last. A click reads the rows again, so tests can alter them with raw() before
 * clicking. Copied texts, calls to the video page and delayed calls are recorded and then
 * compared. Two plain tests cover the text and colour helpers without a page.
 */
#include "graphpagefixture.h"
#include "graphpages/entityappearancereads.h"
#include "graphpages/entitycopies.h"
#include "graphpages/entitypaneltext.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace quillora {
namespace {

using Call = test::FakeVideoPage::Call;

// Grace in a local and a video-service video, with mentions at odd positions;
// COBOL beside her in the local one; Ghost only in a video that is gone, beside
// Navy; Solo alone in the web video; Ada nowhere. Twelve claims name Grace.
class EntitySelectionTest : public test::GraphPageTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because its helpers and db are used from here on.
        GraphPageTest::SetUp();
        local = addTitledVideo("v1", "Local talk", 300);
        web = addTitledVideo("v2", "Web talk", 200, "youtube:abcdefghijk");
        addTitledVideo("v3", "Gone talk", 100);
        addEntity("ada", "Ada", "person");
        addEntity("cobol", "COBOL", "tool");
        addEntity("ghost", "Ghost", "paper");
        addEntity("grace", "Grace Hopper", "person", {"Amazing Grace", "Hopper, G."},
                  QStringLiteral("Rear admiral and computer scientist."));
        addEntity("navy", "Navy", "company");
        addEntity("solo", "Solo", "book");
        appear("grace", "v2", 65.7, QStringLiteral("first mention"));
        // This mention has an empty context, the next one neither context nor position. The panel
        // shows "Mentioned" for both, while the copies write that word only where the context is
        // missing.
        appear("grace", "v1", 3600, QStringLiteral(""));
        appear("grace", "v1");
        appear("grace", "v1", 3725, QStringLiteral("later"));
        appear("cobol", "v1", 10, QStringLiteral("created"));
        appear("solo", "v2");
        appear("ghost", "v3");
        appear("navy", "v3");
        // The video goes; its appearances stay behind, as rows written before the
        // store cascaded deletes would.
        auto gone = db->dbQueue().inDatabase([](Connection &c) {
            return c.executeScript("PRAGMA foreign_keys = OFF; DELETE FROM videos WHERE id = 'v3';"
                                   " PRAGMA foreign_keys = ON;");
        });
        ASSERT_TRUE(gone.ok());

        Brief brief;
        brief.id = "b1";
        brief.videoId = "v1";
        // Twelve is two more than the panel shows. The claims write the name as "GRACE hopper", so
        // finding them depends on ignoring case.
        for (int i = 0; i < 12; ++i)
            brief.keyClaims.push_back({QStringLiteral("Claim %1 about GRACE hopper").arg(i), "factual", std::nullopt});
        // Contains an alias but not the full name, so it must stay out of the twelve claims
        // counted for Grace.
        brief.keyClaims.push_back({"Amazing Grace alone is an alias, not searched", "opinion", std::nullopt});
        ASSERT_TRUE(db->saveBrief(brief).ok());
        page = makePage();
        page->loadInitialState();
    }

    EntitySelection &selection() { return *page->selection(); }
    QStringList connectedIds()
    {
        QStringList ids;
        for (const Entity &e : selection().connectedEntities())
            ids << e.id;
        return ids;
    }
    // Collects one role from each mention of a card. The mentions are a list model of their own,
    // handed out through MentionsRole, so the value is unwrapped to QAbstractListModel before its
    // rows are walked. The group has to be the row of an existing card.
    QStringList mentionTexts(int group, int role)
    {
        QStringList texts;
        auto *mentions =
            selection().timeline()->data(selection().timeline()->index(group), VideoGroupListModel::MentionsRole)
                .value<QAbstractListModel *>();
        for (int row = 0; row < mentions->rowCount(); ++row)
            texts << mentions->data(mentions->index(row), role).toString();
        return texts;
    }

    Video local, web;
    std::unique_ptr<GraphPageModel> page;
};

TEST_F(EntitySelectionTest, WhatThePanelListsForEachKindOfEntity)
{
    struct Case {
        const char *name;
        QString entity;
        int cards;
        QString countLabel;
        QStringList connected;
        int claimsShown;
    };
    // Neighbours are entities that share a video: Grace gets cobol through v1 and solo through v2.
    // A card needs the video itself, but a neighbour needs only the appearances, which is why
    // ghost still finds navy. The label is singular for exactly one video, so zero reads "videos".
    const Case cases[] = {
        {"only in a deleted video: no card, yet its neighbours there", "ghost", 0, "videos", {"navy"}, 0},
        {"in one video", "solo", 1, "video", {"grace"}, 0},
        {"in no video", "ada", 0, "videos", {}, 0},
        {"in two videos, named by twelve claims", "grace", 2, "videos", {"cobol", "solo"}, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same page serves all rows, so each click also has to replace what the previous
        // entity left in the panel.
        page->nodeClicked(c.entity);
        ASSERT_EQ(selection().selectedEntity()->id, c.entity);
        EXPECT_EQ(selection().videoCount(), c.cards);
        EXPECT_EQ(selection().timeline()->rowCount(), c.cards);
        EXPECT_EQ(selection().videoCountLabel(), c.countLabel);
        EXPECT_EQ(connectedIds(), c.connected);
        EXPECT_EQ(selection().claims()->rowCount(), c.claimsShown);
    }
    // Grace is the last row, so she is still selected after the loop.
    EXPECT_EQ(selection().relatedClaims().size(), 12u) << "Grace's claims: all are kept, ten are shown";
}

TEST_F(EntitySelectionTest, TheTimelineGroupsByVideoIdAndShowsEachMentionsTime)
{
    page->nodeClicked("grace");
    const auto &cards = *selection().timeline();
    ASSERT_EQ(cards.rowCount(), 2);
    EXPECT_EQ(cards.data(cards.index(0), VideoGroupListModel::TitleRole).toString(), "Local talk");
    // The symbol depends on where the video comes from: v2 was added with a YouTube source, v1
    // without one.
    EXPECT_EQ(cards.data(cards.index(0), VideoGroupListModel::SymbolRole).toString(), "film");
    EXPECT_EQ(cards.data(cards.index(1), VideoGroupListModel::SymbolRole).toString(), "play.rectangle.fill");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The mention without a position has an
    // empty time and stays between the two timed ones, so the rows are not sorted by time.
    EXPECT_EQ(mentionTexts(0, MentionListModel::TimeTextRole), QStringList({"[1:00:00]", "", "[1:02:05]"}));
    EXPECT_EQ(mentionTexts(0, MentionListModel::ContextTextRole), QStringList({"Mentioned", "Mentioned", "later"}));
    // 65.7 seconds lose their fraction and are not rounded up to 1:06.
    EXPECT_EQ(mentionTexts(1, MentionListModel::TimeTextRole), QStringList({"[1:05]"}));
    EXPECT_EQ(selection().aliasesText(), "Also known as: Amazing Grace, Hopper, G.");
    EXPECT_EQ(selection().badgeText(), "Person");
}

TEST_F(EntitySelectionTest, BothCopiesByteForByte)
{
    page->nodeClicked("grace");
    page->copyMarkdown();
    page->copyObsidianNote();
    ASSERT_EQ(copied.size(), 2);
    // An empty context leaves a space after the time, and a missing position leaves two spaces
    // before the text. Both belong to the expected bytes, so trimming the lines would break this
    // comparison.
    EXPECT_EQ(copied[0], QStringLiteral("# Grace Hopper\n\n"
                                        "**Type:** person\n"
                                        "**Aliases:** Amazing Grace, Hopper, G.\n"
                                        "\nRear admiral and computer scientist.\n"
                                        "\n## Appearances\n\n"
                                        "### Local talk\n"
                                        "- [1:00:00] \n"
                                        "-  Mentioned\n"
                                        "- [1:02:05] later\n"
                                        "\n"
                                        "### Web talk\n"
                                        "- [1:05] first mention\n"
                                        "\n"));
    // The alias with a comma is quoted here, because inside the brackets it would otherwise read
    // as two list items.
    EXPECT_EQ(copied[1], QStringLiteral("---\ntype: person\naliases: [Amazing Grace, \"Hopper, G.\"]\n---\n\n"
                                        "# [[Grace Hopper]]\n\n"
                                        "## [[Local talk]]\n"
                                        "- `[1:00:00]` \n"
                                        "-  Mentioned\n"
                                        "- `[1:02:05]` later\n"
                                        "\n"
                                        "## [[Web talk]]\n"
                                        "- `[1:05]` first mention\n"
                                        "\n"));

    // Without aliases or enrichment: no aliases line, an empty list.
    page->nodeClicked("cobol");
    // The list still holds Grace's two copies, so these land at indexes 2 and 3.
    page->copyMarkdown();
    page->copyObsidianNote();
    EXPECT_EQ(copied[2], QStringLiteral("# COBOL\n\n**Type:** tool\n\n## Appearances\n\n### Local talk\n"
                                        "- [0:10] created\n\n"));
    EXPECT_EQ(copied[3], QStringLiteral("---\ntype: tool\naliases: []\n---\n\n# [[COBOL]]\n\n## [[Local talk]]\n"
                                        "- `[0:10]` created\n\n"));
}

TEST_F(EntitySelectionTest, TheOneAppearanceReadGivesEachEntityWhatItsOwnReadGives)
{
    const auto all = fetchAllEntityAppearances(*db);
    const auto entities = db->fetchAllEntities();
    ASSERT_TRUE(all.ok() && entities.ok());
    for (const Entity &entity : *entities) {
        SCOPED_TRACE(entity.id.toStdString());
        const auto ownRead = db->fetchEntityAppearances(entity.id);
        ASSERT_TRUE(ownRead.ok());
        // Comparing the ids as lists checks the order as well: within one entity, the read of all
        // appearances must return rows in the same sequence as the single read.
        QStringList batched, own;
        for (const EntityAppearance &a : *all)
            if (a.entityId == entity.id)
                batched << a.id;
        for (const EntityAppearance &a : *ownRead)
            own << a.id;
        EXPECT_EQ(batched, own);
    }
}

TEST(EntityCopies, FrontMatterValuesThatWouldChangeThePropertiesAreQuoted)
{
    struct Case {
        QString value;
        QString written;
    };
    // Commas, brackets and braces would break up the list, a colon with a space would start a
    // mapping, and a leading star or dash has its own meaning in YAML. The rule is wider than YAML
    // needs: C# is quoted although # starts a comment only after white space. Inside the quotes,
    // backslashes and quotes are escaped and a line break becomes \n, which keeps the value on one
    // line.
    const Case cases[] = {
        {"Amazing Grace", "Amazing Grace"},
        {"Grace (the admiral)", "Grace (the admiral)"},
        {"Hopper, G.", "\"Hopper, G.\""},
        {"[draft]", "\"[draft]\""},
        {"{x}", "\"{x}\""},
        {"type: book", "\"type: book\""},
        {"C#", "\"C#\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"it's", "\"it's\""},
        {"two\nlines", "\"two\\nlines\""},
        {"*ref", "\"*ref\""},
        {"- item", "\"- item\""},
        {" padded", "\" padded\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(yamlFrontMatterValue(c.value), c.written) << c.value.toStdString();
}

TEST(EntityPanelText, BadgesAndColoursFollowTheTypeExactly)
{
    // Each word gets an upper-case first letter and lower-case letters after it, also for a letter
    // such as é.
    EXPECT_EQ(entitypanel::badgeText("person"), "Person");
    EXPECT_EQ(entitypanel::badgeText("OPEN source tool"), "Open Source Tool");
    EXPECT_EQ(entitypanel::badgeText("élan vital"), "Élan Vital");
    using N = SystemColors::Name;
    struct Case {
        const char *type;
        N badge;
        N dot;
    };
    // Only tool and product have a dot that differs from the badge. "Person" gets the same blue as
    // the unlisted "gadget", because the type has to match with its case.
    const Case cases[] = {
        {"person", N::Cyan, N::Cyan},       {"book", N::Green, N::Green},      {"paper", N::Green, N::Green},
        {"company", N::Orange, N::Orange},  {"tool", N::Purple, N::Blue},      {"product", N::Purple, N::Blue},
        {"Person", N::Blue, N::Blue},       {"gadget", N::Blue, N::Blue},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(entitypanel::badgeColor(c.type), c.badge) << c.type;
        EXPECT_EQ(entitypanel::chipDotColor(c.type), c.dot) << c.type;
    }
    EXPECT_EQ(entitypanel::claimDotColor("factual"), N::Green);
    EXPECT_EQ(entitypanel::claimDotColor("opinion"), N::Orange);
    EXPECT_EQ(entitypanel::claimDotColor("speculative"), N::Purple);
    EXPECT_EQ(entitypanel::claimDotColor("prediction"), N::Gray);
    EXPECT_EQ(entitypanel::claimDotColor("Factual"), N::Gray);
}

TEST_F(EntitySelectionTest, AJumpReopensTheVideoAndSeeksASecondLaterEvenAfterThePageIsGone)
{
    // The video page already shows v1, and the jump still has to open it again.
    videoPage.currentVideo = local;
    page->nodeClicked("grace");
    QSignalSpy dismissed(page.get(), &GraphPageModel::dismissRequested);

    // Card 0 is the local talk and its mention 2 is the one at 3725 seconds.
    page->jumpToMoment(0, 2);
    EXPECT_EQ(videoPage.calls, (std::vector<Call>{{Call::Open, "v1", 0}}));
    EXPECT_EQ(dismissed.count(), 1);
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].delay, std::chrono::milliseconds(1000));
    EXPECT_EQ(delayed[0].context, &videoPage) << "bound to the video page, not to the page model";

    // The page model is destroyed before the queued call runs, so the seek must not depend on
    // anything the model owns.
    page.reset();
    runDelayedCalls();
    EXPECT_EQ(videoPage.calls, (std::vector<Call>{{Call::Open, "v1", 0}, {Call::Seek, {}, 3725}}));
}

TEST_F(EntitySelectionTest, AMentionWithoutAUsablePositionOpensWithoutASeek)
{
    // SQLite reads 1e999 as infinity, since it exceeds the range of a double. The 1e19 below is
    // finite but above the largest signed 64-bit integer, about 9.22e18.
    raw("UPDATE entity_appearances SET timestampSeconds = 1e999 WHERE videoId = 'v1' AND timestampSeconds = 3600");
    raw("UPDATE entity_appearances SET timestampSeconds = -5 WHERE videoId = 'v1' AND timestampSeconds = 3725");
    raw("UPDATE entity_appearances SET timestampSeconds = 1e19 WHERE videoId = 'v2'");
    page->nodeClicked("grace");
    EXPECT_EQ(mentionTexts(0, MentionListModel::TimeTextRole), QStringList({"", "", ""}));
    EXPECT_EQ(mentionTexts(1, MentionListModel::TimeTextRole), QStringList({""}));

    // The loop covers the infinite, the missing and the negative position in turn; the jump after
    // it covers the one that is too large.
    for (int mention = 0; mention < 3; ++mention)
        page->jumpToMoment(0, mention);
    page->jumpToMoment(1, 0);
    // Four jumps made four calls and queued nothing, so no seek was asked for.
    EXPECT_EQ(videoPage.calls.size(), 4u);
    EXPECT_TRUE(delayed.empty());
    page->copyMarkdown();
    // The copy treats the unusable position like a missing one, with two spaces and no time.
    EXPECT_TRUE(copied.front().contains("### Web talk\n-  first mention\n")) << qPrintable(copied.front());

    page->openVideoOfGroup(1);
    EXPECT_EQ(videoPage.calls.back(), (Call{Call::Open, "v2", 0}));
}

TEST_F(EntitySelectionTest, AChipReplacesTheEntityAndAnUnknownIdLeavesThePanel)
{
    page->nodeClicked("grace");
    page->nodeClicked("cobol");
    EXPECT_EQ(selection().name(), "COBOL");
    EXPECT_EQ(connectedIds(), QStringList({"grace"}));

    // Attached after the two valid clicks, so a count above zero could only come from the clicks
    // that must change nothing.
    QSignalSpy changed(&selection(), &EntitySelection::entityChanged);
    page->nodeClicked("no-such-entity");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(selection().name(), "COBOL");
    EXPECT_EQ(selection().timeline()->rowCount(), 1);

    // A failed read of the entities changes nothing either.
    raw("UPDATE entities SET aliases = 'not json' WHERE id = 'ada'");
    // The damaged row is Ada's, not the clicked one. The click reads the entities together, so a
    // single unreadable row keeps the selection as it was.
    page->nodeClicked("grace");
    EXPECT_EQ(selection().name(), "COBOL");
    EXPECT_EQ(changed.count(), 0);

    // COBOL had one card and one neighbour until here; clearing has to empty those lists along
    // with the entity.
    selection().clearSelection();
    EXPECT_FALSE(selection().hasEntity());
    EXPECT_EQ(selection().timeline()->rowCount(), 0);
    EXPECT_EQ(selection().connected()->rowCount(), 0);
}

} // namespace
} // namespace quillora
