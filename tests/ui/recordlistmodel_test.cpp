/*
 * Checks the list model that shows records to QML views: which value each field's role returns,
 * and which row ranges are announced when records are removed. The removal test runs as one
 * sequence on a single model, so each step starts from the rows the previous one left.
 */
#include "store/livesession.h"
#include "store/transcriptsegment.h"
#include "ui/recordlistmodel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

QVariant role(const QAbstractListModel &model, int row, const QByteArray &name)
{
    // Views address fields by name but data() takes a number, so the name is looked up backwards
    // in roleNames(), with -1 for a name that is not there.
    return model.data(model.index(row), model.roleNames().key(name, -1));
}

TEST(RecordListModel, EachFieldIsARoleInTheFormAViewReads)
{
    RecordListModel<LiveSession> model;
    LiveSession session;
    session.id = QStringLiteral("S1");
    session.state = LiveSessionState::Ended;
    session.alertKeywords = {QStringLiteral("vote"), QStringLiteral("budget")};
    model.append(session);

    // An enum is its stored word, a list a list, an absent optional null.
    EXPECT_EQ(role(model, 0, "id"), QVariant(QStringLiteral("S1")));
    EXPECT_EQ(role(model, 0, "state"), QVariant(QStringLiteral("ended")));
    EXPECT_EQ(role(model, 0, "alertKeywords").toList(),
              (QVariantList{QStringLiteral("vote"), QStringLiteral("budget")}));
    EXPECT_TRUE(role(model, 0, "endedAt").isNull());
    EXPECT_TRUE(role(model, 0, "coverageId").isNull());
}

TEST(RecordListModel, RowsLeaveFromTheFrontOrByATestAndViewsSeeWhichOnes)
{
    RecordListModel<TranscriptSegment> model;
    for (const char *id : {"a", "b", "c", "d", "e"})
        model.append(TranscriptSegment{QString::fromLatin1(id), {}, 0, 0, {}, 0});
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    const auto ids = [&] {
        QStringList out;
        for (const TranscriptSegment &segment : model.records())
            out << segment.id;
        return out;
    };

    model.removeFirst(2);
    ASSERT_EQ(removed.size(), 1);
    // The signal's first argument is the parent index; mid(1) drops it and leaves the first and
    // last row removed.
    EXPECT_EQ(removed.takeFirst().mid(1), (QVariantList{0, 1}));
    EXPECT_EQ(ids(), (QStringList{"c", "d", "e"}));

    // From c, d, e this drops e at row 2 and then c at row 0, with a signal for each. Going from
    // the back keeps the numbers of the rows still to be tested valid.
    model.removeIf([](const TranscriptSegment &segment) { return segment.id != "d"; });
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed.takeFirst().mid(1), (QVariantList{2, 2}));
    EXPECT_EQ(removed.takeFirst().mid(1), (QVariantList{0, 0}));
    EXPECT_EQ(ids(), (QStringList{"d"}));

    // Asking for five with one row left removes just that row; the second call finds the model
    // empty.
    model.removeFirst(5);
    model.removeFirst(1);
    EXPECT_EQ(removed.size(), 1) << "nothing left to remove sends no signal";
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
} // namespace quillora
