/*
 * Checks the names given to new recordings and the folder they go in. The naming tests pass a
 * prefix and one fixed time, then compare the last path component, which nameOf takes out of the
 * result. Numbering depends on what is on disk, so those tests write the clashing file themselves
 * before they ask for a name. The last two tests leave names aside: one blocks the folder to see
 * the error, the other reads its permission bits after it was made, found or linked.
 */
#include "recording/recorder/recordingfiles.h"

#include "base/storagefolders.h"
#include "support/temphome.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using RecordingFilesTest = test::TempHomeTest;

// The 40 seconds test the cut to the minute: 14:05:40 must give "14.05", neither rounded up to
// 14.06 nor carrying seconds.
const QDateTime march7 = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 40));

// A failed result becomes "error: " and its message, so a comparison fails with the reason shown
// and an error is not dereferenced as a path.
QString nameOf(const Result<QString, QString> &url)
{
    return url ? QFileInfo(*url).fileName() : QStringLiteral("error: ") + url.error();
}

TEST_F(RecordingFilesTest, NamesARecordingByItsPrefixAndMinute)
{
    struct Case {
        const char *name;
        QString prefix;
        QString fileName;
    };
    // "Session" is joined to the date by a plain space, the other prefixes by a spaced dash. A
    // slash or control character turns into a hyphen and a colon into a full stop, so "a/b: c"
    // gives "a-b. c". The QChar(0) at the end of the last prefix accounts for the hyphen after
    // "tab".
    const Case cases[] = {
        {"the default prefix", QStringLiteral("Session"), QStringLiteral("Session 2025-03-07 14.05.m4a")},
        {"a prefix of the caller's", QStringLiteral("Weekly sync"), QStringLiteral("Weekly sync — 2025-03-07 14.05.m4a")},
        {"slashes and colons", QStringLiteral("a/b: c"), QStringLiteral("a-b. c — 2025-03-07 14.05.m4a")},
        {"control characters", QStringLiteral("line\nbreak\ttab") + QChar(0), QStringLiteral("line-break-tab- — 2025-03-07 14.05.m4a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameOf(RecordingFiles::makeRecordingURL(c.prefix, march7)), c.fileName);
    }
}

// A second recording in the same minute must not replace the first, nor the movie
// named after it.
TEST_F(RecordingFilesTest, ATakenNameGetsTheNextNumber)
{
    const QString folder = home.applicationFolder() + QStringLiteral("/recordings/");
    test::writeFile(folder + QStringLiteral("Weekly sync — 2025-03-07 14.05.m4a"), "first");
    EXPECT_EQ(nameOf(RecordingFiles::makeRecordingURL(QStringLiteral("Weekly sync"), march7)),
              QStringLiteral("Weekly sync — 2025-03-07 14.05 (2).m4a"));

    // There is no M4A of this name, just a movie, and the number still moves on to (2). The check
    // for a taken name has to look at both extensions.
    test::writeFile(folder + QStringLiteral("Session 2025-03-07 14.05.mov"), "a session's movie");
    EXPECT_EQ(nameOf(RecordingFiles::makeRecordingURL(QStringLiteral("Session"), march7)),
              QStringLiteral("Session 2025-03-07 14.05 (2).m4a"));
}

// The prefix can be any link's host: a long one is cut between two characters, so
// every name stays one path component within the 255-byte limit.
TEST_F(RecordingFilesTest, ALongPrefixIsCutBetweenCharacters)
{
    // "é" takes two bytes in UTF-8, so this prefix is 598 bytes before its slash, well past the
    // limit. Cutting by bytes could fall in the middle of a letter.
    const QString prefix = QString(299, u'é') + QStringLiteral("/");
    const auto recording = RecordingFiles::makeRecordingURL(prefix, march7);
    const auto notes = RecordingFiles::makeNotesOnlyURL(prefix, march7);
    ASSERT_TRUE(recording);
    ASSERT_TRUE(notes);
    for (const QString &path : {*recording, *notes}) {
        SCOPED_TRACE(path.toStdString());
        const QString name = QFileInfo(path).fileName();
        // A slash left in the name would make part of the prefix a folder, and the parent path
        // would then differ.
        EXPECT_EQ(QFileInfo(path).absolutePath(), home.applicationFolder() + QStringLiteral("/recordings"));
        EXPECT_LE(name.toUtf8().size(), 255);
        // A lower bound on what the cut keeps: 100 letters are 200 bytes, and the longer ending,
        // with "(notes only)", adds 38, which makes 238 and fits in 255.
        EXPECT_TRUE(name.startsWith(QString(100, u'é')));
        // Half an "é" would decode to a replacement character, so the round trip would give back
        // another string.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "no character split in two";
    }
    EXPECT_TRUE(QFileInfo(*notes).fileName().endsWith(QStringLiteral(" — 2025-03-07 14.05 (notes only).m4a")));
}

TEST_F(RecordingFilesTest, NotesOnlyAudioTakesTheNextNumberToo)
{
    const QString folder = home.applicationFolder() + QStringLiteral("/recordings/");
    EXPECT_EQ(nameOf(RecordingFiles::makeNotesOnlyURL(QStringLiteral("Zoom"), march7)),
              QStringLiteral("Zoom — 2025-03-07 14.05 (notes only).m4a"));
    // The number follows the "(notes only)" mark and does not come between it and the minute.
    test::writeFile(folder + QStringLiteral("Zoom — 2025-03-07 14.05 (notes only).m4a"), "held by the library");
    EXPECT_EQ(nameOf(RecordingFiles::makeNotesOnlyURL(QStringLiteral("Zoom"), march7)),
              QStringLiteral("Zoom — 2025-03-07 14.05 (notes only) (2).m4a"));
}

TEST_F(RecordingFilesTest, ARecordingsFolderThatCannotBeMadeIsTheError)
{
    // A plain file under the folder's name makes creating the folder fail, even for a user who may
    // write there.
    test::writeFile(home.applicationFolder() + QStringLiteral("/recordings"), "a file where the folder goes");

    const auto url = RecordingFiles::makeRecordingURL(QStringLiteral("Session"), march7);

    ASSERT_FALSE(url);
    EXPECT_EQ(url.error(), QStringLiteral("The recordings folder “%1/recordings” couldn't be created.")
                               .arg(home.applicationFolder()));
}

// Recordings are calls and meetings: the folder that holds them is the user's alone,
// whoever made it and however.
TEST_F(RecordingFilesTest, TheRecordingsFolderIsTheUsersAlone)
{
    const QString folder = home.applicationFolder() + QStringLiteral("/recordings");
    const QString elsewhere = home.path() + QStringLiteral("/Recordings on another disk");
    // The mode is set by chmod after the folder is made, because the mode of a new folder depends
    // on the process's umask. A failed ASSERT leaves just this lambda, and the case then runs on.
    const auto makeFolder = [](const QString &path, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    struct Case {
        const char *what;
        std::function<void()> before;
        // The path whose mode is read afterwards. For the link it is the target, which must keep
        // the 0705 its owner gave it.
        QString judged;
        int mode;
    };
    const Case cases[] = {
        {"made here", [] {}, folder, 0700},
        {"made for everyone by an earlier version", [&] { makeFolder(folder, 0755); }, folder, 0700},
        {"a link the user put there to a folder of their own",
         [&] {
             makeFolder(elsewhere, 0705);
             // The application folder was removed before this case, and a link can't be made in a
             // folder that doesn't exist.
             makeFolder(home.applicationFolder(), 0700);
             ASSERT_TRUE(QFile::link(elsewhere, folder));
         },
         elsewhere, 0705},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one home, so a folder left by the case before would hide whether this
        // one was made here.
        QDir(home.applicationFolder()).removeRecursively();
        c.before();

        // For the linked case too, the answer is the path of the link and not the folder it points
        // to.
        EXPECT_EQ(recordingsDirectory(), folder);
        EXPECT_EQ(test::modeOf(c.judged), c.mode);
    }
}

} // namespace
} // namespace quillora
