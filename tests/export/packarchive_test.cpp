#include "export/pack/packarchive.h"
#include "export/pack/packcompression.h"
#include "export/pack/packmanifest.h"
#include "packtestsupport.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

using PackArchive::ArchiveError;
using PackArchive::EntryType;
using PackArchive::Member;

// Room enough for every archive of these tests.
constexpr std::int64_t plenty = std::int64_t(1) << 40;

TEST(PackEntryFilter, AcceptsExactlyThePacksEntries)
{
    const struct {
        const char *path;
        EntryType type;
        bool accepted;
    } cases[] = {
        {"pack.json", EntryType::RegularFile, true},
        {"pack.json", EntryType::Directory, false},
        {"pack.json", EntryType::Other, false},
        {"captures", EntryType::Directory, true},
        {"captures/", EntryType::Directory, true},
        {"media/", EntryType::Directory, true},
        {"captures//", EntryType::Directory, false},
        {"captures", EntryType::RegularFile, false},
        {"captures/frame 1.png", EntryType::RegularFile, true},
        {"media/0-talk.m4a", EntryType::RegularFile, true},
        {"captures/frame.png", EntryType::Other, false},        // a link
        {"captures/sub", EntryType::Directory, false},
        {"captures/sub/frame.png", EntryType::RegularFile, false}, // one folder deeper
        {"captures/.hidden.png", EntryType::RegularFile, false},
        {"captures/..", EntryType::RegularFile, false},
        {"captures/", EntryType::RegularFile, false},           // an empty name
        {"../captures/frame.png", EntryType::RegularFile, false},
        {"./pack.json", EntryType::RegularFile, false},
        {"captures/./frame.png", EntryType::RegularFile, false},
        {"/captures/frame.png", EntryType::RegularFile, false},
        {"/pack.json", EntryType::RegularFile, false},
        {"notes.txt", EntryType::RegularFile, false},           // another top-level file
        {"other/frame.png", EntryType::RegularFile, false},
        {"Captures/frame.png", EntryType::RegularFile, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PackArchive::entryFilter(QString::fromUtf8(c.path), c.type), c.accepted);
    }
}

class PackArchiveTest : public TempHomeTest {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(staging())); }
    // The staging folder sits one level down, so anything that escapes it shows.
    QString root() const { return home.path() + "/root"; }
    QString staging() const { return root() + "/staging"; }
};

TEST_F(PackArchiveTest, ExtractionWritesOnlyThePacksEntriesInsideTheStagingFolder)
{
    // GIVEN a hand-made archive mixing the pack's entries with hostile ones
    const QString archive = home.path() + "/hostile.quillora";
    using T = TarEntry::Type;
    writeTar(archive, {
                          {"pack.json", T::File, "{}", ""},
                          {"captures/", T::Directory, "", ""},
                          {"captures/frame.png", T::File, "png", ""},
                          {"captures/sub/deeper.png", T::File, "deeper", ""},
                          {"captures/.hidden.png", T::File, "hidden", ""},
                          {"../escaped.txt", T::File, "escaped", ""},
                          {"captures/../../escaped2.txt", T::File, "escaped", ""},
                          {"notes.txt", T::File, "top", ""},
                          {"captures/link.png", T::Symlink, "", "/etc/passwd"},
                          {"captures/hard.png", T::Hardlink, "", "pack.json"},
                          {"/tmp/quillora-absolute-entry.txt", T::File, "absolute", ""},
                          {"media/0-talk.m4a", T::File, "audio", ""},
                      });

    // WHEN it is extracted
    ASSERT_TRUE(PackArchive::extractArchive(archive, staging(), plenty).ok());

    // THEN only the pack's entries are there, and nothing beside the staging folder
    EXPECT_EQ(listTree(root()), QStringList({"staging/", "staging/captures/", "staging/captures/frame.png",
                                             "staging/media/", "staging/media/0-talk.m4a", "staging/pack.json"}));
    EXPECT_EQ(readFile(staging() + "/captures/frame.png"), "png");
    EXPECT_EQ(readFile(staging() + "/media/0-talk.m4a"), "audio");
    EXPECT_FALSE(QFile::exists("/tmp/quillora-absolute-entry.txt"));
}

TEST_F(PackArchiveTest, ExtractionNeverReplacesAFileItAlreadyMade)
{
    const QString archive = home.path() + "/twice.quillora";
    using T = TarEntry::Type;
    writeTar(archive, {{"pack.json", T::File, "first", ""}, {"pack.json", T::File, "second", ""}});
    ASSERT_TRUE(PackArchive::extractArchive(archive, staging(), plenty).ok());
    EXPECT_EQ(readFile(staging() + "/pack.json"), "first");
}

TEST_F(PackArchiveTest, EntriesAreWrittenOnlyWithinTheBytesAllowed)
{
    // GIVEN an archive whose files announce 1202 bytes
    const QString archive = home.path() + "/sized.quillora";
    using T = TarEntry::Type;
    writeTar(archive, {{"pack.json", T::File, "{}", ""},
                       {"captures/a.png", T::File, std::string(600, 'a'), ""},
                       {"captures/b.png", T::File, std::string(600, 'b'), ""}});

    // WHEN fewer bytes may be written THEN it is refused before the file that passes them, and nothing stays
    auto refused = PackArchive::extractArchive(archive, staging(), 1201);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), ArchiveError::NoSpace);
    EXPECT_EQ(listTree(staging()), QStringList());

    // WHEN exactly enough may THEN it is extracted
    EXPECT_TRUE(PackArchive::extractArchive(archive, staging(), 1202).ok());
    EXPECT_EQ(listTree(staging()), QStringList({"captures/", "captures/a.png", "captures/b.png", "pack.json"}));
}

TEST_F(PackArchiveTest, AnArchiveThatLiesAboutItsSizesIsRefusedAndLeavesNothing)
{
    // GIVEN recordings announcing more than they hold, or more than any disk has
    const struct {
        const char *name;
        std::int64_t announced;
        ArchiveError error;
    } cases[] = {
        {"a recording cut short", 1000, ArchiveError::Damaged},
        {"a recording of a pebibyte", std::int64_t(1) << 50, ArchiveError::NoSpace},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = home.path() + "/lies.quillora";
        writeFile(archive, *PackCompression::compress(tarEntryStart("media/0-talk.m4a", c.announced, QByteArray(100, 't'))));

        auto extracted = PackArchive::extractArchive(archive, staging(), std::int64_t(1) << 30);

        ASSERT_FALSE(extracted.ok());
        EXPECT_EQ(extracted.error(), c.error);
        EXPECT_EQ(listTree(staging()), QStringList());
    }
}

TEST_F(PackArchiveTest, ExtractionRefusesFilesThatAreNotCompressedTarArchives)
{
    writeFile(home.path() + "/plain.json", R"({"format":"quillora-pack","tables":{}})");
    EXPECT_FALSE(PackArchive::extractArchive(home.path() + "/plain.json", staging(), plenty).ok());
    EXPECT_EQ(listTree(staging()), QStringList());
}

TEST_F(PackArchiveTest, TarListsAWrittenArchiveWithExactlyItsMembersAndModes)
{
    // GIVEN an archive written with a manifest, folders, a capture and a recording
    writeFile(home.path() + "/frame.png", "png bytes");
    writeFile(home.path() + "/talk.m4a", QByteArray(300000, 'a'));
    const QString archive = home.path() + "/out.quillora";
    ASSERT_TRUE(PackArchive::writeArchive(archive, {Member::fromBytes("pack.json", "{}"), Member::directory("captures"),
                                                    Member::directory("media"),
                                                    Member::fromFile("captures/frame.png", home.path() + "/frame.png", true),
                                                    Member::fromFile("captures/gone.png", home.path() + "/gone.png", true),
                                                    Member::fromFile("media/0-talk.m4a", home.path() + "/talk.m4a", false)})
                    .ok());

    // WHEN GNU tar lists it
    QProcess tar;
    tar.start("tar", {"--zstd", "-tvf", archive});
    ASSERT_TRUE(tar.waitForFinished(test::waitCeiling()));
    ASSERT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();

    // THEN each line gives the expected mode and path, and nothing else is there
    QStringList listed;
    for (const QString &line : QString::fromUtf8(tar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        listed << fields.first() + ' ' + fields.last();
    }
    EXPECT_EQ(listed, QStringList({"-rw-r--r-- pack.json", "drwxr-xr-x captures/", "drwxr-xr-x media/",
                                   "-rw-r--r-- captures/frame.png", "-rw-r--r-- media/0-talk.m4a"}));
}

TEST_F(PackArchiveTest, AMemberThatCannotBeReadLeavesAnEarlierFileWhole)
{
    // GIVEN an earlier pack at the destination
    const QString destination = root() + "/out.quillora";
    writeFile(destination, "earlier pack");
    writeFile(home.path() + "/first.m4a", "first");

    // WHEN a recording member cannot be read partway through the members
    auto written = PackArchive::writeArchive(destination, {Member::fromBytes("pack.json", "{}"),
                                                           Member::fromFile("media/0-first.m4a", home.path() + "/first.m4a", false),
                                                           Member::fromFile("media/1-gone.m4a", home.path() + "/gone.m4a", false)});

    // THEN the write fails naming the file, the earlier pack keeps its bytes and no temporary file is left
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().description().contains(QStringLiteral("“gone.m4a” can’t be read")));
    EXPECT_EQ(readFile(destination), "earlier pack");
    EXPECT_EQ(listTree(root()), QStringList({"out.quillora", "staging/"}));
}

TEST_F(PackArchiveTest, APackMadeByHandFromTheDocumentationIsRead)
{
    // GIVEN a folder laid out as docs/pack-format.md describes, archived by tar itself
    const QString made = home.path() + "/made";
    writeFile(made + "/pack.json", R"({"format":"quillora-pack","version":2,"tables":{"videos":[]},"media":{}})");
    writeFile(made + "/captures/frame.png", "png");
    ASSERT_TRUE(QDir().mkpath(made + "/media"));
    const QString archive = home.path() + "/by-hand.quillora";
    QProcess tar;
    tar.setWorkingDirectory(made);
    tar.start("tar", {"--zstd", "--format=pax", "-cf", archive, "pack.json", "captures", "media"});
    ASSERT_TRUE(tar.waitForFinished(test::waitCeiling()));
    ASSERT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();

    // WHEN it is read THEN it is an archive pack with its capture staged
    auto read = QuilloraPack::readManifest(archive, staging());
    ASSERT_TRUE(read.ok()) << qPrintable(QuilloraPack::description(read.error()));
    EXPECT_TRUE(read->isArchive);
    EXPECT_EQ(readFile(staging() + "/captures/frame.png"), "png");
}

} // namespace
} // namespace quillora::test
