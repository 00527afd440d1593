/*
 * Checks a list model that presents a manager's subjects as rows, with each fact about a subject
 * read through its own role. The tests change the manager and then read the rows back through the
 * fixture's helpers, without turning an event loop in between, so the model has to be up to date
 * when the setter returns. In its plain mode a disabled subject keeps its row and only loses a
 * flag; in enabled-only mode the rows are just the enabled set.
 */
#include "capture/subjectlistmodel.h"
#include "capture/subjectmanager.h"
#include "support/temphome.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

class SubjectListModelTest : public test::TempHomeTest {
protected:
    QStringList names() const
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            list.append(model.index(row).data(SubjectListModel::NameRole).toString());
        return list;
    }
    QStringList flagged(int role) const
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row).data(role).toBool())
                list.append(model.index(row).data(SubjectListModel::NameRole).toString());
        }
        return list;
    }

    // The order of these members matters: the model is given the manager's address and the tester
    // the model's, so the manager must be built first and destroyed last.
    SubjectManager manager{std::make_unique<QSettings>()};
    SubjectListModel model{&manager};
    // Fails the test on any inconsistent row signal.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

TEST_F(SubjectListModelTest, ListsAllEightWithTheirNamesAndIcons)
{
    EXPECT_EQ(names(), (QStringList{u"Math"_s, u"Chemistry"_s, u"Physics"_s, u"Economics"_s, u"Statistics"_s,
                                    u"Code"_s, u"Music"_s, u"Linguistics"_s}));
    const QModelIndex code = model.index(5);
    EXPECT_EQ(code.data(SubjectListModel::SubjectRole).value<Subject>(), Subject::programming);
    EXPECT_EQ(code.data(SubjectListModel::IconRole), u"chevron.left.forwardslash.chevron.right"_s);
    EXPECT_EQ(flagged(SubjectListModel::IsPrimaryRole), QStringList{u"Math"_s});
    const QHash<int, QByteArray> roles = model.roleNames();
    for (const char *name : {"subject", "name", "icon", "isEnabled", "isPrimary"})
        EXPECT_TRUE(roles.values().contains(name)) << name;
}

TEST_F(SubjectListModelTest, EnabledSubjectsAreListedInDeclarationOrderWhateverOrderTheyCameIn)
{
    model.setEnabledOnly(true);
    // From the empty set, the loop below inserts at changing places: linguistics comes alone,
    // chemistry goes before it, music between the two and math to the front.
    manager.setEnabledSubjects(SubjectSet());
    EXPECT_EQ(model.rowCount(), 0);
    for (Subject subject : {Subject::linguistics, Subject::chemistry, Subject::music, Subject::math})
        manager.setSubjectEnabled(subject, true);
    EXPECT_EQ(names(), (QStringList{u"Math"_s, u"Chemistry"_s, u"Music"_s, u"Linguistics"_s}));
    manager.setEnabledSubjects(SubjectSet{Subject::physics, Subject::linguistics});
    EXPECT_EQ(names(), (QStringList{u"Physics"_s, u"Linguistics"_s}));
}

TEST_F(SubjectListModelTest, RowsFollowTheManagerAtOnce)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    manager.setSubjectEnabled(Subject::physics, false);
    EXPECT_EQ(model.rowCount(), 8);
    EXPECT_FALSE(model.index(2).data(SubjectListModel::IsEnabledRole).toBool());
    EXPECT_EQ(flagged(SubjectListModel::IsEnabledRole).size(), 7);

    manager.setActiveSubject(Subject::music);
    EXPECT_EQ(flagged(SubjectListModel::IsPrimaryRole), QStringList{u"Music"_s});
    // Two signals in all: one for switching physics off and one for the move from Math to Music,
    // although that move changes the flag of two rows.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(2).value<QList<int>>(), QList<int>{SubjectListModel::IsPrimaryRole});

    model.setEnabledOnly(true);
    EXPECT_FALSE(names().contains(u"Physics"_s));
    // Music is still the primary subject here, yet its row goes: the filter looks at the enabled
    // set alone.
    manager.setSubjectEnabled(Subject::music, false);
    EXPECT_EQ(names(), (QStringList{u"Math"_s, u"Chemistry"_s, u"Economics"_s, u"Statistics"_s, u"Code"_s,
                                    u"Linguistics"_s}));
}

} // namespace
} // namespace quillora
