/*
 * Drives pack export and import through real Qt dialogs, alerts and the QML export sheet. The
 * panels return once their dialog is closed, so a test registers a handler with
 * whenFileDialogOpens or whenModalOpens before it makes the call that opens one. The sheet tests
 * send clicks and keys to a window bound to an ExportVideosSelection. The end-to-end tests run
 * PackCommands on temporary libraries and wait until it is no longer busy.
 */
#include "export/pack/exportvideosselection.h"
#include "export/pack/packcommands.h"
#include "export/pack/packmessages.h"
#include "export/pack/packpanels.h"
#include "library/librarymodel.h"
#include "packstorefixture.h"
#include "support/environmentoverride.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include "dialogdriver.h"
#include "qstringprinter.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Links in the statically built QML module, without which the import of Quillora.Export in the
// sheet's text can't be resolved.
Q_IMPORT_QML_PLUGIN(Quillora_ExportPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace quillora::test {
namespace {

// Gives null when the dialog has no such box, which is how the tests see that recordings aren't
// offered.
QCheckBox *recordingsBox(QFileDialog *dialog)
{
    return dialog->findChild<QCheckBox *>(QStringLiteral("includeRecordingsCheckBox"));
}

// Types the name into the dialog's field in `folder`, as a user does, and accepts.
void chooseIn(QFileDialog *dialog, const QString &folder, const QString &name)
{
    dialog->setDirectory(folder);
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
    // Called by name because accept is protected in QFileDialog.
    QMetaObject::invokeMethod(dialog, "accept");
}

// Leaves the file name alone, so the resulting path shows the name that the panel itself proposed.
void saveIn(QFileDialog *dialog, const QString &folder)
{
    dialog->setDirectory(folder);
    QMetaObject::invokeMethod(dialog, "accept");
}

class PackPanelsTest : public TempHomeTest {
protected:
    // Fixes the locale for the formatted size these tests compare, such as "1.5 MB". TearDown sets
    // the C locale for whatever runs next.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(PackPanelsTest, TheSavePanelOffersRecordingsOnlyWhenThereAreAny)
{
    // Registered first, because exportPackPanel below doesn't return until this handler has closed
    // the dialog.
    whenFileDialogOpens([&](QFileDialog *dialog) {
        // The title passed in is "A/B: C"; the slash and the colon each become a hyphen and the
        // space stays.
        EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("A-B- C"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("fileDialogMessage"))->text(),
                  PackMessages::savePanelMessage());
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Export"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Quillora Pack (*.quillora)")});
        QCheckBox *box = recordingsBox(dialog);
        ASSERT_TRUE(box);
        // Sizes count in decimal units: 1,500,000 bytes is 1.5 MB.
        EXPECT_EQ(box->text(), QStringLiteral("Include recordings (1.5 MB) — so they play on the other computer"));
        EXPECT_TRUE(box->isChecked());
        // The delay lets the dialog be painted before its picture is taken. The pointer is
        // captured by value because the handler has returned by then, and the dialog as context
        // cancels the timer if it is destroyed first.
        QTimer::singleShot(300, dialog, [this, dialog] {
            saveWidgetScreenshot(dialog, QStringLiteral("pack-export-panel"));
            saveIn(dialog, home.path());
        });
    });
    const auto with = PackPanels::exportPackPanel(QStringLiteral("A/B: C"), 1'500'000);
    ASSERT_TRUE(with);
    EXPECT_EQ(with->path, home.path() + QStringLiteral("/A-B- C.quillora")) << "the pack's extension is added";
    EXPECT_TRUE(with->includeRecordings);

    whenFileDialogOpens([&](QFileDialog *dialog) {
        EXPECT_FALSE(recordingsBox(dialog)) << "0 bytes: no checkbox";
        saveIn(dialog, home.path());
    });
    const auto without = PackPanels::exportPackPanel(QStringLiteral("Talk"), 0);
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->includeRecordings);

    whenFileDialogOpens([&](QFileDialog *dialog) {
        recordingsBox(dialog)->setChecked(false);
        saveIn(dialog, home.path());
    });
    // Even 10 bytes of recordings bring up the checkbox; only a size of 0 leaves it out.
    const auto unchecked = PackPanels::exportPackPanel(QStringLiteral("Talk"), 10);
    ASSERT_TRUE(unchecked);
    EXPECT_FALSE(unchecked->includeRecordings);

    // Cancelling gives no result at all, unlike an export that leaves the recordings out.
    whenFileDialogOpens([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(PackPanels::exportPackPanel(QStringLiteral("Talk"), 10));
}

TEST_F(PackPanelsTest, TheOpenPanelAsksForOneExistingPack)
{
    // The dialog accepts existing files only, so one has to be there. Its content isn't a pack,
    // which doesn't matter because the panel just returns the path.
    writeFile(home.path() + QStringLiteral("/Talk.quillora"), "x");
    whenFileDialogOpens([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("fileDialogMessage"))->text(),
                  QStringLiteral("Choose a Quillora Pack to add to your library."));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Open"));
        chooseIn(dialog, home.path(), QStringLiteral("Talk.quillora"));
    });
    EXPECT_EQ(PackPanels::openPackPanel(), home.path() + QStringLiteral("/Talk.quillora"));
}

// ---- the export sheet --------------------------------------------------------------

class ExportVideosSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<Video> videos;
        for (const char *title : {"Linear algebra, lecture 1", "Eigenvalues explained", "Recorded seminar"}) {
            Video video;
            video.title = QString::fromUtf8(title);
            // The ids are the titles in lower case, so the expected export list can be written
            // down directly.
            video.id = video.title.toLower();
            videos.push_back(video);
        }
        // The selection is presented before the window exists, so the sheet finds it ready when it
        // is created.
        selection.present(videos, QStringLiteral("All Videos"));
        window = createFromText(*engine, R"(
            import QtQuick
            import Quillora.Export
            Window {
                id: host
                required property ExportVideosSelection selection
                width: 640
                height: 560
                color: "#ececec"
                ExportVideosSheet { selection: host.selection }
            }
        )",
                                {{"selection", QVariant::fromValue(&selection)}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(showAndWait(quickWindow()));
    }
    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    QQuickItem *item(const char *name)
    {
        auto *found = findItem(quickWindow().contentItem(), QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Walks the visual tree depth first. findChild follows QObject ownership instead, which can
    // miss items that a view creates and places under a visual parent.
    static QQuickItem *findItem(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }
    void click(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        // Aims 12 pixels in from the left edge at half height, where a checkbox has its box, and
        // not at the middle of a wide row.
        QTest::mouseClick(&quickWindow(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(12, target->height() / 2)).toPoint());
    }

    // The order matters: members are destroyed from the last to the first, so the window goes
    // before the engine and the selection it uses.
    ExportVideosSelection selection;
    std::unique_ptr<QQmlEngine> engine = makeQmlEngine();
    std::unique_ptr<QObject> window;
};

TEST_F(ExportVideosSheetTest, TheSheetListsTheVideosAndExportsTheSelectionOnceClosed)
{
    QObject *sheet = window->findChild<QObject *>(QStringLiteral("exportVideosSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("videoCheckBox2") != nullptr; }, test::waitCeiling()));
    EXPECT_EQ(item("selectAllBox")->property("text").toString(), QStringLiteral("Select all (3)"));
    EXPECT_TRUE(item("selectAllBox")->property("checked").toBool());
    EXPECT_EQ(item("confirmButton")->property("text").toString(), QStringLiteral("Export 3 Videos…"));

    // Index 1 is the second video, "Eigenvalues explained", which must then be absent from the
    // exported ids.
    click(item("videoCheckBox1"));
    EXPECT_FALSE(item("selectAllBox")->property("checked").toBool());
    EXPECT_FALSE(item("videoCheckBox1")->property("checked").toBool());
    EXPECT_EQ(item("confirmButton")->property("text").toString(), QStringLiteral("Export 2 Videos…"));
    QTest::qWait(200);
    saveScreenshot(quickWindow(), QStringLiteral("pack-export-sheet"));

    bool sheetGone = false;
    QStringList exported;
    QObject::connect(&selection, &ExportVideosSelection::exportRequested, [&](const QStringList &ids) {
        // Read inside the handler, so it records whether the sheet was hidden at the moment of the
        // request and not some time later.
        sheetGone = !sheet->property("visible").toBool();
        exported = ids;
    });
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    // The request may arrive after the key press has returned, so the test waits for the ids.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exported.isEmpty(); }, test::waitCeiling()));
    EXPECT_TRUE(sheetGone) << "the export comes after the sheet has closed";
    EXPECT_EQ(exported, (QStringList{QStringLiteral("linear algebra, lecture 1"), QStringLiteral("recorded seminar")}));
}

TEST_F(ExportVideosSheetTest, SelectAllOffDisablesExportAndEscapeCancels)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("selectAllBox") && item("selectAllBox")->isVisible(); }, test::waitCeiling()));
    click(item("selectAllBox"));
    EXPECT_EQ(selection.videos()->selectedCount(), 0);
    EXPECT_FALSE(item("confirmButton")->isEnabled());
    EXPECT_EQ(item("confirmButton")->property("text").toString(), QStringLiteral("Export 0 Videos…"));
    // Set up before the keys are sent, so that a request from either of them would be counted.
    QSignalSpy asked(&selection, &ExportVideosSelection::exportRequested);
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    EXPECT_TRUE(selection.presented()) << "Return does nothing at 0";
    QTest::keyClick(&quickWindow(), Qt::Key_Escape);
    EXPECT_FALSE(selection.presented());
    // Gives a delayed request time to arrive; without the wait, the empty spy would prove little.
    QTest::qWait(50);
    EXPECT_TRUE(asked.isEmpty());
}

// ---- end to end, with the real dialogs and alerts -----------------------------------

// The real alerts; the file manager is left out, and the revealed files are kept.
class RevealRecordingFeedback : public DesktopFeedback {
public:
    // Keeps the path in place of opening a file manager, so a test can check what would have been
    // shown.
    void revealFile(const QString &path) override { revealed.push_back(path); }
    std::vector<QString> revealed;
};

// No file manager and no launcher on PATH, as on a bare desktop: the written file's
// whole path is shown instead, after a Markdown export and after a pack export.
TEST(DesktopFeedbackTest, WithNothingToShowTheFileInTheAlertNamesItsFullPath)
{
    QTemporaryDir noLaunchers;
    // The folder is empty, so a search along PATH finds no program to show the file with.
    test::EnvironmentOverride path("PATH", QFile::encodeName(noLaunchers.path()));
    QTemporaryDir outside;
    struct Seen {
        QString text;
        QString details;
    };
    // Builds a handler that copies the alert's texts and then closes it. seen is held by
    // reference, so it must outlive the alert; the screenshot name is copied because the timer
    // uses it later.
    const auto answer = [](Seen &seen, const QString &screenshot) {
        return [&seen, screenshot](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                ADD_FAILURE() << "the modal widget is no alert";
                // An unexpected modal widget is closed as well as reported, since leaving it open
                // could block the test.
                modal->close();
                return;
            }
            seen = {box->text(), box->informativeText()};
            QTimer::singleShot(300, box, [box, screenshot] {
                saveWidgetScreenshot(box, screenshot, 8);
                box->accept();
            });
        };
    };

    // The Markdown notes, written without a dialog.
    const QString notes = outside.filePath(QStringLiteral("Unsorted/talk.md"));
    Seen markdown;
    whenModalOpens(answer(markdown, QStringLiteral("export-feedback-markdown")));
    // No file is written at this path; the alert is built from the path alone.
    DesktopFeedback().revealFile(notes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !markdown.text.isEmpty(); }, test::waitCeiling()));
    EXPECT_EQ(markdown.text, QStringLiteral("Saved \u201ctalk.md\u201d"));
    EXPECT_EQ(markdown.details, QStringLiteral("It is in ") + notes);

    // A pack, whose confirmation is the same.
    Library from;
    from.addVideo("youtube:a", "Forces", "youtube:a");
    DesktopFeedback feedback;
    PackCommands commands(*from.db, feedback);
    Seen packed;
    whenFileDialogOpens([&](QFileDialog *dialog) {
        chooseIn(dialog, outside.path(), QStringLiteral("Forces.quillora"));
        // Registered once the file name has been accepted, so the handler is meant for the alert
        // that follows and not for the file dialog.
        whenModalOpens(answer(packed, QStringLiteral("export-feedback-pack")));
    });
    commands.exportVideosAsPack({QStringLiteral("youtube:a")}, QStringLiteral("Forces"));
    // The text is set when the alert opens, before it is closed, so the test also waits for the
    // command to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !packed.text.isEmpty() && !commands.isBusy(); }, test::waitCeiling()));
    EXPECT_EQ(packed.text, QStringLiteral("Saved \u201cForces.quillora\u201d"));
    EXPECT_EQ(packed.details, QStringLiteral("It is in ") + outside.filePath(QStringLiteral("Forces.quillora")));
}

TEST(PackEndToEndTest, APlaylistExportedFromOneHomeOpensInAnotherWithItsSummary)
{
    QTemporaryDir outside;
    const QString pack = outside.filePath(QStringLiteral("Physics.quillora"));
    {
        // This library lives in an inner block and is gone before the second one is made, so the
        // import has just the pack file to draw on.
        Library from;
        from.addVideo("youtube:a", "Forces", "youtube:a");
        from.addNote("n1", "youtube:a", "F = ma");
        from.raw("INSERT INTO playlists (id, name, sortOrder, createdAt) VALUES ('phys', 'Physics', 0, 1)");
        from.raw("INSERT INTO playlist_items (id, playlistId, videoId, sortOrder) VALUES ('i', 'phys', 'youtube:a', 0)");
        RevealRecordingFeedback feedback;
        PackCommands commands(*from.db, feedback);
        whenFileDialogOpens([&](QFileDialog *dialog) {
            // The playlist's name is proposed as the file name.
            EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("Physics"));
            chooseIn(dialog, outside.path(), QStringLiteral("Physics.quillora"));
        });
        commands.exportPlaylistAsPack(QStringLiteral("phys"), QStringLiteral("Physics"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.isBusy(); }, test::waitCeiling()));
        // Comparing the whole list also shows that the pack was revealed exactly once.
        ASSERT_EQ(feedback.revealed, std::vector<QString>{pack});
    }

    Library to;
    RevealRecordingFeedback feedback;
    PackCommands commands(*to.db, feedback);
    QString summaryText;
    QString summaryDetails;
    // The closing file dialog may still be the modal widget for a moment.
    std::function<void(QWidget *)> answerSummary = [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            // Registers itself again until an alert appears, which is why it is a std::function: a
            // lambda held in auto can't refer to itself. Here another modal widget is expected for
            // a moment and isn't a failure.
            whenModalOpens(answerSummary);
            return;
        }
        summaryText = box->text();
        summaryDetails = box->informativeText();
        QTimer::singleShot(300, box, [box] {
            saveWidgetScreenshot(box, QStringLiteral("pack-import-summary"), 8);
            box->accept();
        });
    };
    whenFileDialogOpens([&](QFileDialog *dialog) {
        chooseIn(dialog, outside.path(), QStringLiteral("Physics.quillora"));
        whenModalOpens(answerSummary);
    });
    commands.openPackPanel();
    // The handler fills the text 300 ms before it closes the box, so the text alone doesn't mean
    // the import is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !summaryText.isEmpty() && !commands.isBusy(); }, test::waitCeiling()));
    EXPECT_EQ(summaryText, QStringLiteral("Added 1 video"));
    EXPECT_EQ(summaryDetails, QStringLiteral("1 note came along with transcripts, briefs and captures. Find them in "
                                             "the “Physics” playlist in your Library."));

    // Reads the receiving database through a fresh model, so the check covers what was stored and
    // not just what the summary said.
    LibraryModel library(*to.db);
    library.loadLibrary();
    ASSERT_EQ(library.playlists().size(), 1u);
    EXPECT_EQ(library.playlists().front().name, QStringLiteral("Physics"));
    // Uses the id found in this library instead of assuming that the imported playlist kept
    // "phys".
    library.selectPlaylist(library.playlists().front().id);
    ASSERT_EQ(library.displayedVideos().size(), 1u);
    EXPECT_EQ(library.displayedVideos().front().title, QStringLiteral("Forces"));
}

} // namespace
} // namespace quillora::test
