#include "export/temporaryfolders.h"
#include "packtestsupport.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

// The temporary folder is the test's own.
class TemporaryFoldersTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        qputenv("TMPDIR", QFile::encodeName(tmp()));
        ASSERT_TRUE(QDir().mkpath(tmp()));
    }
    void TearDown() override { qunsetenv("TMPDIR"); }
    QString tmp() const { return home.path() + "/tmp"; }
};

TEST_F(TemporaryFoldersTest, FoldersAreMadePrivateUnderTheirPrefix)
{
    const auto made = TemporaryFolders::create(TemporaryFolders::packStagingPrefix);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->startsWith(tmp() + "/open-pack-"));
    EXPECT_EQ(made->size(), (tmp() + "/open-pack-").size() + 36);
    EXPECT_EQ(modeOf(*made), 0700);
}

TEST_F(TemporaryFoldersTest, LeftoversOfAKilledImportAreRemovedAndNothingElse)
{
    // GIVEN what killed imports left, beside folders that only look like theirs
    const QString uuid = QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");
    writeFile(tmp() + "/open-pack-" + uuid + "/media/0-talk.m4a", "audio");
    writeFile(tmp() + "/quillora-import-" + uuid + "/quillora.sqlite", "copy");
    writeFile(tmp() + "/open-pack-not-a-uuid/keep.txt", "keep");
    writeFile(tmp() + "/other-" + uuid + "/keep.txt", "keep");
    writeFile(home.path() + "/elsewhere/keep.txt", "keep");
    ASSERT_TRUE(QFile::link(home.path() + "/elsewhere", tmp() + "/open-pack-1A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"));

    // WHEN the application starts
    TemporaryFolders::removeLeftovers();

    // THEN only the two leftovers are gone, and the link's target is whole
    EXPECT_EQ(listTree(tmp()), QStringList({"open-pack-1A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3", "open-pack-not-a-uuid/",
                                            "open-pack-not-a-uuid/keep.txt", "other-" + uuid + "/",
                                            "other-" + uuid + "/keep.txt"}));
    EXPECT_EQ(readFile(home.path() + "/elsewhere/keep.txt"), "keep");
}

} // namespace
} // namespace quillora::test
