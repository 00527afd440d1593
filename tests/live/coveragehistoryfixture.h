#pragma once

#include "live/coveragebriefservice.h"
#include "live/coveragehistorymodel.h"
#include "briefproviders.h"
#include "coveragefixture.h"
#include "coveragepagefakes.h"

#include <QDir>

#include <memory>

namespace quillora::test {

// The coverage history over a real database file, real providers sent to a local
// server, a folder dialog and a save dialog answered by the test, and recorded alerts.
class CoverageHistoryTest : public CoverageStoreTest {
protected:
    void SetUp() override
    {
        CoverageStoreTest::SetUp();
        capturesFolder = home.applicationFolder() + QStringLiteral("/live-captures");
        destination = home.path() + QStringLiteral("/Exports");
        ASSERT_TRUE(QDir().mkpath(capturesFolder));
        ASSERT_TRUE(QDir().mkpath(destination));
    }

    std::unique_ptr<CoverageHistoryModel> makeModel()
    {
        return std::make_unique<CoverageHistoryModel>(CoverageHistoryCollaborators{
            db.get(),
            [this] { return new CoverageBriefService(*providers.ai, *db, [this] { return clockSeconds; }); },
            {db.get(), capturesFolder, [this] { return clockSeconds; }},
            [this](const FileDialogSetup &setup) { return folderDialog(setup); },
            feedback,
            saveDialog,
        });
    }

    // A coverage with one stream that recorded a segment, a quote and an alert.
    CoverageSession givenRecordedCoverage(const QString &name, std::int64_t startedAt = T0)
    {
        const CoverageSession coverage = addCoverage(name, startedAt);
        const LiveSession session = addSession(coverage, QStringLiteral("CBS Live"), startedAt);
        addSegment(session, 1, QStringLiteral("Polls close."));
        addQuote(session, QStringLiteral("Polls close."), startedAt + 5);
        addAlert(session, QStringLiteral("polls"), QStringLiteral("Polls close."), 1);
        return coverage;
    }

    BriefProviders providers;
    std::shared_ptr<RecordingFeedback> feedback = std::make_shared<RecordingFeedback>();
    std::shared_ptr<FakeSaveDialog> saveDialog = std::make_shared<FakeSaveDialog>();
    FakeFolderDialog folderDialog;
    QString capturesFolder;
    QString destination;
    std::int64_t clockSeconds = T0 + 7200;
};

} // namespace quillora::test
