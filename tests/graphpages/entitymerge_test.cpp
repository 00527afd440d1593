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

QStringList idsOf(const std::vector<Entity> &entities)
{
    QStringList ids;
    for (const Entity &e : entities)
        ids << e.id;
    return ids;
}

TEST(EntityMergeFilter, KeepsMatchesInStoreOrderSplitByExactType)
{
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

    EXPECT_EQ(sheet.title(), QStringLiteral("Merge \"Grace \"Amazing\" Hopper\" into\u2026"));
    EXPECT_EQ(sheet.explanation(),
              QStringLiteral("All appearances of \"Grace \"Amazing\" Hopper\" (and its aliases) will move to the entity "
                             "you pick. \"Grace \"Amazing\" Hopper\" will be added as an alias on the target. This "
                             "can't be undone \u2014 but you can re-merge later if needed."));
    EXPECT_EQ(sheet.sameTypeHeader(), "Same type (person)");
    EXPECT_EQ(sheet.sameTypeRows().rowCount(), 0) << "nothing is read before the sheet opens";

    sheet.loadEntities();
    const auto &same = sheet.sameTypeRows();
    ASSERT_EQ(same.rowCount(), 1);
    EXPECT_EQ(same.data(same.index(0), MergeCandidateListModel::AliasesTextRole).toString(),
              "aka G. Hopper, Admiral, Amazing Grace");
    EXPECT_EQ(same.data(same.index(0), MergeCandidateListModel::EntityIdRole).toString(), "twin");
    const auto &others = sheet.otherTypeRows();
    ASSERT_EQ(others.rowCount(), 1);
    EXPECT_EQ(others.data(others.index(0), MergeCandidateListModel::TypeRole).toString(), "Person");
    EXPECT_EQ(others.data(others.index(0), MergeCandidateListModel::AliasesTextRole).toString(), "");

    // Later rows are not read again: the query filters what was read.
    addEntity("late", "Grace Late", "person");
    sheet.setQuery(" grace ");
    EXPECT_EQ(idsOf(sheet.sameTypeRows().entities()), QStringList{"twin"});
}

TEST_F(EntityMergeSheetModelTest, AFailedReadListsNothing)
{
    const Entity source = addEntity("src", "Grace Hopper", "person");
    addEntity("twin", "Grace Hopper", "person");
    raw("UPDATE entities SET aliases = 'not json' WHERE id = 'twin'");
    EntityMergeSheetModel sheet(*db);
    sheet.setSource(source);
    sheet.loadEntities();
    EXPECT_EQ(sheet.sameTypeRows().rowCount(), 0);
    EXPECT_EQ(sheet.otherTypeRows().rowCount(), 0);
}

} // namespace
} // namespace quillora
