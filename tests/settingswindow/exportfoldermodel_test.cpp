/*
 * Checks ExportFolderModel, which shows, changes and opens the folder held by an ExportManager.
 * The folder dialog is replaced by a lambda that counts its calls and returns a fixed answer, and
 * the manager's opener by one that records URLs, so nothing opens on the desktop. A chosen path
 * goes from the dialog through the model into the manager and on to QSettings.
 */
#include "settingsviewfixture.h"

#include "export/exportmanager.h"
#include "settingswindow/exportfoldermodel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace quillora {
namespace {

QString firstLine(const QString &text) { return text.section(QLatin1Char('\n'), 0, 0); }

// The section's model over an export manager whose folder opener is the test's.
class ExportFolderModelTest : public test::SettingsWindowTest {
protected:
    // An empty answer stands for a cancelled dialog. The lambda holds a copy of the answer but
    // points to the fixture for the count, so the model must not outlive the fixture.
    std::unique_ptr<ExportFolderModel> modelChoosing(std::optional<QString> answer)
    {
        return std::make_unique<ExportFolderModel>(manager, [this, answer] {
            ++dialogs;
            return answer;
        });
    }

    // Declared before manager, whose opener appends to it, so the list outlives the manager.
    QList<QUrl> opened;
    ExportManager manager{[this](const QUrl &url) { opened.append(url); }};
    int dialogs = 0;
};

TEST_F(ExportFolderModelTest, TheExampleStartsWithTheFoldersOwnName)
{
    struct Case {
        const char *path;
        const char *firstLine;
    };
    // Doubled and trailing slashes and "./" drop out before the last part of the path is taken.
    // The root has no last part and stands for itself, so with the slash the example adds it reads
    // "//".
    const Case cases[] = {
        {"/home/ann/Documents/Quillora", "📁 Quillora/"},
        {"/home/ann/Documents/Lecture Notes/", "📁 Lecture Notes/"},
        {"/home/ann//Documents/./Notes//", "📁 Notes/"},
        {"/", "📁 //"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(firstLine(ExportFolderModel::structureExample(QString::fromUtf8(c.path))), QString::fromUtf8(c.firstLine));
    }
    EXPECT_EQ(ExportFolderModel::structureExample(QStringLiteral("/x")).section(QLatin1Char('\n'), 1),
              QStringLiteral("├── MIT 18.06 Linear Algebra/\n"
                             "│   ├── Lecture 01.md + images/\n"
                             "│   └── Lecture 02.md + images/\n"
                             "├── MacroInvestments/\n"
                             "└── Unsorted/"));
}

TEST_F(ExportFolderModelTest, AChosenFolderBecomesTheExportFolderAndACancelChangesNothing)
{
    const QString before = manager.exportFolderPath();
    EXPECT_EQ(before, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quillora"));
    auto cancelled = modelChoosing(std::nullopt);
    cancelled->changeFolder();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(cancelled->folderPath(), before);
    EXPECT_EQ(firstLine(cancelled->structureExample()), QStringLiteral("📁 Quillora/"));

    const QString chosen = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/Course Notes");
    QDir().mkpath(chosen);
    // A second model over the same manager, which still has the old folder because the cancel left
    // it alone.
    auto model = modelChoosing(chosen);
    QSignalSpy changes(model.get(), &ExportFolderModel::folderPathChanged);
    model->changeFolder();

    EXPECT_EQ(model->folderPath(), chosen);
    EXPECT_EQ(firstLine(model->structureExample()), QStringLiteral("📁 Course Notes/"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("exportFolderPath")).toString(), chosen);
}

TEST_F(ExportFolderModelTest, OpenMakesAMissingFolderAndOpensIt)
{
    const QString folder = home.path() + QStringLiteral("/Documents/Not There Yet");
    manager.setExportFolderPath(folder);
    auto model = modelChoosing(std::nullopt);

    model->openFolder();

    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Exactly one entry: the opener ran once, with a local-file URL rather than the bare path.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

} // namespace
} // namespace quillora
