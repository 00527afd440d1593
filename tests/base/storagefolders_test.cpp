/*
 * Checks the functions that name, create, measure and remove the application's storage folders,
 * and the two lists of media file extensions. The folder tests share a fixture whose `home`
 * supplies the data and cache paths, and expected paths are built from it. Some of the functions
 * create their folder while others only return a path, and the tests hold each to its kind. Sizes
 * are compared with the disk blocks lstat reports, and a removal with a size measured just before
 * it. Links recur throughout, because measuring, removing and the containment check each have
 * their own rule for them.
 */
#include "base/storagefolders.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using StorageFoldersTest = test::TempHomeTest;

TEST_F(StorageFoldersTest, ApplicationFolderIsCreatedInsideTheDataHomeAndLeftAloneWhenThere)
{
    EXPECT_EQ(applicationSupportDirectory(), home.applicationFolder());
    ASSERT_TRUE(QDir(home.applicationFolder()).exists());
    // A file in the folder shows that the second call returns the same path without emptying or
    // recreating what is there.
    test::writeFile(home.applicationFolder() + "/keep.txt", "kept");

    EXPECT_EQ(applicationSupportDirectory(), home.applicationFolder());
    EXPECT_EQ(test::readFile(home.applicationFolder() + "/keep.txt"), "kept");
}

TEST_F(StorageFoldersTest, ModelCacheFolderIsCreatedWithItsParents)
{
    EXPECT_EQ(modelCacheDirectory(), home.applicationFolder() + "/huggingface");
    EXPECT_TRUE(QDir(home.applicationFolder() + "/huggingface").exists());
}

TEST_F(StorageFoldersTest, RecordingsFolderIsCreatedWithItsParents)
{
    EXPECT_EQ(recordingsDirectory(), home.applicationFolder() + "/recordings");
    EXPECT_TRUE(QDir(home.applicationFolder() + "/recordings").exists());
}

TEST_F(StorageFoldersTest, OtherFoldersAreNamedButNotCreated)
{
    EXPECT_EQ(whisperModelsDirectory(), home.applicationFolder() + "/whisper-models");
    EXPECT_EQ(parakeetModelsDirectory(), home.applicationFolder() + "/parakeet-models");
    EXPECT_EQ(quilloraCacheDirectory(), home.cacheHome() + "/Quillora");
    EXPECT_EQ(cachesHuggingFaceDirectory(), home.cacheHome() + "/Quillora/huggingface")
        << "Quillora's own, not the cache folder's shared one";
    // The path functions run again here, so a folder made by either call would be noticed.
    EXPECT_FALSE(QDir(whisperModelsDirectory()).exists());
    EXPECT_FALSE(QDir(parakeetModelsDirectory()).exists());
    EXPECT_FALSE(QDir(cachesHuggingFaceDirectory()).exists());
}

TEST_F(StorageFoldersTest, ModelEnvironmentOverridesInheritedValues)
{
    // Both variables are set beforehand, so the test fails if the function only fills in values
    // that are absent.
    qputenv("HF_HUB_CACHE", "/somewhere/else");
    qputenv("HF_HOME", "/somewhere/else");

    configureModelCacheEnvironment();

    EXPECT_EQ(qEnvironmentVariable("HF_HUB_CACHE"), home.applicationFolder() + "/huggingface");
    // Beside the model cache, not inside it.
    EXPECT_EQ(qEnvironmentVariable("HF_HOME"), home.applicationFolder() + "/hf-home");
}

TEST_F(StorageFoldersTest, SizeCountsAllocatedBlocksOfRegularFilesOnly)
{
    const QString folder = home.path() + "/measured";
    // A folder that does not exist measures as 0; the result has no separate error state.
    EXPECT_EQ(measureDirectorySize(folder), 0); // missing

    // The two files hold 1 and 2 bytes, so adding up file lengths would give 3, far from the
    // allocated size that is expected.
    test::writeFile(folder + "/one-byte", "x");
    test::writeFile(folder + "/nested/deeper/two", "xy");
    // Following the first link would count one-byte twice. Following the second would lead to the
    // home folder, which contains the measured folder itself.
    ASSERT_TRUE(QFile::link(folder + "/one-byte", folder + "/link"));
    ASSERT_TRUE(QFile::link(home.path(), folder + "/link-to-home"));

    // lstat describes a link rather than its target, and st_blocks is in units of 512 bytes: 8
    // blocks are 4096 bytes.
    auto allocated = [](const QString &path) {
        struct stat info {};
        lstat(QFile::encodeName(path).constData(), &info);
        return std::int64_t(info.st_blocks) * 512;
    };
    const std::int64_t expected = allocated(folder + "/one-byte") + allocated(folder + "/nested/deeper/two");
    // Guards the comparison below: the one-byte file must occupy more than its length, or
    // allocated size and file length could not be told apart.
    EXPECT_GT(allocated(folder + "/one-byte"), 1);
    EXPECT_EQ(measureDirectorySize(folder), expected);
}

TEST_F(StorageFoldersTest, RemovingMeasuresFirstAndFailsOnAMissingFolder)
{
    const QString folder = home.path() + "/models";
    test::writeFile(folder + "/weights.bin", QByteArray(10000, 'w'));
    // Taken before the removal, since afterwards there is nothing left to measure.
    const std::int64_t size = measureDirectorySize(folder);

    auto removed = removeDirectoryMeasuringSize(folder);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, size);
    EXPECT_FALSE(QDir(folder).exists());

    // A second removal has to fail with a message; it must not pass as a success that freed 0
    // bytes.
    auto again = removeDirectoryMeasuringSize(folder);
    ASSERT_FALSE(again);
    EXPECT_FALSE(again.error().isEmpty());
}

// The model cache is often a link to another disk: removing it must drop the link
// and never enter what it points to, and links inside a real folder are not followed.
TEST_F(StorageFoldersTest, RemovalDropsLinksWithoutEnteringThemAndRefusesNonFolders)
{
    // Every link to a folder in this test leads here, so this file is read back after each case to
    // show that no removal went through a link.
    const QString elsewhere = home.path() + "/other-disk";
    test::writeFile(elsewhere + "/precious.bin", QByteArray(5000, 'p'));

    const QString realFolder = home.path() + "/real";
    test::writeFile(realFolder + "/weights.bin", QByteArray(10000, 'w'));
    ASSERT_TRUE(QFile::link(elsewhere, realFolder + "/nested-link"));
    // The nested link is not followed, so the 5000 bytes behind it are not part of this size.
    const std::int64_t realSize = measureDirectorySize(realFolder);

    const QString linkToFolder = home.path() + "/cache-link";
    ASSERT_TRUE(QFile::link(elsewhere, linkToFolder));
    const QString dangling = home.path() + "/dangling";
    ASSERT_TRUE(QFile::link(home.path() + "/nowhere", dangling));
    const QString file = home.path() + "/plain-file";
    test::writeFile(file, "plain");

    // `freed` is compared only when the removal succeeds. `pathGone` is also true for the missing
    // path, where nothing existed to begin with.
    struct Case {
        const char *name;
        QString path;
        bool succeeds;
        std::int64_t freed;
        bool pathGone;
    };
    const Case cases[] = {
        {"real folder holding a link", realFolder, true, realSize, true},
        {"link to a folder", linkToFolder, true, 0, true},
        {"dangling link", dangling, true, 0, true},
        {"regular file", file, false, 0, false},
        {"missing path", home.path() + "/missing", false, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto removed = removeDirectoryMeasuringSize(c.path);
        // The error text is read only when the call failed, as a successful result holds a size
        // instead.
        ASSERT_EQ(bool(removed), c.succeeds) << (removed ? QString() : removed.error()).toStdString();
        if (removed)
            EXPECT_EQ(*removed, c.freed);
        else
            EXPECT_TRUE(removed.error().contains(QFileInfo(c.path).fileName())) << removed.error().toStdString();
        // lstat fails only if the path itself is gone. A check that follows links would call the
        // dangling link absent even while it is still there.
        struct stat info {};
        EXPECT_EQ(lstat(QFile::encodeName(c.path).constData(), &info) != 0, c.pathGone);
        EXPECT_EQ(test::readFile(elsewhere + "/precious.bin"), QByteArray(5000, 'p'));
    }
    EXPECT_EQ(test::readFile(file), "plain");
}

TEST_F(StorageFoldersTest, OnlyPlacesBelowQuillorasOwnFoldersLieWithinThem)
{
    const QString app = applicationSupportDirectory();
    const QString outside = home.path() + "/outside";
    QDir().mkpath(app + "/huggingface");
    QDir().mkpath(quilloraCacheDirectory());
    QDir().mkpath(home.cacheHome() + "/huggingface");
    QDir().mkpath(outside + "/models");
    // The target has a models folder, so link-out/models really exists, but outside, although its
    // spelling begins with the application folder.
    ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(app + "/link-out").constData()), 0);
    struct Case {
        const char *name;
        QString folder;
        bool within;
    };
    // The first two folders are not on disk, so the answer must not depend on the path existing.
    // Quillora-old begins with the same letters as the application folder, so comparing bare
    // prefixes without a separator would let it in. The path with two .. steps climbs from
    // huggingface to the parent of the application folder. A link itself counts by its location,
    // but anything below it counts by where the link leads.
    const Case cases[] = {
        {"a model folder", app + "/huggingface/models--org--name", true},
        {"Quillora's cache", quilloraCacheDirectory() + "/huggingface", true},
        {"the application folder itself", app, false},
        {"a sibling whose name begins the same", home.dataHome() + "/Quillora-old/x", false},
        {"out through ..", app + "/huggingface/../../Quillora-old", false},
        {"the shared cache", home.cacheHome() + "/huggingface", false},
        {"a link, judged where it sits", app + "/link-out", true},
        {"below a link that leads outside", app + "/link-out/models", false},
        {"nowhere", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(liesWithinQuilloraFolders(c.folder), c.within);
    }
}

TEST(MediaExtensions, MembershipIsByLowerCaseExtension)
{
    struct Case {
        const char *extension;
        bool video;
        bool audio;
    };
    // MP4 is in neither list: the match is exact, so a caller has to lower-case the extension
    // before looking it up.
    const Case cases[] = {
        {"mp4", true, false},  {"MP4", false, false}, {"webm", true, false}, {"mkv", true, false},
        {"aif", false, true},  {"aiff", false, true}, {"m4b", false, true}, {"wav", false, true},
        {"ogg", false, false}, {"opus", false, false}, {"mpg", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(videoFileExtensions().contains(c.extension), c.video);
        EXPECT_EQ(audioFileExtensions().contains(c.extension), c.audio);
    }
    // The sizes catch an extension added to either list that the cases above do not mention.
    EXPECT_EQ(videoFileExtensions().size(), 6);
    EXPECT_EQ(audioFileExtensions().size(), 8);
}

} // namespace
} // namespace quillora
