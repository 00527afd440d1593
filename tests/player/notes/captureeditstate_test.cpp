/*
 * Drives the edit state of one captured frame the way a user would: begin, type or take text from
 * a sheet, then save, cancel or drop. Saving hands both texts to a callback, which the fixture
 * collects in reports, and a changed annotation also becomes a correction row in the database. The
 * tests compare those two results and the sheet flags. Subjects and corrections are real objects
 * over temporary storage, so the last step, a vision prompt built from a saved correction, can be
 * checked as well.
 */
#include "capture/formulacorrectionservice.h"
#include "capture/subjectmanager.h"
#include "capture/visionprompts.h"
#include "player/notes/captureeditstate.h"
#include "store/storefixture.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;
using Sheet = CaptureEditState::Sheet;

// What one save handed to the callback. An absent text and an empty one compare as different,
// which matters because a cleared field must arrive as absent.
struct Report {
    std::optional<QString> annotation;
    std::optional<QString> ocrText;
    bool operator==(const Report &) const = default;
};

// GoogleTest uses this to print a failed comparison. Quotes set an empty text apart from the word
// absent.
std::ostream &operator<<(std::ostream &out, const Report &report)
{
    const auto text = [](const std::optional<QString> &value) {
        return value ? '"' + value->toStdString() + '"' : std::string("absent");
    };
    return out << '(' << text(report.annotation) << ", " << text(report.ocrText) << ')';
}

// One capture's row state over a real store and the real correction service, with
// a subject manager of its own; what the row reports is collected.
class CaptureEditTest : public test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The service works on the fixture's database, so the rows it inserts are the ones
        // stored() reads back.
        corrections = std::make_unique<FormulaCorrectionService>(*db);
        // A settings file in the temporary home keeps the active subject apart from any real
        // settings.
        subjects = std::make_unique<SubjectManager>(
            std::make_unique<QSettings>(home.path() + u"/subjects.ini"_s, QSettings::IniFormat));
    }

    // The state refers to the fixture's services and its callback to the fixture itself, so it
    // must not outlive them; the tests hold it in a local variable.
    std::unique_ptr<CaptureEditState> makeState(std::optional<QString> ocrText, std::optional<QString> annotation)
    {
        CapturedFrame frame{u"shot"_s, u"video-1"_s, 12, home.path() + u"/shot.png"_s, ocrText, annotation, 1};
        // Mind the order: the callback receives the annotation first and the OCR text second,
        // while makeState takes them the other way round.
        return std::make_unique<CaptureEditState>(
            frame, *corrections, *subjects,
            [this](const std::optional<QString> &a, const std::optional<QString> &o) { reports.push_back({a, o}); });
    }
    // A failed read comes back as an empty list. The limit of 100 is far above the single row a
    // case leaves.
    std::vector<FormulaCorrection> stored() { return db->fetchRecentFormulaCorrections(100).valueOr({}); }

    std::unique_ptr<FormulaCorrectionService> corrections;
    std::unique_ptr<SubjectManager> subjects;
    std::vector<Report> reports;
};

// The row a save should leave. aiOutput is the annotation as it was before the edit, absent when
// the capture had none, and userCorrected is the text as saved.
struct ExpectedCorrection {
    std::optional<QString> ocrText;
    std::optional<QString> aiOutput;
    QString userCorrected;
};

TEST_F(CaptureEditTest, SaveReportsBothTextsAndStoresACorrectionOnlyForAChangedAnnotation)
{
    // One edit from begin to its end. An empty reported means the callback must not run; an empty
    // correction means no row may be stored.
    struct Case {
        const char *name;
        std::optional<QString> storedOcr;
        std::optional<QString> storedAnnotation;
        Subject primary;
        // What the user does between begin and Save (or Cancel).
        std::function<void(CaptureEditState &)> edit;
        bool saves;
        std::optional<Report> reported;
        std::optional<ExpectedCorrection> correction;
    };
    const Case cases[] = {
        {"both fields cleared", u"E=mc2"_s, u"$$E = mc^2$$"_s, Subject::math,
         [](CaptureEditState &s) {
             // Spaces, tabs and the wide space U+2003 alone count as nothing, so the annotation is
             // reported as absent. Clearing it leaves no correction row, although the text did
             // change.
             s.setEditAnnotation(u" \t\u2003"_s);
             s.setEditOCR(u""_s);
         },
         true, Report{std::nullopt, std::nullopt}, std::nullopt},
        {"annotation left as stored", u"E=mc2"_s, u"$$E = mc^2$$"_s, Subject::math, [](CaptureEditState &) {},
         true, Report{u"$$E = mc^2$$"_s, u"E=mc2"_s}, std::nullopt},
        {"first annotation of a capture without one", u"E=mc2"_s, std::nullopt, Subject::math,
         [](CaptureEditState &s) { s.setEditAnnotation(u"$$E = mc^2$$"_s); }, true,
         Report{u"$$E = mc^2$$"_s, u"E=mc2"_s}, ExpectedCorrection{u"E=mc2"_s, std::nullopt, u"$$E = mc^2$$"_s}},
        {"typed text is saved untrimmed; a line break is content", std::nullopt, u"$$x$$"_s, Subject::math,
         [](CaptureEditState &s) {
             // Blankness is only a test, not a trim: the outer spaces and the tab are reported and
             // stored as typed. A lone line break does not count as blank, so the OCR field keeps
             // it.
             s.setEditAnnotation(u"  $$y$$\t"_s);
             s.setEditOCR(u"\n"_s);
         },
         true, Report{u"  $$y$$\t"_s, u"\n"_s}, ExpectedCorrection{std::nullopt, u"$$x$$"_s, u"  $$y$$\t"_s}},
        {"the overlay's description goes on a new line", u"ocr"_s, u"$$x$$"_s, Subject::math,
         [](CaptureEditState &s) {
             // The overlay is reached through the tools sheet, so that has to be open first;
             // openFromToolsSheet does nothing without it.
             s.openToolsSheet();
             s.openFromToolsSheet(Sheet::Annotation);
             s.takeAnnotationDescription(u"Arrow pointing to the pivot"_s);
         },
         true, Report{u"$$x$$\nArrow pointing to the pivot"_s, u"ocr"_s},
         ExpectedCorrection{u"ocr"_s, u"$$x$$"_s, u"$$x$$\nArrow pointing to the pivot"_s}},
        {"the overlay's description becomes the whole text", u"ocr"_s, std::nullopt, Subject::math,
         [](CaptureEditState &s) {
             // There is no annotation to separate from, so the description goes in without a line
             // break before it.
             s.openToolsSheet();
             s.openFromToolsSheet(Sheet::Annotation);
             s.takeAnnotationDescription(u"Box around the axis"_s);
         },
         true, Report{u"Box around the axis"_s, u"ocr"_s},
         ExpectedCorrection{u"ocr"_s, std::nullopt, u"Box around the axis"_s}},
        {"the code editor's block lands in the OCR field", u"print(1"_s, u"A loop"_s, Subject::programming,
         [](CaptureEditState &s) {
             // With programming as the subject the button opens the code editor, whose text goes
             // to the OCR field. The annotation stays "A loop", so no correction is stored.
             s.pressSubjectButton();
             // A failed ASSERT leaves only this lambda; the loop below still carries on with the
             // case.
             ASSERT_TRUE(s.showCodeEditor());
             s.takeCodeEditorText(u"```py\nprint(1)\n```"_s);
         },
         true, Report{u"A loop"_s, u"```py\nprint(1)\n```"_s}, std::nullopt},
        {"the math editor's text replaces the annotation", u"ocr"_s, u"$$x$$"_s, Subject::math,
         [](CaptureEditState &s) {
             s.pressSubjectButton();
             ASSERT_TRUE(s.showMathEditor());
             s.takeMathEditorText(u"$$x^2$$"_s);
         },
         true, Report{u"$$x^2$$"_s, u"ocr"_s}, ExpectedCorrection{u"ocr"_s, u"$$x$$"_s, u"$$x^2$$"_s}},
        {"Physics primary: its editor opens on the annotation and Insert replaces it", u"ocr"_s, u"F = m a"_s,
         Subject::physics,
         [](CaptureEditState &s) {
             // The annotation is checked while the editor is up, before its text replaces it.
             // Dropping the spaces in "F = m a" is enough of a change to store a correction.
             s.pressSubjectButton();
             ASSERT_TRUE(s.showSubjectEditor());
             EXPECT_EQ(s.subjectEditorSubject(), Subject::physics);
             EXPECT_EQ(s.editAnnotation(), u"F = m a"_s) << "the editor starts from the field";
             s.takeSubjectEditorText(u"F = ma"_s);
         },
         true, Report{u"F = ma"_s, u"ocr"_s}, ExpectedCorrection{u"ocr"_s, u"F = m a"_s, u"F = ma"_s}},
        {"Cancel after an editor", u"ocr"_s, u"$$x$$"_s, Subject::math,
         [](CaptureEditState &s) {
             // Both fields are altered before Cancel, so a leak of either one would show up as a
             // report or a row.
             s.pressSubjectButton();
             s.takeMathEditorText(u"$$changed$$"_s);
             s.setEditOCR(u"changed too"_s);
         },
         false, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one report list, so what the previous case left is
        // removed first; the counts below expect at most one of each.
        raw("DELETE FROM formula_corrections");
        reports.clear();
        // Has to come before begin, which fixes the subject that the button will open.
        subjects->setActiveSubject(c.primary);
        auto state = makeState(c.storedOcr, c.storedAnnotation);
        state->begin();
        ASSERT_TRUE(state->isEditing());
        c.edit(*state);
        EXPECT_FALSE(state->hasOpenSheet()) << "each sheet closes when it hands its text back";
        if (c.saves)
            state->save();
        else
            state->cancel();
        EXPECT_FALSE(state->isEditing());

        // ASSERT and not EXPECT, because front() below must not be called on an empty list.
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(reports.front(), *c.reported);
        }
        const std::vector<FormulaCorrection> rows = stored();
        ASSERT_EQ(rows.size(), c.correction ? 1u : 0u);
        if (c.correction) {
            EXPECT_EQ(rows.front().ocrText, c.correction->ocrText);
            EXPECT_EQ(rows.front().aiOutput, c.correction->aiOutput);
            EXPECT_EQ(rows.front().userCorrected, c.correction->userCorrected);
            EXPECT_EQ(rows.front().videoId, u"video-1"_s);
        }
        // The record is never written here, and the next edit starts from it again.
        EXPECT_EQ(state->frame().annotation, c.storedAnnotation);
        // Even after a save the fields start from the frame the state was given: it reports the
        // new texts but does not adopt them. Absent texts show as empty fields.
        state->begin();
        EXPECT_EQ(state->editAnnotation(), c.storedAnnotation.value_or(QString()));
        EXPECT_EQ(state->editOCR(), c.storedOcr.value_or(QString()));
    }
}

TEST_F(CaptureEditTest, AFailingCorrectionInsertStillReportsAndLeavesEditMode)
{
    // The trigger makes the insert fail while the table stays readable, so the empty result at the
    // end means that no row was stored.
    raw("CREATE TRIGGER refuse BEFORE INSERT ON formula_corrections BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto state = makeState(u"ocr"_s, u"$$x$$"_s);
    state->begin();
    state->setEditAnnotation(u"$$y$$"_s);
    state->save();
    // The report has to go out although the correction was refused; otherwise a failing side
    // record would lose the user's text.
    EXPECT_EQ(reports, (std::vector<Report>{{u"$$y$$"_s, u"ocr"_s}}));
    EXPECT_FALSE(state->isEditing());
    EXPECT_TRUE(stored().empty());
}

TEST_F(CaptureEditTest, ASavedAnnotationIsTheFirstExampleOfTheNextVisionPrompt)
{
    // The three texts differ so that each can be found in its own place in the prompt: the OCR
    // input, the earlier output and the corrected output.
    auto state = makeState(u"x2 + y2"_s, u"$$x2 + y2$$"_s);
    state->begin();
    state->setEditAnnotation(u"$$x^2 + y^2$$"_s);
    state->save();
    // Built after the save, over the same correction service, so the example can come only from
    // the row just stored.
    const QString prompt = VisionPrompts(*subjects, *corrections).buildVisionSystemPrompt();
    EXPECT_TRUE(prompt.contains(u"Example 1:\n  OCR input: x2 + y2\n  Your previous output (WRONG): $$x2 + y2$$\n"
                                u"  Correct output: $$x^2 + y^2$$\n"_s))
        << prompt.toStdString();
}

TEST_F(CaptureEditTest, TheSubjectButtonOpensThePrimarySubjectsEditorAsItWasWhenEditingBegan)
{
    struct Case {
        Subject primary;
        Sheet opens;
        const char *name;
        const char *icon;
    };
    // Math and programming have editors of their own; chemistry and music share the subject editor
    // and are told apart by subjectEditorSubject.
    const Case cases[] = {
        {Subject::math, Sheet::MathEditor, "Math", "function"},
        {Subject::programming, Sheet::CodeEditor, "Code", "chevron.left.forwardslash.chevron.right"},
        {Subject::chemistry, Sheet::SubjectEditor, "Chemistry", "flask"},
        {Subject::music, Sheet::SubjectEditor, "Music", "music.note"},
    };
    // Turns the separate flags into a single sheet, or nothing when none is up, so that a wrong
    // sheet is named by one comparison.
    const auto openSheet = [](const CaptureEditState &s) -> std::optional<Sheet> {
        if (s.showMathEditor())
            return Sheet::MathEditor;
        if (s.showCodeEditor())
            return Sheet::CodeEditor;
        if (s.showSubjectEditor())
            return Sheet::SubjectEditor;
        if (s.showAnnotation())
            return Sheet::Annotation;
        if (s.showToolsSheet())
            return Sheet::Tools;
        return std::nullopt;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        subjects->setActiveSubject(c.primary);
        auto state = makeState(u"ocr"_s, u"$$x$$"_s);
        // Pressed before begin on purpose: outside edit mode the button must have no effect.
        state->pressSubjectButton();
        EXPECT_FALSE(state->hasOpenSheet()) << "no sheet outside edit mode";
        state->begin();
        // A change in the settings window meanwhile leaves the button as it was drawn.
        subjects->setActiveSubject(c.primary == Subject::math ? Subject::physics : Subject::math);
        // Name, icon and the sheet opened all have to come from the subject at begin. With math,
        // for instance, the active subject is physics by now, yet the math editor must open.
        EXPECT_EQ(state->subjectButtonName(), QString::fromUtf8(c.name));
        EXPECT_EQ(state->subjectButtonIcon(), QString::fromUtf8(c.icon));
        state->pressSubjectButton();
        EXPECT_EQ(openSheet(*state), c.opens);
        if (c.opens == Sheet::SubjectEditor) {
            EXPECT_EQ(state->subjectEditorSubject(), c.primary);
        }
    }
}

TEST_F(CaptureEditTest, SheetsOpenOneAtATimeAndClosingOneUnsavedChangesNothing)
{
    auto state = makeState(u"ocr"_s, u"$$x$$"_s);
    // Counts change signals, which shows whether a switch between sheets happens in one step or
    // two.
    QSignalSpy sheets(state.get(), &CaptureEditState::sheetsChanged);
    state->begin();

    // A tools-sheet tile: the tools sheet goes and the editor comes in one change.
    state->openToolsSheet();
    // Forgets the signal from opening the tools sheet, so the count below covers the switch alone.
    sheets.clear();
    state->openFromToolsSheet(Sheet::MathEditor);
    EXPECT_EQ(sheets.size(), 1);
    EXPECT_FALSE(state->showToolsSheet());
    EXPECT_TRUE(state->showMathEditor());
    // The tools sheet is already gone: its late close leaves the math editor up, and
    // text for a sheet that is not up is not taken.
    state->dismiss(Sheet::Tools);
    state->takeCodeEditorText(u"stray"_s);
    EXPECT_TRUE(state->showMathEditor());
    // The stray code text would have landed in this field had it been taken.
    EXPECT_EQ(state->editOCR(), u"ocr"_s);
    // Closing a sheet without handing over text leaves the annotation as it was at begin.
    state->dismiss(Sheet::MathEditor);
    EXPECT_FALSE(state->hasOpenSheet());
    EXPECT_EQ(state->editAnnotation(), u"$$x$$"_s);

    // The tools sheet's own subject Insert appends straight to the field.
    state->openToolsSheet();
    // Setting the field does not close the tools sheet, so it is dismissed by itself afterwards,
    // and the appended text has to survive that.
    state->setEditAnnotation(state->editAnnotation() + u"\\hbar"_s);
    state->dismiss(Sheet::Tools);
    EXPECT_EQ(state->editAnnotation(), u"$$x$$\\hbar"_s);

    // A tile that only the tools sheet has does nothing without it.
    state->openFromToolsSheet(Sheet::CodeEditor);
    EXPECT_FALSE(state->hasOpenSheet());

    // The capture leaves the list with a sheet up: the sheet closes, edit mode ends,
    // nothing is reported.
    state->openToolsSheet();
    // Unlike save, this ends the edit without calling the callback, and unlike the cancel cases
    // above it happens with a sheet still up.
    state->drop();
    EXPECT_FALSE(state->hasOpenSheet());
    EXPECT_FALSE(state->isEditing());
    EXPECT_TRUE(reports.empty());
}

TEST_F(CaptureEditTest, BeginKeepsTheShownTextsAndASecondBeginKeepsTheTyping)
{
    auto state = makeState(u"ocr"_s, std::nullopt);
    // Both display flags are set before begin, so the checks after it show that entering edit mode
    // does not reset them.
    state->setShowRawOCR(true);
    state->setShowFullText(true);
    state->begin();
    EXPECT_EQ(state->editAnnotation(), QString());
    EXPECT_TRUE(state->showRawOCR());
    EXPECT_TRUE(state->showFullText());
    state->setEditAnnotation(u"typed"_s);
    // Were the fields loaded again here, "typed" would be replaced by the stored annotation, which
    // is absent and so shows as empty.
    state->begin();
    EXPECT_EQ(state->editAnnotation(), u"typed"_s) << "a double click while editing loses nothing";
    state->cancel();
    EXPECT_TRUE(state->showRawOCR()) << "the Raw OCR field stays open for the next edit";
}

} // namespace
} // namespace quillora
