/*
 * Tests the choice of an entity to merge another one into, from the filter up to the sheet model
 * that shows it. The filter works on lists passed to it and splits the matches by type. The model
 * needs its calls in order: setSource() names the entity, loadEntities() reads the others from the
 * database, and setQuery() filters what was read. Choosing a row only records a pending target and
 * fills the confirmation question.
 */
#include "graphpagefixture.h"
#include "graphpages/entitymergefilter.h"
#include "graphpages/entitymergesheetmodel.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

Entity entity(const QString &id, const QString &name, const QString &type, const QStringList &aliases = {})
{
    return Entity{id, name, type, aliases, std::nullopt, std::nullopt, 100};
}

// Reduces entities to their ids in the given order, so that one list comparison checks both
// membership and order.
QStringList idsOf(const std::vector<Entity> &entities)
{
    QStringList ids;
    for (const Entity &e : entities)
        ids << e.id;
    return ids;
}

TEST(EntityMergeFilter, KeepsMatchesInStoreOrderSplitByExactType)
{
    // The source has the same name and type as twin, so only the id can tell them apart: src drops
    // out of each result while twin stays.
    const Entity source = entity("src", "Grace Hopper", "person");
    // In the store's canonical-name order: upper case before lower case.
    const std::vector<Entity> all{
        entity("cobol", "COBOL", "tool", {"Common Business Language"}),
        entity("twin", "Grace Hopper", "person"),
        entity("src", "Grace Hopper", "person"),
        entity("cap", "Grace M. Hopper", "Person"),
        entity("navy", "US Navy", "company", {"USN", "Navy", "United States Navy", "Hopper's employer"}),
        entity("ada", "ada lovelace", "person", {"Countess of Lovelace"}),
    };
    struct Case {
        const char *name;
        QString query;
        QStringList sameType;
        QStringList otherTypes;
    };
    // Types are compared with their case, the query without it. For "GRACE" that puts twin under
    // the same type, but cap, whose type is "Person", under the others. Trimming removes tabs and
    // spaces but not line breaks, so "hopper\n" keeps its last character and matches nothing.
    const Case cases[] = {
        {"an empty query keeps all but the source", "", {"twin", "ada"}, {"cobol", "cap", "navy"}},
        {"spaces only count as empty", "   ", {"twin", "ada"}, {"cobol", "cap", "navy"}},
        {"tabs and other spaces around a name are trimmed", "\t hopper\u00a0\u2003", {"twin"}, {"cap", "navy"}},
        {"letter case never matters", "GRACE", {"twin"}, {"cap"}},
        {"an alias beyond the first three still matches", "employer", {}, {"navy"}},
        {"an upper-case query finds a lower-case name", "LOVELACE", {"ada"}, {}},
        {"a line break is part of the query", "hopper\n", {}, {}},
        {"no match leaves both sections empty", "zzz", {}, {}},
        {"the source is never listed, even by its own name", "Grace Hopper", {"twin"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EntityMergeFilter lists = EntityMergeFilter::apply(source, all, c.query);
        EXPECT_EQ(idsOf(lists.sameType), c.sameType);
        EXPECT_EQ(idsOf(lists.otherTypes), c.otherTypes);
        // The two sections together have to account for the whole filtered list, so no match gets
        // lost between them.
        EXPECT_EQ(lists.filtered.size(), lists.sameType.size() + lists.otherTypes.size());
    }
    // Non-ASCII letters of the entity lower-case too.
    EXPECT_EQ(idsOf(EntityMergeFilter::apply(source, {entity("u", "ÜBER", "tool")}, "über").otherTypes),
              QStringList{"u"});
}

class EntityMergeSheetModelTest : public test::GraphPageTest {};

TEST_F(EntityMergeSheetModelTest, ShowsTheSourceInItsTextsAndListsTheOthersOnceRead)
{
    const Entity source = addEntity("src", "Grace \"Amazing\" Hopper", "person");
    addEntity("twin", "Grace Hopper", "person", {"G. Hopper", "Admiral", "Amazing Grace", "Grandma COBOL", "GMH"});
    addEntity("cap", "Grace M. Hopper", "Person");
    EntityMergeSheetModel sheet(*db);
    sheet.setSource(source);

    // Quotes inside the name are inserted as they stand, so they nest unescaped within the quotes
    // of the title.
    EXPECT_EQ(sheet.title(), QStringLiteral("Merge \"Grace \"Amazing\" Hopper\" into\u2026"));
    EXPECT_EQ(sheet.explanation(),
              QStringLiteral("All appearances of \"Grace \"Amazing\" Hopper\" (and its aliases) will move to the entity "
                             "you pick. \"Grace \"Amazing\" Hopper\" will be added as an alias on the target. This "
                             "can't be undone \u2014 but you can re-merge later if needed."));
    EXPECT_EQ(sheet.sameTypeHeader(), "Same type (person)");
    EXPECT_EQ(sheet.sameTypeRows().rowCount(), 0) << "nothing is read before the sheet opens";

    sheet.loadEntities();
    const auto &same = sheet.sameTypeRows();
    // Only twin shares the exact type "person"; cap has "Person" and goes to the other section.
    ASSERT_EQ(same.rowCount(), 1);
    EXPECT_EQ(same.data(same.index(0), MergeCandidateListModel::AliasesTextRole).toString(),
              "aka G. Hopper, Admiral, Amazing Grace");
    EXPECT_EQ(same.data(same.index(0), MergeCandidateListModel::EntityIdRole).toString(), "twin");
    const auto &others = sheet.otherTypeRows();
    ASSERT_EQ(others.rowCount(), 1);
    EXPECT_EQ(others.data(others.index(0), MergeCandidateListModel::TypeRole).toString(), "Person");
    // Without aliases the text is empty, with no "aka" left standing alone.
    EXPECT_EQ(others.data(others.index(0), MergeCandidateListModel::AliasesTextRole).toString(), "");

    // Later rows are not read again: the query filters what was read.
    addEntity("late", "Grace Late", "person");
    // "Grace Late" has the source's type and would match this query, so its absence shows that
    // setQuery() did not go back to the database.
    sheet.setQuery(" grace ");
    EXPECT_EQ(idsOf(sheet.sameTypeRows().entities()), QStringList{"twin"});
}

TEST_F(EntityMergeSheetModelTest, AFailedReadListsNothingAndSaysWhy)
{
    const Entity source = addEntity("src", "Grace Hopper", "person");
    addEntity("twin", "Grace Hopper", "person");
    // The aliases are stored as JSON text, so this value makes the read of the entities fail.
    raw("UPDATE entities SET aliases = 'not json' WHERE id = 'twin'");
    EntityMergeSheetModel sheet(*db);
    sheet.setSource(source);
    sheet.loadEntities();
    // One unreadable row leaves both sections empty; the model does not list the entities that
    // could still be read.
    EXPECT_EQ(sheet.sameTypeRows().rowCount(), 0);
    EXPECT_EQ(sheet.otherTypeRows().rowCount(), 0);
    // Only the start of the message is compared, which leaves the wording of the reason open.
    EXPECT_TRUE(sheet.emptyText().startsWith("The entities could not be read: ")) << sheet.emptyText().toStdString();
}

TEST_F(EntityMergeSheetModelTest, OnlySectionsWithRowsHaveAHeaderAndAnEmptyListSaysWhy)
{
    const Entity source = addEntity("src", "Grace Hopper", "person");
    EntityMergeSheetModel sheet(*db);
    sheet.setSource(source);
    sheet.loadEntities();
    EXPECT_FALSE(sheet.hasSameType());
    EXPECT_FALSE(sheet.hasOtherTypes());
    // This message means that nothing was there to choose from. A query that filters out all
    // entities gets a different one, tested below.
    EXPECT_EQ(sheet.emptyText(), "There is no other entity to merge into.");

    addEntity("twin", "Grace Hopper", "person");
    addEntity("cobol", "COBOL", "tool");
    // The two entities were added after the first read, so it takes another loadEntities() call to
    // bring them in.
    sheet.loadEntities();
    struct Case {
        const char *query;
        bool sameType;
        bool otherTypes;
        QString emptyText;
    };
    // The message for a failed search quotes the trimmed query, so the tab and spaces around zzz
    // do not appear in it. As long as one section has rows, the text stays empty.
    const Case cases[] = {
        {"", true, true, ""},
        {"grace", true, false, ""},
        {"cob", false, true, ""},
        {" \tzzz ", false, false, "No entity matches \"zzz\"."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        sheet.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(sheet.hasSameType(), c.sameType);
        EXPECT_EQ(sheet.hasOtherTypes(), c.otherTypes);
        EXPECT_EQ(sheet.emptyText(), c.emptyText);
    }
}

TEST_F(EntityMergeSheetModelTest, AChosenRowWaitsForItsConfirmation)
{
    const Entity source = addEntity("src", "Grace \"Amazing\" Hopper", "person");
    addEntity("cobol", "COBOL", "tool");
    EntityMergeSheetModel sheet(*db);
    sheet.setSource(source);
    sheet.loadEntities();
    // There is no question to ask until a target is pending.
    EXPECT_EQ(sheet.confirmationQuestion(), "");

    sheet.choose("cobol");
    EXPECT_EQ(sheet.pendingTargetId(), "cobol");
    EXPECT_EQ(sheet.confirmationQuestion(), QStringLiteral("Merge \"Grace \"Amazing\" Hopper\" into \"COBOL\"?"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM entities"), 2) << "choosing merges nothing";

    // Cancelling has to clear the pending id and the question together, or the sheet would go on
    // asking about a withdrawn choice.
    sheet.cancelChoice();
    EXPECT_EQ(sheet.pendingTargetId(), "");
    EXPECT_EQ(sheet.confirmationQuestion(), "");
}

} // namespace
} // namespace quillora
