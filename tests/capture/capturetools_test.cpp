/*
 * Checks which subject tiles, which primary mark and which primary line follow from a subject
 * setting, first on the model alone and then on the QML sheet over a host window. Both levels run
 * the same case table, so the two must agree on what shows. The model tests own a manager for each
 * test, while the sheet tests write to the shared one, which keeps its state between tests and is
 * therefore set again before each. In a sheet test the subjects are set, the sheet is opened and
 * its signals are watched, and clicks are then judged by signal counts, the annotation property
 * and window visibility.
 */
#include "capture/capturetoolsmodel.h"
#include "capture/subjectmanager.h"
#include "sheethost.h"
#include "support/eventually.h"
#include "support/screenshot.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

// The sheet's edge cases: which subjects are on, which is primary, and what shows.
struct VisibilityCase {
    const char *name;
    SubjectSet enabled;
    Subject primary;
    QStringList tiles; // in screen order
    // A null QString equals an empty one in Qt, so {} here simply means that no tile may be
    // marked.
    QString marked;    // the tile marked as primary, if any
    QString line;      // the primary-subject line, if shown
};

// The table is built on first use and handed out by reference to both the model test and the sheet
// test. It fixes two rules: tiles keep one set order whatever order the set was written in, and
// the primary line needs a primary other than Math and at least one enabled subject. With Code and
// Physics on and Code primary, the tiles are Physics, Code and the line names Code; with nothing
// on and Physics primary, neither tiles nor line show.
const QList<VisibilityCase> &visibilityCases()
{
    static const QList<VisibilityCase> cases = {
        {"no subject enabled", SubjectSet(), Subject::physics, {}, {}, {}},
        {"all eight, Math primary",
         SubjectSet::all(),
         Subject::math,
         {u"Math"_s, u"Chemistry"_s, u"Physics"_s, u"Economics"_s, u"Statistics"_s, u"Code"_s, u"Music"_s,
          u"Linguistics"_s},
         u"Math"_s,
         {}},
        {"enabled in another order, Math primary",
         SubjectSet{Subject::music, Subject::math, Subject::chemistry},
         Subject::math,
         {u"Math"_s, u"Chemistry"_s, u"Music"_s},
         u"Math"_s,
         {}},
        {"Linguistics primary but only Math and Code on",
         SubjectSet{Subject::math, Subject::programming},
         Subject::linguistics,
         {u"Math"_s, u"Code"_s},
         {},
         u"Primary: Linguistics (change in Settings)"_s},
        {"Code primary",
         SubjectSet{Subject::programming, Subject::physics},
         Subject::programming,
         {u"Physics"_s, u"Code"_s},
         u"Code"_s,
         u"Primary: Code (change in Settings)"_s},
    };
    return cases;
}

// GoogleTest makes a new fixture object for each test, so manager and model start afresh and no
// test sees the settings objects of another.
class CaptureToolsModelTest : public test::TempHomeTest {
protected:
    QStringList tiles() { return roleOfRows(SubjectListModel::NameRole); }
    // Walks the rows in order and gives the name of the first one flagged as primary, or an empty
    // string when the primary subject has no row.
    QString marked()
    {
        const SubjectListModel &rows = *model.subjects();
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.index(row).data(SubjectListModel::IsPrimaryRole).toBool())
                return rows.index(row).data(SubjectListModel::NameRole).toString();
        }
        return {};
    }
    // Reads through index() and data() as a view would, so the helpers test the roles that the
    // tiles are fed from and not some inner list.
    QStringList roleOfRows(int role)
    {
        QStringList list;
        const SubjectListModel &rows = *model.subjects();
        for (int row = 0; row < rows.rowCount(); ++row)
            list.append(rows.index(row).data(role).toString());
        return list;
    }
    // Joins the flag and the text into one value: a hidden line gives an empty string even if the
    // model still has a text for it.
    QString shownLine() { return model.showsPrimaryLine() ? model.primaryLine() : QString(); }

    SubjectManager manager{std::make_unique<QSettings>()};
    // The model is given the manager's address, so it has to be declared after it: members are
    // destroyed in reverse order, and the model goes first.
    CaptureToolsModel model{&manager};
};

TEST_F(CaptureToolsModelTest, ShowsTheEnabledSubjectsTheMarkAndThePrimaryLine)
{
    for (const VisibilityCase &c : visibilityCases()) {
        SCOPED_TRACE(c.name);
        // The same manager serves all the cases, so both settings are written each time; leaving
        // one out would carry over the value of the case before.
        manager.setEnabledSubjects(c.enabled);
        manager.setActiveSubject(c.primary);
        // The editors section shows exactly when there is at least one tile, which is why the
        // table has no column for it.
        EXPECT_EQ(model.showsSubjectEditors(), !c.tiles.isEmpty());
        EXPECT_EQ(tiles(), c.tiles);
        EXPECT_EQ(marked(), c.marked);
        EXPECT_EQ(shownLine(), c.line);
    }
}

TEST_F(CaptureToolsModelTest, FollowsEveryChangeOfTheManager)
{
    manager.setEnabledSubjects(SubjectSet{Subject::math});
    manager.setActiveSubject(Subject::math);
    // The spy starts after the two setup calls, so the counts below cover only the changes made
    // from here on.
    QSignalSpy changes(&model, &CaptureToolsModel::subjectsChanged);

    // Music becomes primary while only Math is enabled: the line names it, but no tile can carry
    // the mark. One change must give one signal, not one for each affected property.
    manager.setActiveSubject(Subject::music);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(shownLine(), u"Primary: Music (change in Settings)"_s);
    EXPECT_EQ(marked(), QString());

    // Enabling Music adds its tile, and the mark appears with it although the primary subject was
    // not set again.
    manager.setSubjectEnabled(Subject::music, true);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(tiles(), (QStringList{u"Math"_s, u"Music"_s}));
    EXPECT_EQ(marked(), u"Music"_s);

    // Music is still primary here, yet its line goes too, because no subject is left on.
    manager.setEnabledSubjects(SubjectSet());
    EXPECT_FALSE(model.showsSubjectEditors());
    EXPECT_FALSE(model.showsPrimaryLine());
}

// The real sheet over a host window, on the shared manager as the application has it.
class CaptureToolsSheetTest : public ::testing::Test {
protected:
    // The shared manager outlives each test, so a known state is written before every one: all
    // subjects on and Math primary, which shows no line.
    void SetUp() override { setSubjects(SubjectSet::all(), Subject::math); }
    void setSubjects(SubjectSet enabled, Subject primary)
    {
        SubjectManager::shared().setEnabledSubjects(enabled);
        SubjectManager::shared().setActiveSubject(primary);
    }
    // Opens the sheet with the annotation as its starting value and returns null if the host could
    // not open it, so callers assert the result first. Each opening replaces the four spies, so
    // their counts belong to the latest sheet. They are attached after opening and do not count
    // what was emitted before that. The sheet's signals are declared in QML and have no C++ member
    // to point to, hence the string form of SIGNAL.
    std::unique_ptr<QQuickWindow> openSheet(const QString &annotation)
    {
        auto sheet = host.open(u"CaptureToolsSheet.qml"_s, {{u"editAnnotation"_s, annotation}});
        if (sheet) {
            mathPresses = std::make_unique<QSignalSpy>(sheet.get(), SIGNAL(mathEditor()));
            codePresses = std::make_unique<QSignalSpy>(sheet.get(), SIGNAL(codeEditor()));
            annotatePresses = std::make_unique<QSignalSpy>(sheet.get(), SIGNAL(annotate()));
            annotationWrites = std::make_unique<QSignalSpy>(sheet.get(), SIGNAL(editAnnotationChanged()));
            // Only an expectation: if the height never settles the test is marked as failed, but
            // the caller still gets the sheet.
            EXPECT_TRUE(settled(*sheet));
        }
        return sheet;
    }
    // True once the window has taken the height the sheet fitted to its tiles.
    bool settled(QQuickWindow &sheet)
    {
        return QTest::qWaitFor([&] { return sheet.contentItem()->height() == sheet.height(); }, test::waitCeiling());
    }
    QQuickItem *item(QQuickWindow &sheet, const QString &name) { return test::namedItem(sheet, name); }
    // The subject tiles as drawn, left to right and top to bottom.
    QList<QQuickItem *> subjectTiles(QQuickWindow &sheet)
    {
        QList<QQuickItem *> tiles;
        // Children with other names and tiles that are hidden are skipped, so the count is that of
        // the tiles a user could click.
        for (QQuickItem *child : item(sheet, u"subjectGrid"_s)->childItems()) {
            if (child->objectName().startsWith(u"subjectTile:") && child->isVisible())
                tiles.append(child);
        }
        // The order of childItems() need not match the place on screen, so the tiles are sorted by
        // y and then by x. A tile at y 0, x 300 comes before one at y 90, x 0.
        std::sort(tiles.begin(), tiles.end(), [](QQuickItem *a, QQuickItem *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        return tiles;
    }
    // A hidden grid gives an empty list, the same value the table holds for a case without tiles.
    QStringList tileNames(QQuickWindow &sheet)
    {
        QStringList names;
        if (item(sheet, u"subjectGrid"_s)->isVisible()) {
            for (QQuickItem *tile : subjectTiles(sheet))
                names.append(tile->property("title").toString());
        }
        return names;
    }
    QString markedTile(QQuickWindow &sheet)
    {
        for (QQuickItem *tile : subjectTiles(sheet)) {
            if (tile->property("isPrimary").toBool())
                return tile->property("title").toString();
        }
        return {};
    }
    // Visibility is read from the line's container and the text from the item inside it; a hidden
    // container counts as no line.
    QString primaryLine(QQuickWindow &sheet)
    {
        if (!item(sheet, u"primaryLine"_s)->isVisible())
            return {};
        return item(sheet, u"primaryLineText"_s)->property("text").toString();
    }
    // Gives null both when no editor is open and when the property holds something that is not a
    // window.
    QQuickWindow *presentedEditor(QQuickWindow &sheet)
    {
        return qobject_cast<QQuickWindow *>(sheet.property("presentedEditor").value<QObject *>());
    }
    // Opens the notation editor of the subject tile `name`, and waits for it to show.
    QQuickWindow *openSubjectEditor(QQuickWindow &sheet, const QString &name)
    {
        // The tile's object name ends in its displayed title, so callers pass Music or Physics.
        test::clickItem(item(sheet, u"subjectTile:"_s + name));
        // Read directly after the click with no wait, so the sheet has to set the property while
        // it handles the click; only the exposure of the window is waited for.
        QQuickWindow *editor = presentedEditor(sheet);
        if (!editor || !QTest::qWaitForWindowExposed(editor, test::waitCeiling())) {
            // The ASSERT macros need a function returning void, so the failure is recorded here
            // and null is returned for the caller to assert on.
            ADD_FAILURE() << "no editor over the sheet for " << name.toStdString();
            return nullptr;
        }
        return editor;
    }

    test::SheetHost host;
    // Null until openSheet() has succeeded, so a test may use them only after asserting its sheet.
    std::unique_ptr<QSignalSpy> mathPresses, codePresses, annotatePresses, annotationWrites;
};

TEST_F(CaptureToolsSheetTest, ShowsTheSectionsTheSubjectsCallFor)
{
    for (const VisibilityCase &c : visibilityCases()) {
        SCOPED_TRACE(c.name);
        setSubjects(c.enabled, c.primary);
        // A new sheet for each case shows that the state is right from the start; following
        // changes while open has its own test. The window is destroyed at the end of each round.
        auto sheet = openSheet({});
        ASSERT_TRUE(sheet);
        EXPECT_EQ(item(*sheet, u"subjectEditorsHeading"_s)->isVisible(), !c.tiles.isEmpty());
        EXPECT_EQ(item(*sheet, u"subjectEditorsHint"_s)->isVisible(), !c.tiles.isEmpty());
        EXPECT_EQ(tileNames(*sheet), c.tiles);
        EXPECT_EQ(markedTile(*sheet), c.marked);
        EXPECT_EQ(primaryLine(*sheet), c.line);
        // These three tiles do not depend on the subjects and must show even in the case with none
        // enabled.
        for (const char *tile : {"mathTile", "codeTile", "annotateTile"})
            EXPECT_TRUE(item(*sheet, QString::fromLatin1(tile))->isVisible()) << tile;
    }
}

TEST_F(CaptureToolsSheetTest, TwoFullRowsOfFourAndNoScrollingForThem)
{
    auto sheet = openSheet({});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->width(), 400);
    const QList<QQuickItem *> tiles = subjectTiles(*sheet);
    // Fatal, because the loop below indexes all eight tiles.
    ASSERT_EQ(tiles.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Each tile is compared with the first of its row: tile 2 with tile 0, tile 5 with tile 4.
        EXPECT_EQ(tiles[i]->y(), tiles[i < 4 ? 0 : 4]->y()) << i;
        EXPECT_EQ(tiles[i]->width(), tiles[0]->width()) << i;
    }
    EXPECT_LT(tiles[0]->y(), tiles[4]->y());
    // The whole column fits: nothing to scroll to.
    QQuickItem *scroll = item(*sheet, u"toolsScroll"_s);
    EXPECT_LE(scroll->property("contentHeight").toReal(), scroll->height());

    // A lone tile keeps a quarter of the row, and the sheet shrinks to one row.
    const int twoRows = sheet->height();
    const qreal tileWidth = tiles[0]->width(); // the tiles go with the change below
    setSubjects(SubjectSet{Subject::chemistry}, Subject::math);
    // The shrink is awaited before settled(), which could be true at once for the old height of
    // two rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->height() < twoRows; }, test::waitCeiling()));
    EXPECT_TRUE(settled(*sheet));
    EXPECT_LE(scroll->property("contentHeight").toReal(), scroll->height());
    const QList<QQuickItem *> lone = subjectTiles(*sheet);
    ASSERT_EQ(lone.size(), 1);
    EXPECT_EQ(lone[0]->width(), tileWidth);
}

TEST_F(CaptureToolsSheetTest, TheEditorTilesOnlyReportTheChoice)
{
    auto sheet = openSheet(u"Note"_s);
    ASSERT_TRUE(sheet);
    test::clickItem(item(*sheet, u"mathTile"_s));
    test::clickItem(item(*sheet, u"codeTile"_s));
    // The second press shows that a press neither closes the sheet nor disables the tile: each one
    // is reported.
    test::clickItem(item(*sheet, u"codeTile"_s));
    test::clickItem(item(*sheet, u"annotateTile"_s));
    EXPECT_EQ(mathPresses->size(), 1);
    EXPECT_EQ(codePresses->size(), 2);
    EXPECT_EQ(annotatePresses->size(), 1);
    EXPECT_TRUE(sheet->isVisible());
    // Unlike the subject tiles, these open no editor of their own and leave the annotation alone;
    // acting on the signal is up to the receiver.
    EXPECT_TRUE(annotationWrites->isEmpty());
    EXPECT_EQ(sheet->property("editAnnotation").toString(), u"Note"_s);
    EXPECT_EQ(presentedEditor(*sheet), nullptr);
}

TEST_F(CaptureToolsSheetTest, ASubjectTileOpensItsEditorOverTheSheet)
{
    auto sheet = openSheet(u"Note"_s);
    ASSERT_TRUE(sheet);
    QQuickWindow *editor = openSubjectEditor(*sheet, u"Music"_s);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), u"Music Editor"_s);
    // Window modality blocks the windows above it in the transient chain, so the modality means
    // little without the right parent.
    EXPECT_EQ(editor->transientParent(), sheet.get());
    EXPECT_EQ(editor->modality(), Qt::WindowModal);
    // The editor starts empty and does not take over the sheet's annotation, here Note.
    EXPECT_EQ(editor->property("text").toString(), QString());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(annotationWrites->isEmpty());
}

TEST_F(CaptureToolsSheetTest, InsertAppendsWithoutASeparatorAndClosesBothSheets)
{
    auto sheet = openSheet(u"Key of D"_s);
    ASSERT_TRUE(sheet);
    QQuickWindow *editor = openSubjectEditor(*sheet, u"Music"_s);
    ASSERT_TRUE(editor);
    // Becomes null if the editor is deleted, so the wait at the end accepts a destroyed window as
    // well as a hidden one.
    QPointer<QQuickWindow> watched(editor);
    editor->setProperty("text", u"\u266F major"_s);
    test::clickItem(test::namedItem(*editor, u"insertButton"_s));

    // The texts are joined as they stand: Key of D and the sharp sign with major give one word
    // without a space before the sign.
    EXPECT_EQ(sheet->property("editAnnotation").toString(), u"Key of D\u266F major"_s);
    // One change signal means the annotation was written in a single step, with no state in
    // between for a listener to see.
    EXPECT_EQ(annotationWrites->size(), 1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watched || !watched->isVisible(); }, test::waitCeiling()));
}

TEST_F(CaptureToolsSheetTest, ClosingTheEditorWithoutInsertKeepsTheSheetAndTheAnnotation)
{
    auto sheet = openSheet(u"Note"_s);
    ASSERT_TRUE(sheet);
    // Both buttons are tried on one sheet, so the second round also shows that a tile can open its
    // editor again after a cancel.
    for (const QString &button : {u"cancelButton"_s, u"closeButton"_s}) {
        SCOPED_TRACE(button.toStdString());
        QQuickWindow *editor = openSubjectEditor(*sheet, u"Physics"_s);
        ASSERT_TRUE(editor);
        editor->setProperty("text", u"F = ma"_s);
        test::clickItem(test::namedItem(*editor, button));
        // The property has to be null before the next round, or openSubjectEditor() could pick up
        // the old window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return presentedEditor(*sheet) == nullptr; }, test::waitCeiling()));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->property("editAnnotation").toString(), u"Note"_s);
        EXPECT_TRUE(annotationWrites->isEmpty());
    }
}

TEST_F(CaptureToolsSheetTest, ClosingTheSheetClosesTheEditorOverIt)
{
    auto sheet = openSheet({});
    ASSERT_TRUE(sheet);
    // A QPointer, since closing the sheet may delete the editor and a plain pointer would then
    // dangle in the wait.
    QPointer<QQuickWindow> editor = openSubjectEditor(*sheet, u"Chemistry"_s);
    ASSERT_TRUE(editor);
    sheet->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }, test::waitCeiling()));
    EXPECT_TRUE(annotationWrites->isEmpty());
}

TEST_F(CaptureToolsSheetTest, FollowsTheSettingsWhileOpen)
{
    setSubjects(SubjectSet{Subject::math, Subject::physics}, Subject::math);
    auto sheet = openSheet({});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(markedTile(*sheet), u"Math"_s);
    EXPECT_EQ(primaryLine(*sheet), QString());

    // Physics is on already, so this moves the mark and brings up the line; the next call adds a
    // tile without touching either.
    SubjectManager::shared().setActiveSubject(Subject::physics);
    SubjectManager::shared().setSubjectEnabled(Subject::linguistics, true);
    EXPECT_EVENTUALLY_EQ(tileNames(*sheet), (QStringList{u"Math"_s, u"Physics"_s, u"Linguistics"_s}));
    EXPECT_EVENTUALLY_EQ(markedTile(*sheet), u"Physics"_s);
    EXPECT_EVENTUALLY_EQ(primaryLine(*sheet), u"Primary: Physics (change in Settings)"_s);

    // Physics stays primary, but with no subject on both the heading and the line have to go.
    SubjectManager::shared().setEnabledSubjects(SubjectSet());
    EXPECT_EVENTUALLY_FALSE(item(*sheet, u"subjectEditorsHeading"_s)->isVisible());
    EXPECT_EVENTUALLY_FALSE(item(*sheet, u"primaryLine"_s)->isVisible());
}

TEST_F(CaptureToolsSheetTest, ScreenshotWithSeveralSubjectsAndPhysicsPrimary)
{
    // Six subjects in rows of four give a full row and one of two, with a mark and a primary line
    // in the same picture.
    setSubjects(SubjectSet{Subject::math, Subject::chemistry, Subject::physics, Subject::statistics,
                           Subject::programming, Subject::music},
                Subject::physics);
    auto sheet = openSheet({});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(markedTile(*sheet), u"Physics"_s);
    test::saveScreenshot(*sheet, u"capture-tools-sheet"_s);
}

} // namespace
} // namespace quillora
