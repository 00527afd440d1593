/*
 * Tries the functions that open regular files on different kinds of path. SetUp lays the paths out
 * in one folder, and the tests walk tables of names with the expected answers. A FIFO is among
 * them because a plain open for reading waits there for a writer; the tests end by asking the
 * fixture's FIFO whether that happened.
 */
#include "base/regularfile.h"
#include "support/heldfifo.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>

#include <memory>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// A folder holding one of each kind of path that outside input can name: a
// regular file, a link to it, a FIFO no one writes to, a link to a device, a
// folder, and nothing at all.
class RegularFileTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        // Comes first, as the links and the FIFO need the folder to be there. A failed ASSERT in
        // SetUp keeps the test body from running.
        test::writeFile(path("file"), "content");
        ASSERT_TRUE(QFile::link(path("file"), path("link")));
        fifo = std::make_unique<test::HeldFifo>(path("fifo"));
        ASSERT_TRUE(fifo->made());
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("device")));
        ASSERT_TRUE(QDir().mkpath(path("folder")));
    }

    QString path(const char *name) const { return home.path() + QStringLiteral("/kinds/") + QLatin1String(name); }

    // Takes the open function as a pointer, so both variants get the same checks: the file is open
    // exactly when true is returned, and what it reads is the content of the regular file, also
    // when reached by a link.
    bool opens(bool (*open)(QFile &, const QString &), const char *name) const
    {
        QFile file;
        const bool opened = open(file, path(name));
        EXPECT_EQ(file.isOpen(), opened);
        if (opened) {
            EXPECT_EQ(file.readAll(), "content") << name;
        }
        return opened;
    }

    std::unique_ptr<test::HeldFifo> fifo;
};

TEST_F(RegularFileTest, OnlyARegularFileOpensAndOnlyThroughLinksWhenAskedWithoutWaitingOnAFifo)
{
    // The two columns differ for "link" alone. "device" is a link too, but it leads to /dev/zero,
    // so following it still finds no regular file.
    const struct {
        const char *name;
        bool itself;
        bool throughLinks;
    } cases[] = {
        {"file", true, true},      {"link", false, true},    {"fifo", false, false},
        {"device", false, false}, {"folder", false, false}, {"missing", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRegularFile(path(c.name)), c.itself);
        EXPECT_EQ(opens(openRegularFile, c.name), c.itself);
        EXPECT_EQ(opens(openRegularFileThroughLinks, c.name), c.throughLinks);
    }
    EXPECT_FALSE(fifo->outlived()) << "the FIFO was waited on";
}

TEST_F(RegularFileTest, AFileInAFolderOpensOnlyWhenTheFolderIsRealAndTheNameIsOneFile)
{
    // "linked" leads to the same folder, so linked/file exists and is regular; the folder being a
    // link is what refuses it. Likewise kinds/file exists below the home, and the slash in the
    // name refuses it.
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/kinds"), home.path() + QStringLiteral("/linked")));
    const struct {
        const char *name;
        QString folder;
        QString file;
        bool opens;
    } cases[] = {
        {"a file in the folder", home.path() + "/kinds", "file", true},
        {"a link in the folder", home.path() + "/kinds", "link", false},
        {"a FIFO in the folder", home.path() + "/kinds", "fifo", false},
        {"a folder that is a link", home.path() + "/linked", "file", false},
        {"a name with a slash", home.path(), "kinds/file", false},
        {"no name", home.path() + "/kinds", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file;
        EXPECT_EQ(openRegularFileIn(file, c.folder, c.file), c.opens);
    }
    EXPECT_FALSE(fifo->outlived()) << "the FIFO was waited on";
}

} // namespace
} // namespace quillora
