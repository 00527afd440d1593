#include "export/recordingcopy.h"
#include "export/recordingsfolder.h"

#include "base/storagefolders.h"
#include "support/temphome.h"

#include "qstringprinter.h"
#include "recordingfeedback.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillora {
namespace {

class RecordingsFolderTest : public test::TempHomeTest {};

TEST_F(RecordingsFolderTest, OnlyPathsThatCleanToAFileInsideCount)
{
    const QString app = applicationSupportDirectory();
    const QString folder = app + QStringLiteral("/recordings");
    QDir().mkpath(folder);
    QDir().mkpath(home.path() + QStringLiteral("/elsewhere"));
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/elsewhere"), folder + QStringLiteral("/link")));
    struct Case {
        const char *name;
        QString path;
        bool inside;
    };
    const Case cases[]{
        {"a file with spaces and dots", folder + QStringLiteral("/Call 2025-01-01 10.00.m4a"), true},
        {"the folder itself", folder, false},
        {"the folder with its slash", folder + u'/', false},
        {"a sibling folder", app + QStringLiteral("/recordings-old/Call.m4a"), false},
        {"dot-dot that stays inside", folder + QStringLiteral("/x/../Call.m4a"), true},
        {"dot-dot that leaves", folder + QStringLiteral("/../Call.m4a"), false},
        {"a relative path", QStringLiteral("recordings/Call.m4a"), false},
        {"a link inside pointing elsewhere", folder + QStringLiteral("/link/Call.m4a"), true},
        {"another case", app + QStringLiteral("/Recordings/Call.m4a"), false},
        {"empty", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isInRecordingsFolder(c.path), c.inside) << c.path.toStdString();
    }
}

// Answers with a fixed path, or cancels, and remembers what it was asked.
class FakeSaveDialog : public SaveDialog {
public:
    std::optional<QString> answer;
    std::vector<SaveDialogRequest> requests;

    std::optional<QString> askForSavePath(const SaveDialogRequest &request) override
    {
        requests.push_back(request);
        return answer;
    }
};

using test::RecordingFeedback;

// A recording in the recordings folder and a destination folder of the user's.
class RecordingCopyTest : public test::TempHomeTest {
protected:
    const QByteArray recording = QByteArray(3 * 1024 * 1024 + 17, 'r');
    QString source;
    QString destinations;
    FakeSaveDialog dialog;
    RecordingFeedback feedback;

    void SetUp() override
    {
        source = applicationSupportDirectory() + QStringLiteral("/recordings/Call.m4a");
        test::writeFile(source, recording);
        destinations = home.path() + QStringLiteral("/Videos/out");
        QDir().mkpath(destinations);
    }

    void copyTo(const QString &destination)
    {
        dialog.answer = destination;
        saveRecordingCopy(source, dialog, feedback);
    }
};

TEST_F(RecordingCopyTest, DialogOffersTheSourcesNameTypeAndTheVideosFolder)
{
    saveRecordingCopy(source, dialog, feedback);
    ASSERT_EQ(dialog.requests.size(), 1u);
    const SaveDialogRequest &request = dialog.requests[0];
    EXPECT_EQ(request.title, QStringLiteral("Save a Copy of the Recording"));
    EXPECT_EQ(request.suggestedName, QStringLiteral("Call.m4a"));
    ASSERT_EQ(request.nameFilters.size(), 1);
    EXPECT_TRUE(request.nameFilters[0].endsWith(QStringLiteral("(*.m4a)"))) << request.nameFilters[0].toStdString();
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("m4a"));
    EXPECT_EQ(request.startFolder, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    EXPECT_TRUE(feedback.alerts.empty() && feedback.revealed.empty()) << "a cancelled dialog does nothing";
    EXPECT_EQ(QDir(destinations).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_F(RecordingCopyTest, SourceWithoutAKnownTypeGetsNoFilter)
{
    source = applicationSupportDirectory() + QStringLiteral("/recordings/Call.qqzz");
    test::writeFile(source, "x");
    saveRecordingCopy(source, dialog, feedback);
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_TRUE(dialog.requests[0].nameFilters.isEmpty());
}

TEST_F(RecordingCopyTest, CopyReplacesAnEarlierFileAndIsRevealed)
{
    const QString destination = destinations + QStringLiteral("/Call.m4a");
    test::writeFile(destination, "an older file");
    copyTo(destination);
    EXPECT_EQ(test::readFile(destination), recording);
    EXPECT_EQ(test::readFile(source), recording);
    EXPECT_EQ(feedback.revealed, std::vector<QString>{destination});
    EXPECT_TRUE(feedback.alerts.empty());
}

TEST_F(RecordingCopyTest, FailedCopyAlertsAndKeepsTheEarlierFile)
{
    const QString destination = destinations + QStringLiteral("/Call.m4a");
    struct Case {
        const char *name;
        std::function<void()> breakIt;
        std::function<void()> mend;
    };
    const auto readOnly = [&] { QFile::setPermissions(destinations, QFileDevice::ReadOwner | QFileDevice::ExeOwner); };
    const auto writable = [&] {
        QFile::setPermissions(destinations, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    std::vector<Case> cases{{"the recording has gone", [&] { QFile::remove(source); }, [&] {
                                 test::writeFile(source, recording);
                             }}};
    // Root writes into read-only folders anyway.
    if (::geteuid() != 0)
        cases.push_back({"a read-only destination folder", readOnly, writable});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.alerts.clear();
        test::writeFile(destination, "an older file");
        c.breakIt();
        copyTo(destination);
        c.mend();
        ASSERT_EQ(feedback.alerts.size(), 1u);
        EXPECT_TRUE(feedback.alerts[0].text.contains(QStringLiteral("“Call.m4a”"))) << feedback.alerts[0].text.toStdString();
        EXPECT_TRUE(feedback.revealed.empty());
        EXPECT_EQ(test::readFile(destination), QByteArray("an older file"));
        EXPECT_EQ(QDir(destinations).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Call.m4a"});
    }
}

TEST_F(RecordingCopyTest, FailedCopyIntoAMissingFolderLeavesNothingBehind)
{
    const QString destination = destinations + QStringLiteral("/gone/Call.m4a");
    copyTo(destination);
    ASSERT_EQ(feedback.alerts.size(), 1u);
    EXPECT_EQ(QDir(destinations).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(test::readFile(source), recording);
}

TEST_F(RecordingCopyTest, DestinationThatIsTheSourceUnderAnotherNameIsLeftAlone)
{
    struct Case {
        const char *name;
        std::function<QString()> make;
    };
    const Case cases[]{
        {"the same path", [&] { return source; }},
        {"a path that differs only textually",
         [&] { return applicationSupportDirectory() + QStringLiteral("/recordings/./../recordings/Call.m4a"); }},
        {"a symbolic link to it",
         [&] {
             const QString link = destinations + QStringLiteral("/symlink.m4a");
             EXPECT_TRUE(QFile::link(source, link));
             return link;
         }},
        {"a hard link of it",
         [&] {
             const QString link = destinations + QStringLiteral("/hardlink.m4a");
             EXPECT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(link).constData()), 0);
             return link;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.revealed.clear();
        const QString destination = c.make();
        copyTo(destination);
        EXPECT_TRUE(feedback.alerts.empty());
        EXPECT_EQ(feedback.revealed, std::vector<QString>{destination});
        EXPECT_EQ(test::readFile(source), recording);
    }
}

TEST(RecordingCopyFilesTest, MissingSourceIsAnOpenError)
{
    QTemporaryDir dir;
    const auto copied = copyFileSafely(dir.path() + QStringLiteral("/none.m4a"), dir.path() + QStringLiteral("/b.m4a"));
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().kind, ExportError::Kind::CouldNotOpen);
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/b.m4a")));
}

} // namespace
} // namespace quillora
