/*
 * Drives the coverage history model over stored records and checks both what it shows and what is
 * left in the tables and folders. Most tests store their records first, because the model reads
 * the list and selects the newest coverage when it is built; rows added later show after
 * loadDetail. Deleting takes two calls, requestDelete and then confirmDelete or cancelDelete, and
 * acts on the selected coverage. Generating and exporting are coroutines, so server replies and
 * dialog answers are set before the call and the results are checked once the task has finished.
 */
#include "live/coveragehistorymodel.h"
#include "export/exportmanager.h"

#include "live/coveragebriefpanel.h"
#include "live/coveragebriefservice.h"
#include "coveragehistoryfixture.h"
#include "support/readonlyfile.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "ai/awaittask.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::BriefProviders;

// US English with a narrow no-break space before "PM".
QString pm(const QString &text) { return QString(text).replace(QStringLiteral(" PM"), QStringLiteral("\u202fPM")); }

using CoverageHistoryModelTest = test::CoverageHistoryTest;

// An empty list must leave the selection empty too, and the text takes the place of the detail.
TEST_F(CoverageHistoryModelTest, WithoutCoveragesNothingIsSelectedAndThePlaceholderShows)
{
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();

    EXPECT_EQ(model->coveragesModel()->rowCount(), 0);
    EXPECT_EQ(model->selection(), QString());
    EXPECT_FALSE(model->showsDetail());
    EXPECT_EQ(model->placeholderText(), QStringLiteral("Select a coverage to view its contents"));
}

TEST_F(CoverageHistoryModelTest, TheNewestCoverageIsSelectedWithItsDetail)
{
    // The coverages are stored in the order oldest, newest, middle, with starts at T0, T0 + 20 and
    // T0 + 10, so a list in insertion order would fail the check below.
    addCoverage(QStringLiteral("Oldest"), T0, T0 + 60, T0);
    const CoverageSession newest = givenRecordedCoverage(QStringLiteral("Newest"), T0 + 20);
    addCoverage(QStringLiteral("Middle"), T0 + 10, T0 + 70, T0 + 10);

    const std::unique_ptr<CoverageHistoryModel> model = makeModel();

    QStringList names;
    for (int row = 0; row < model->coveragesModel()->rowCount(); ++row)
        names << model->coveragesModel()->index(row).data(CoverageListModel::NameRole).toString();
    EXPECT_EQ(names, (QStringList{"Newest", "Middle", "Oldest"}));
    EXPECT_EQ(model->selection(), newest.id);
    EXPECT_TRUE(model->showsDetail());
    EXPECT_EQ(model->title(), QStringLiteral("Newest"));
    EXPECT_EQ(model->streamCount(), 1);
    EXPECT_EQ(model->quoteCount(), 1);
    EXPECT_EQ(model->streamsHeading(), QStringLiteral("Streams (1)"));
    EXPECT_EQ(model->quotesHeading(), QStringLiteral("Quotes (1)"));

    // A chosen coverage stays chosen when the list is read again.
    const QString middle = model->coverages()[1].id;
    model->setSelection(middle);
    model->loadCoverages();
    EXPECT_EQ(model->selection(), middle);
    // The middle coverage has no stream, so a count of 0 shows that the detail followed the
    // selection; the newest one's detail would still give 1.
    EXPECT_EQ(model->streamCount(), 0);
}

TEST_F(CoverageHistoryModelTest, RunningAndEndedCoveragesReadTheirStateAndRange)
{
    struct Case {
        const char *name;
        std::optional<std::int64_t> endedAt;
        bool running;
        QString status;
        QString range;
    };
    // T0 is 7:00 PM in New York, so an end 3600 seconds later reads 8:00 PM, while a missing end
    // reads as ongoing.
    const Case cases[] = {
        {"running", std::nullopt, true, QStringLiteral("Active"), pm(QStringLiteral("Jan 5, 2025, 7:00 PM \u2192 ongoing"))},
        {"ended", T0 + 3600, false, QStringLiteral("Ended"),
         pm(QStringLiteral("Jan 5, 2025, 7:00 PM \u2192 Jan 5, 2025, 8:00 PM"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The database lasts through the whole loop, so the previous case's coverage has to go for
        // row 0 to be the one added here.
        raw("DELETE FROM coverage_sessions");
        addCoverage(QStringLiteral("Night"), T0, c.endedAt);

        const std::unique_ptr<CoverageHistoryModel> model = makeModel();

        const QModelIndex row = model->coveragesModel()->index(0);
        EXPECT_EQ(row.data(CoverageListModel::RunningRole).toBool(), c.running);
        // The list row has the short date form, while the detail's range below spells out the
        // month and the full year.
        EXPECT_EQ(row.data(CoverageListModel::StartedTextRole).toString(), pm(QStringLiteral("1/5/25, 7:00 PM")));
        EXPECT_EQ(model->isRunning(), c.running);
        EXPECT_EQ(model->statusText(), c.status);
        EXPECT_EQ(model->dateRangeText(), c.range);
    }
}

TEST_F(CoverageHistoryModelTest, BriefsOfferOpeningTheNewestAndRegenerating)
{
    const CoverageSession coverage = addCoverage(QStringLiteral("Night"));
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();
    EXPECT_FALSE(model->canOpenBrief());
    EXPECT_EQ(model->briefButtonTitle(), QStringLiteral("Generate Brief"));

    // The two briefs differ in creation time, T0 + 10 and T0 + 20. openBrief takes no id, so the
    // model itself has to pick the later one.
    addBrief(coverage, QStringLiteral("# Older"), T0 + 10);
    const CoverageBrief newest = addBrief(coverage, QStringLiteral("# Newest"), T0 + 20);
    // The briefs were written straight to the database after the model was built, so it has to
    // read the detail again before the button and count can change.
    model->loadDetail(coverage.id);

    EXPECT_TRUE(model->canOpenBrief());
    EXPECT_EQ(model->briefButtonTitle(), QStringLiteral("Regenerate Brief"));
    EXPECT_EQ(model->briefCount(), 2);
    model->openBrief();
    ASSERT_TRUE(model->briefPanel());
    EXPECT_EQ(model->briefPanel()->brief().id, newest.id);
    EXPECT_EQ(model->briefPanel()->coverageName(), QStringLiteral("Night"));
    model->closeBrief();
    EXPECT_FALSE(model->briefPanel());
}

TEST_F(CoverageHistoryModelTest, AtMostEightQuotesAreListedAndTheRestCounted)
{
    struct Case {
        int quotes;
        QString more;
    };
    // Eight is the edge: exactly eight quotes leave nothing to count, and eleven leave 11 - 8 = 3
    // for the extra line.
    const Case cases[] = {{8, QString()}, {11, QStringLiteral("+ 3 more in the exported bundle")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quotes);
        // The first case's coverage stays in the store, so each case gets its own name and start,
        // and is selected by id below.
        const CoverageSession coverage = addCoverage(QStringLiteral("Night %1").arg(c.quotes), T0 + c.quotes);
        const LiveSession session = addSession(coverage, QStringLiteral("Feed"), T0);
        for (int i = 0; i < c.quotes; ++i)
            addQuote(session, QStringLiteral("quote %1").arg(i), T0 + i);

        const std::unique_ptr<CoverageHistoryModel> model = makeModel();
        model->setSelection(coverage.id);

        EXPECT_EQ(model->quotesHeading(), QStringLiteral("Quotes (%1)").arg(c.quotes));
        // This has to stop the test on a wrong size, because front() and back() on an empty list
        // would be undefined.
        ASSERT_EQ(model->shownQuotes().size(), 8u);
        // The quotes are created one second apart and the earliest are shown, so with eleven of
        // them it is quotes 8, 9 and 10 that are left to the count.
        EXPECT_EQ(model->shownQuotes().front().text, QStringLiteral("quote 0"));
        EXPECT_EQ(model->shownQuotes().back().text, QStringLiteral("quote 7"));
        EXPECT_EQ(model->moreQuotesText(), c.more);
    }
}

TEST_F(CoverageHistoryModelTest, SectionsShowOnlyWhatTheCoverageHasAndCapturesAreOnlyCounted)
{
    // Both coverages start at T0 and differ only in creation time, T0 against T0 + 1. The checks
    // select each by id, so they don't depend on which is listed first.
    const CoverageSession empty = addCoverage(QStringLiteral("Empty"), T0, std::nullopt, T0);
    const CoverageSession captured = addCoverage(QStringLiteral("Captured"), T0, std::nullopt, T0 + 1);
    const LiveSession session = addSession(captured, QStringLiteral("Feed"), T0);
    // Only rows are stored, and no image exists at these paths, so the count of 2 must come from
    // the database and not from the folder.
    addCapture(session, capturesFolder + QStringLiteral("/A.png"), 1);
    addCapture(session, capturesFolder + QStringLiteral("/B.png"), 2);
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();

    model->setSelection(empty.id);
    EXPECT_EQ(model->streamsHeading(), QString());
    EXPECT_EQ(model->quotesHeading(), QString());

    model->setSelection(captured.id);
    EXPECT_EQ(model->streamsHeading(), QStringLiteral("Streams (1)"));
    EXPECT_EQ(model->quotesHeading(), QString());
    EXPECT_EQ(model->captureCount(), 2);
}

TEST_F(CoverageHistoryModelTest, AGeneratedBriefOpensTheSheetAndCountsAmongTheBriefs)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Tonight", 200));
    const CoverageSession coverage = givenRecordedCoverage(QStringLiteral("Night"));
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();
    ASSERT_EQ(model->briefCount(), 0);
    // The "Generating" title lasts only while the task runs and is gone when awaitTask returns, so
    // the titles are collected at each change signal.
    QStringList buttonTitles;
    QObject::connect(model.get(), &CoverageHistoryModel::briefButtonChanged, model.get(),
                     [&] { buttonTitles << model->briefButtonTitle(); });

    test::awaitTask(model->generateBriefForShown());

    // The panel opens without a call to openBrief, and the count goes from 0 to 1 without the test
    // loading the detail again.
    ASSERT_TRUE(model->briefPanel());
    EXPECT_EQ(model->briefPanel()->bodyMarkdown(), QStringLiteral("# Tonight"));
    EXPECT_EQ(model->briefPanel()->coverageName(), QStringLiteral("Night"));
    EXPECT_EQ(model->briefCount(), 1);
    EXPECT_EQ(model->briefButtonTitle(), QStringLiteral("Regenerate Brief"));
    EXPECT_TRUE(buttonTitles.contains(QStringLiteral("Generating\u2026"))) << qPrintable(buttonTitles.join(u'|'));
    EXPECT_FALSE(model->hasExportError());
}

TEST_F(CoverageHistoryModelTest, ABriefThatCannotBeMadeShowsTheServicesSentenceInTheAlert)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::rateLimited());
    // Both providers are set to fail in both cases. With something recorded, the alert joins their
    // reasons with a semicolon; with nothing recorded, it names no provider at all.
    providers.local->failAnswersWith = "The local model is not downloaded";
    struct Case {
        const char *name;
        bool recorded;
        QString alert;
    };
    const Case cases[] = {
        {"nothing recorded", false,
         QStringLiteral("No activity found for this coverage yet \u2014 let streams run longer and retry.")},
        {"every provider fails", true,
         QStringLiteral("Brief generation failed: Anthropic: Too many requests (rate_limit_error); Local AI: The local model is not downloaded")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use a coverage that starts at T0, so a leftover from the first would tie with
        // the second for newest.
        raw("DELETE FROM coverage_sessions");
        if (c.recorded)
            givenRecordedCoverage(QStringLiteral("Night"));
        else
            addCoverage(QStringLiteral("Night"));
        const std::unique_ptr<CoverageHistoryModel> model = makeModel();

        test::awaitTask(model->generateBriefForShown());

        // A failed brief is reported through the same error as a failed export, so one alert and
        // one clearExportError call serve both.
        EXPECT_TRUE(model->hasExportError());
        EXPECT_EQ(model->exportErrorText(), c.alert);
        EXPECT_FALSE(model->briefPanel());
        model->clearExportError();
        EXPECT_FALSE(model->hasExportError());
    }
}

TEST_F(CoverageHistoryModelTest, ABriefWhoseCoverageIsNoLongerListedIsTitledCoverage)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Late", 300));
    givenRecordedCoverage(QStringLiteral("Night"));
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();

    std::optional<bool> done;
    // The model is passed as a parameter, not captured: a coroutine's parameters live in its
    // frame, while captures belong to the lambda object, which is a temporary here and is gone
    // before the task resumes. The value true only marks in done that generation has finished.
    test::collectInto([](CoverageHistoryModel &m) -> QCoro::Task<bool> {
        QCoro::Task<> generating = m.generateBriefForShown();
        co_await std::move(generating);
        co_return true;
    }(*model), done);
    // The request must have reached the server before the delete, so that the coverage goes while
    // its brief is being made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return providers.server.requestCount() == 1; }, test::waitCeiling()));
    model->requestDelete();
    model->confirmDelete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, test::waitCeiling()));

    // The late answer still opens the panel. The title falls back to "Coverage" because the list
    // no longer holds a name for that id.
    ASSERT_TRUE(model->briefPanel());
    EXPECT_EQ(model->briefPanel()->coverageName(), QStringLiteral("Coverage"));
}

TEST_F(CoverageHistoryModelTest, DeletingACoverageTakesEverythingItRecordedAndItsImages)
{
    const CoverageSession kept = givenRecordedCoverage(QStringLiteral("Kept"), T0);
    // Doomed starts ten seconds after Kept, which makes it the newest and so the selected one. The
    // delete acts on the selection, and the assertion before it guards this.
    const CoverageSession doomed = givenRecordedCoverage(QStringLiteral("Doomed"), T0 + 10);
    // givenRecordedCoverage returns only the coverage, so its stream is read back from the store.
    // It is copied here because the fetched result is a temporary that ends with this statement.
    const LiveSession stream = db->fetchCoverageLiveSessions(doomed.id)->front();
    addBrief(doomed, QStringLiteral("# Brief"), T0 + 20);
    const QString image = capturesFolder + QStringLiteral("/DOOMED.png");
    // This capture's row points outside the captures folder. The row has to go with its stream,
    // but the file must stay, since a stored path alone doesn't give the right to delete it.
    const QString outside = home.path() + QStringLiteral("/keep-me.png");
    test::writeFile(image, "png");
    test::writeFile(outside, "png");
    addCapture(stream, image, 3);
    addCapture(stream, outside, 4);
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();
    ASSERT_EQ(model->selection(), doomed.id);

    model->requestDelete();
    EXPECT_TRUE(model->confirmingDelete());
    model->confirmDelete();

    EXPECT_FALSE(model->confirmingDelete());
    EXPECT_EQ(count("SELECT COUNT(*) FROM coverage_sessions WHERE id = ?", {doomed.id}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM coverage_briefs WHERE coverageId = ?", {doomed.id}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE coverageId = ?", {doomed.id}), 0);
    for (const char *table : {"live_quotes", "live_alerts", "live_captures"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + std::string(table) + " WHERE sessionId = ?", {stream.id}), 0);
    }
    // Segments keep the session's id in videoId and not in sessionId, so they can't be checked in
    // the loop above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_transcript_segments WHERE videoId = ?", {stream.id}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE coverageId = ?", {kept.id}), 1);
    EXPECT_FALSE(QFileInfo::exists(image));
    EXPECT_TRUE(QFileInfo::exists(outside)) << "a row may not remove a file outside live-captures";

    ASSERT_EQ(model->coverages().size(), 1u);
    EXPECT_EQ(model->coverages()[0].id, kept.id);
    // The selection keeps the deleted id and doesn't move on to Kept, so no detail is shown until
    // another coverage is chosen.
    EXPECT_EQ(model->selection(), doomed.id);
    EXPECT_FALSE(model->showsDetail());
}

TEST_F(CoverageHistoryModelTest, ADeleteTheStoreRefusesKeepsTheCoverageListed)
{
    const CoverageSession coverage = givenRecordedCoverage(QStringLiteral("Night"));
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open. Stream rows removed by an earlier statement come back only if the whole transaction is
    // rolled back, which the count at the end checks.
    raw("CREATE TRIGGER refuse_deletes BEFORE DELETE ON coverage_sessions BEGIN SELECT RAISE(ABORT, 'locked'); END");
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();

    model->requestDelete();
    model->confirmDelete();

    EXPECT_FALSE(model->confirmingDelete());
    // The refused coverage must stay in the model's list as well as in the table, with its detail
    // still on the page.
    ASSERT_EQ(model->coverages().size(), 1u);
    EXPECT_TRUE(model->showsDetail());
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions WHERE coverageId = ?", {coverage.id}), 1)
        << "the streams' delete went back with the coverage's";
}

TEST_F(CoverageHistoryModelTest, CancellingTheDeleteKeepsEverything)
{
    givenRecordedCoverage(QStringLiteral("Night"));
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();

    model->requestDelete();
    // Cancelling drops the pending confirmation and touches neither the list nor the rows.
    model->cancelDelete();

    EXPECT_FALSE(model->confirmingDelete());
    EXPECT_EQ(model->coverages().size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM live_sessions"), 1);
}

TEST_F(CoverageHistoryModelTest, AnExportAsksForAFolderAndRevealsTheBundle)
{
    const CoverageSession coverage = givenRecordedCoverage(QStringLiteral("Night"));
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();

    // Cancelled: nothing is written and nothing is said.
    test::awaitTask(model->exportShown());
    ASSERT_EQ(folderDialog.setups.size(), 1u);
    // This reference holds only until the next export, which records another setup and may move
    // the elements, so it is checked in full before then.
    const FileDialogSetup &asked = folderDialog.setups[0];
    EXPECT_EQ(asked.fileMode, QFileDialog::Directory);
    EXPECT_EQ(asked.acceptLabel, QStringLiteral("Export Here"));
    EXPECT_EQ(asked.message, QStringLiteral("Choose a folder to save the coverage bundle."));
    EXPECT_TRUE(QDir(destination).isEmpty());
    EXPECT_FALSE(model->hasExportError());
    EXPECT_TRUE(feedback->revealed.empty());

    folderDialog.answer = destination;
    // The spy starts after the cancelled export, so its two signals belong to this export alone:
    // one as it begins and one as it ends.
    QSignalSpy exporting(model.get(), &CoverageHistoryModel::isExportingChanged);
    test::awaitTask(model->exportShown());

    EXPECT_EQ(exporting.size(), 2) << "the page is held while the bundle is written";
    EXPECT_FALSE(model->isExporting());
    // The bundle gets its own folder named after the coverage, and that folder is revealed, not
    // the chosen one above it.
    EXPECT_EQ(feedback->revealed, std::vector<QString>{destination + QStringLiteral("/Night")});
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/Night/metadata.json")));
    EXPECT_FALSE(model->hasExportError());
    EXPECT_EQ(model->selection(), coverage.id);
}

// Never the folder the application was started in, which could be anywhere.
TEST_F(CoverageHistoryModelTest, TheFolderDialogStartsInTheExportFolderElseTheHome)
{
    givenRecordedCoverage(QStringLiteral("Night"));
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();
    const QString exports = home.path() + QStringLiteral("/Documents/Quillora");
    // The export manager is shared by the whole process, so its folder is remembered here and put
    // back after the loop; later tests would otherwise see this one's.
    const QString before = ExportManager::shared().exportFolderPath();
    const struct {
        const char *what;
        bool exists;
        QString start;
    } cases[] = {
        {"the export folder is there", true, exports},
        {"the export folder is gone", false, QDir::homePath()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases start with the folder removed and only the first makes it again. The same
        // path is then set in each, so the folder's existence is the only difference.
        QDir(exports).removeRecursively();
        if (c.exists) {
            ASSERT_TRUE(QDir().mkpath(exports));
        }
        ExportManager::shared().setExportFolderPath(exports);
        // The fake dialog keeps the setups of earlier exports, so without this the second case
        // would find two.
        folderDialog.setups.clear();

        test::awaitTask(model->exportShown());

        ASSERT_EQ(folderDialog.setups.size(), 1u);
        EXPECT_EQ(folderDialog.setups[0].startFolder, c.start);
    }
    ExportManager::shared().setExportFolderPath(before);
    // The second case compares with QDir::homePath(), which proves little unless that is the
    // test's temporary home.
    EXPECT_EQ(QDir::homePath(), home.path()) << "the test's own home";
}

TEST_F(CoverageHistoryModelTest, AFailedExportSaysWhy)
{
    givenRecordedCoverage(QStringLiteral("Night"));
    const std::unique_ptr<CoverageHistoryModel> model = makeModel();
    folderDialog.answer = destination;
    test::ReadOnlyFile locked(destination);
    // A read-only folder doesn't stop every user; root can usually write anyway. If this probe
    // file opens, the export wouldn't fail either, so the test is skipped.
    QFile probe(destination + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "the folder cannot be made read-only here";

    test::awaitTask(model->exportShown());

    ASSERT_TRUE(model->hasExportError());
    // Only the start of the message is compared, so the text after "saved in" is free to vary.
    EXPECT_TRUE(model->exportErrorText().startsWith(QStringLiteral("Could not export: \u201cNight\u201d couldn\u2019t be saved in")))
        << qPrintable(model->exportErrorText());
    EXPECT_TRUE(feedback->revealed.empty());
}

} // namespace
} // namespace quillora
