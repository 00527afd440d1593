/*
 * Checks how the export folder is chosen, remembered and turned into folders on disk. Each test
 * gives ExportManager a callback for opening a URL, or an empty one where nothing is opened, and
 * then reads back the manager, the disk or QSettings. The stored path and bookmark are what one
 * manager leaves to the next, so a restart is played by constructing a second manager in the same
 * test. The folders used all lie under home.path().
 */
#include "export/exportmanager.h"

#include "support/temphome.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

#include "qstringprinter.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

class ExportManagerTest : public test::TempHomeTest {
protected:
    QString folder(const QString &name) const { return home.path() + QLatin1Char('/') + name; }
    QString givenFolder(const QString &name) const
    {
        QDir().mkpath(folder(name));
        return folder(name);
    }
    // Reads through a fresh QSettings and not through the manager, so a check sees what was stored
    // rather than what the manager holds in memory.
    static QVariant stored(const QString &key) { return QSettings().value(key); }
};

TEST_F(ExportManagerTest, FirstStartUsesTheDocumentsFolderAndWritesNothing)
{
    ExportManager manager({});

    EXPECT_EQ(manager.exportFolderPath(), home.path() + QStringLiteral("/Documents/Quillora"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("exportFolderPath")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("exportFolderBookmark")));
}

TEST_F(ExportManagerTest, AChosenFolderIsStoredAndTheNextStartResolvesIt)
{
    const QString chosen = givenFolder(QStringLiteral("Exports"));
    {
        // The inner scope ends this manager before the second one starts, so only the stored keys
        // carry over.
        ExportManager manager({});
        QSignalSpy changed(&manager, &ExportManager::exportFolderPathChanged);
        manager.setExportFolder(QUrl::fromLocalFile(chosen));
        EXPECT_EQ(manager.exportFolderPath(), chosen);
        EXPECT_EQ(changed.count(), 1);
    }
    EXPECT_EQ(stored(QStringLiteral("exportFolderPath")).toString(), chosen);
    EXPECT_EQ(stored(QStringLiteral("exportFolderBookmark")).toByteArray(), chosen.toUtf8());

    // The bookmark decides at start, over a path stored since.
    QSettings().setValue(QStringLiteral("exportFolderPath"), folder(QStringLiteral("Elsewhere")));
    ExportManager next({});
    EXPECT_EQ(next.exportFolderPath(), chosen);
    // Resolving the bookmark also writes its path back, so the Elsewhere value is replaced and not
    // merely passed over.
    EXPECT_EQ(stored(QStringLiteral("exportFolderPath")).toString(), chosen);
}

TEST_F(ExportManagerTest, ABookmarkWhoseFolderWasDeletedKeepsTheStoredPath)
{
    const QString chosen = givenFolder(QStringLiteral("Gone"));
    ExportManager({}).setExportFolder(QUrl::fromLocalFile(chosen));
    QSettings().setValue(QStringLiteral("exportFolderPath"), folder(QStringLiteral("Stored")));
    ASSERT_TRUE(QDir(chosen).removeRecursively());

    ExportManager next({});

    // Stored was never created on disk, so the fallback takes the path as it stands without
    // needing the folder to exist.
    EXPECT_EQ(next.exportFolderPath(), folder(QStringLiteral("Stored")));
    EXPECT_EQ(stored(QStringLiteral("exportFolderBookmark")).toByteArray(), chosen.toUtf8());
}

TEST_F(ExportManagerTest, PlaylistFoldersAreDirectChildrenOfTheExportFolder)
{
    ExportManager manager({});
    manager.setExportFolderPath(folder(QStringLiteral("Out")));
    // Separators, colons and control characters each become one dash, so a name stays a single
    // path component: "Math: Part 1/2" gives "Math- Part 1-2". The names "." and ".." would mean
    // the export folder or its parent, so their dots are replaced too, while "/.." becomes "-..",
    // an ordinary name that keeps its dots. An empty name still needs a folder of its own and
    // gives "-".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Math: Part 1/2"), QStringLiteral("Math- Part 1-2")},
        {QStringLiteral("A/B"), QStringLiteral("A-B")},
        {QStringLiteral("A:B"), QStringLiteral("A-B")},
        {QStringLiteral("Unsorted"), QStringLiteral("Unsorted")},
        {QStringLiteral(".."), QStringLiteral("--")},
        {QStringLiteral("."), QStringLiteral("-")},
        {QString(), QStringLiteral("-")},
        {QStringLiteral("/.."), QStringLiteral("-..")},
        {QStringLiteral("line\nfeed"), QStringLiteral("line-feed")},
        {QStringLiteral("nul\u0000tab\t"), QStringLiteral("nul-tab-")},
    };
    for (const auto &[name, component] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QString made = manager.makePlaylistFolder(name);
        EXPECT_EQ(made, folder(QStringLiteral("Out/")) + component);
        EXPECT_EQ(QFileInfo(made).absolutePath(), folder(QStringLiteral("Out")));
        EXPECT_TRUE(QFileInfo(made).isDir());
    }
    // The loop has already made Unsorted, so this also shows that asking for an existing folder
    // returns the same path.
    EXPECT_EQ(manager.makeUnsortedFolder(), manager.makePlaylistFolder(QStringLiteral("Unsorted")));
}

TEST_F(ExportManagerTest, OpeningCreatesTheFolderFirst)
{
    bool existedWhenOpened = false;
    QUrl opened;
    ExportManager manager([&](const QUrl &url) {
        opened = url;
        // Looked up inside the callback, because a check after openExportFolder() returns would
        // also pass if the folder were created too late.
        existedWhenOpened = QFileInfo(url.toLocalFile()).isDir();
    });
    manager.setExportFolderPath(folder(QStringLiteral("Not/Yet/There")));

    manager.openExportFolder();

    EXPECT_EQ(opened, QUrl::fromLocalFile(folder(QStringLiteral("Not/Yet/There"))));
    EXPECT_TRUE(existedWhenOpened);
}

} // namespace
} // namespace quillora
