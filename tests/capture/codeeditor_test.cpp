/*
 * Checks the code editor from the bottom up: the table of languages and snippets, then the model
 * that holds code and language, then the QML sheet over a host window. Code typed or appended
 * stays as it is when the language changes; the language decides the snippets offered, the save
 * title and the tag of the saved block. Saving wraps the code in a fenced block and reports it
 * through the save signal, while closing in another way reports nothing.
 */
#include "capture/codeeditormodel.h"
#include "sheethost.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;
using Lang = CodeLanguage;

// Keeps the order of the snippet list, so comparing the result also checks the order of the chips.
QStringList labels(Lang language)
{
    QStringList list;
    for (const CodeSnippet &snippet : codeLanguageSnippets(language))
        list.append(snippet.label);
    return list;
}

// Returns a reference into the language's own list, which therefore has to outlive the call. For
// an unknown label the failure is recorded and a static empty snippet is returned, so the
// reference stays valid and the test runs on.
const CodeSnippet &snippet(Lang language, const QString &label)
{
    for (const CodeSnippet &entry : codeLanguageSnippets(language)) {
        if (entry.label == label)
            return entry;
    }
    static const CodeSnippet none;
    ADD_FAILURE() << "no snippet " << label.toStdString();
    return none;
}

// Every language must survive the round trip through its raw value. The match is exact: C++ is
// accepted, but c++ differs in case, Python with a trailing space is refused, and cpp is a file
// extension and not a raw value.
TEST(CodeLanguage, RawValuesAreTheOnlyNamesAccepted)
{
    for (Lang language : allCodeLanguages)
        EXPECT_EQ(codeLanguageFromRawValue(codeLanguageRawValue(language)), language);
    EXPECT_EQ(codeLanguageFromRawValue(u"C++"_s), Lang::cpp);
    for (const QString &other : {u"c++"_s, u"Python "_s, u""_s, u"swift"_s, u"cpp"_s})
        EXPECT_EQ(codeLanguageFromRawValue(other), std::nullopt) << other.toStdString();
}

TEST(CodeLanguage, TypeScriptBorrowsFromJavaScriptButKeepsItsColourAndTag)
{
    // Snippets and icon are shared with JavaScript; the colour and the extension, which tags the
    // saved block, are TypeScript's own.
    EXPECT_EQ(codeLanguageSnippets(Lang::typescript), codeLanguageSnippets(Lang::javascript));
    EXPECT_EQ(codeLanguageIcon(Lang::typescript), u"j.square"_s);
    EXPECT_EQ(codeLanguageIcon(Lang::javascript), u"j.square"_s);
    EXPECT_EQ(codeLanguageColor(Lang::typescript), QColor::fromRgbF(0.2f, 0.5f, 0.9f));
    EXPECT_EQ(codeLanguageFileExtension(Lang::typescript), u"ts"_s);
    EXPECT_EQ(codeLanguageTextColor(Lang::java), QColor::fromRgbF(1.0f, 0.8f, 0.8f));
}

TEST(CodeLanguage, SnippetListsAndTheirExactTexts)
{
    EXPECT_EQ(codeLanguageSnippets(Lang::swift).size(), 10);
    EXPECT_EQ(codeLanguageSnippets(Lang::python).size(), 10);
    EXPECT_EQ(codeLanguageSnippets(Lang::javascript).size(), 10);
    // These eight share one set of labels in one order, though the code behind a label differs by
    // language.
    for (Lang language : {Lang::java, Lang::cpp, Lang::go, Lang::rust, Lang::sql, Lang::shell, Lang::html, Lang::css})
        EXPECT_EQ(labels(language), QStringList({u"if"_s, u"for"_s, u"func"_s, u"class"_s, u"//"_s}))
            << codeLanguageRawValue(language).toStdString();

    struct Case {
        Lang language;
        QString label;
        QString code;
    };
    // Spaces count in these texts: import ends in one so that a name can follow, and the Rust if
    // has two before its brace, leaving a gap for the condition.
    const Case cases[] = {
        {Lang::swift, u"async"_s, u"Task {\n    await \n}"_s},
        {Lang::swift, u"switch"_s, u"switch value {\ncase .a:\n    break\n}"_s},
        {Lang::swift, u"print"_s, u"print(\"\")"_s},
        {Lang::python, u"class"_s, u"class ClassName:\n    def __init__(self):\n        pass"_s},
        {Lang::python, u"import"_s, u"import "_s},
        {Lang::python, u"print"_s, u"print(f\"\")"_s},
        {Lang::javascript, u"const"_s, u"const name = "_s},
        {Lang::javascript, u"class"_s, u"class Name {\n    constructor() {\n    }\n}"_s},
        {Lang::rust, u"if"_s, u"if  {\n    \n}"_s},
        {Lang::css, u"//"_s, u"// "_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // Compared as std::string so that GoogleTest prints both texts readably when they differ.
        EXPECT_EQ(snippet(c.language, c.label).code.toStdString(), c.code.toStdString());
    }
    for (Lang language : allCodeLanguages) {
        for (const CodeSnippet &entry : codeLanguageSnippets(language)) {
            // Snippets are appended without a separator, so a line break at either end would end
            // up in the user's code; indents are made of spaces, not tabs.
            EXPECT_FALSE(entry.code.startsWith(u'\n') || entry.code.endsWith(u'\n')) << entry.label.toStdString();
            EXPECT_FALSE(entry.code.contains(u'\t')) << entry.label.toStdString();
        }
    }
}

// The block is the opening fence with the extension, a line break, the code untouched, a line
// break and the closing fence. Nothing is trimmed: code with two line breaks at each end is saved
// with three there, one of them from the fence. Backticks inside the code are not escaped.
TEST(CodeEditorModel, TheSavedBlockIsTaggedWithTheExtension)
{
    struct Case {
        const char *name;
        Lang language;
        QString code;
        QString saved;
    };
    const Case cases[] = {
        {"python, one line", Lang::python, u"print(x)"_s, u"```py\nprint(x)\n```"_s},
        {"rust", Lang::rust, u"fn main() {}"_s, u"```rs\nfn main() {}\n```"_s},
        {"shell", Lang::shell, u"ls -la"_s, u"```sh\nls -la\n```"_s},
        {"c++", Lang::cpp, u"int x;"_s, u"```cpp\nint x;\n```"_s},
        {"javascript", Lang::javascript, u"f()"_s, u"```js\nf()\n```"_s},
        {"typescript", Lang::typescript, u"f()"_s, u"```ts\nf()\n```"_s},
        {"blank lines stay inside", Lang::python, u"\n\nx = 1\n\n"_s, u"```py\n\n\nx = 1\n\n\n```"_s},
        {"backticks taken over", Lang::swift, u"let s = \"```\""_s, u"```swift\nlet s = \"```\"\n```"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CodeEditorModel model;
        model.setCode(c.code);
        // Set after the code, so the check of code() below also shows that choosing a language
        // does not rewrite the text.
        model.setLanguage(c.language);
        EXPECT_EQ(model.savedText().toStdString(), c.saved.toStdString());
        EXPECT_EQ(model.code(), c.code);
    }
    CodeEditorModel model;
    model.setCode(u"print(x)"_s);
    // A new model starts with Swift, before any language is chosen.
    EXPECT_EQ(model.language(), Lang::swift);
    EXPECT_EQ(model.saveTitle(), u"Save as Swift"_s);
    model.setLanguage(Lang::python);
    EXPECT_EQ(model.saveTitle(), u"Save as Python"_s);
    // One line of code gives two line breaks, one after the tag and one before the closing fence.
    EXPECT_EQ(model.savedText().count(u'\n'), 2);
    model.setLanguage(Lang::cpp);
    EXPECT_EQ(model.saveTitle(), u"Save as C++"_s);
    EXPECT_EQ(model.code(), u"print(x)"_s);
}

TEST(CodeEditorModel, LineCountAndSaveFollowTheText)
{
    struct Case {
        QString code;
        QString lines;
        bool canSave;
    };
    // The count is the number of line feeds plus one, so empty text has one line and x with a line
    // feed has two. A lone carriage return does not count, and the label keeps its plural for one.
    // Saving needs at least one character that is not white space, whatever the count.
    const Case cases[] = {
        {u""_s, u"1 lines"_s, false},
        {u"  \n \n"_s, u"3 lines"_s, false},
        {u"\t\r\n"_s, u"2 lines"_s, false},
        {u"x"_s, u"1 lines"_s, true},
        {u"x\n"_s, u"2 lines"_s, true},
        {u"a\rb"_s, u"1 lines"_s, true},
        {u"a\nb\nc"_s, u"3 lines"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        CodeEditorModel model;
        model.setCode(c.code);
        EXPECT_EQ(model.lineCountText(), c.lines);
        EXPECT_EQ(model.canSave(), c.canSave);
    }
}

TEST(CodeEditorModel, SnippetsAppendAtTheVeryEnd)
{
    CodeEditorModel model;
    model.setCode(u"let x = 1"_s);
    model.setLanguage(Lang::python);
    model.appendSnippet(snippet(Lang::python, u"import"_s));
    model.appendSnippet(snippet(Lang::python, u"import"_s));
    // No space or line break is put between the parts: the first import touches the 1, and the gap
    // after it is the snippet's own trailing space.
    EXPECT_EQ(model.code(), u"let x = 1import import "_s);
}

class CodeEditorViewTest : public ::testing::Test {
protected:
    // Each opening replaces the spy, so saves counts only for the latest sheet and stays null
    // until one has opened.
    std::unique_ptr<QQuickWindow> openSheet(const QString &code)
    {
        auto sheet = host.open(u"CodeEditorView.qml"_s, {{u"code"_s, code}});
        if (sheet)
            saves = std::make_unique<QSignalSpy>(sheet.get(), SIGNAL(save(QString)));
        return sheet;
    }
    QQuickItem *item(QQuickWindow &sheet, const QString &name) { return test::namedItem(sheet, name); }
    // Opens the picker, waits for the entry and clicks it. A failed ASSERT leaves only this
    // helper, so the calling test goes on with the old language.
    void pickLanguage(QQuickWindow &sheet, const QString &name)
    {
        test::clickItem(item(sheet, u"languagePicker"_s));
        QQuickItem *entry = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up again at each poll, since the entry may not exist until the popup has
                // been built; a height above zero means it has been laid out and can be clicked.
                entry = test::findItem(sheet, u"language:"_s + name);
                return entry && entry->isVisible() && entry->height() > 0;
            },
            test::waitCeiling()));
        QTest::qWait(250); // the popup's opening transition
        test::clickItem(entry);
        // Lets pending events run, so that the sheet has taken the choice before the caller reads
        // it.
        QTest::qWait(50);
    }

    test::SheetHost host;
    std::unique_ptr<QSignalSpy> saves;
};

TEST_F(CodeEditorViewTest, AChipAppendsAtTheEndAndTheLanguageRenamesSave)
{
    const QString recognised = u"let total = items.reduce(0, +)"_s;
    auto sheet = openSheet(recognised);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(550, 480));
    EXPECT_EQ(sheet->title(), u"Code Editor"_s);
    EXPECT_EQ(item(*sheet, u"saveButton"_s)->property("text").toString(), u"Save as Swift"_s);
    QQuickItem *field = item(*sheet, u"codeField"_s);
    field->forceActiveFocus();
    // The cursor is put at the start on purpose: the chip must still append at the end and leave
    // the cursor at 0.
    field->setProperty("cursorPosition", 0);
    test::clickItem(item(*sheet, u"snippet:print"_s));
    EXPECT_EQ(field->property("text").toString(), recognised + u"print(\"\")"_s);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 0);
    EXPECT_EQ(item(*sheet, u"lineCount"_s)->property("text").toString(), u"1 lines"_s);
    test::saveScreenshot(*sheet, u"code-editor-swift"_s);

    pickLanguage(*sheet, u"Rust"_s);
    EXPECT_EQ(item(*sheet, u"saveButton"_s)->property("text").toString(), u"Save as Rust"_s);
    EXPECT_EQ(item(*sheet, u"fileExtension"_s)->property("text").toString(), u"rs"_s);
    // The snippet added under Swift stays as it is under Rust; only the title, the extension and
    // the chips change.
    EXPECT_EQ(field->property("text").toString(), recognised + u"print(\"\")"_s);
    EXPECT_TRUE(item(*sheet, u"snippet:func"_s));

    test::clickItem(item(*sheet, u"saveButton"_s));
    ASSERT_EQ(saves->size(), 1);
    // First argument of the first signal: the whole fenced block, already tagged rs, and not the
    // bare code.
    EXPECT_EQ(saves->at(0).at(0).toString(), u"```rs\n"_s + recognised + u"print(\"\")\n```"_s);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(CodeEditorViewTest, CancelAndTheCloseButtonReturnNothing)
{
    for (const char *button : {"cancelButton", "closeButton"}) {
        SCOPED_TRACE(button);
        const QString hostText = u"SELECT 1"_s;
        auto sheet = openSheet(hostText);
        ASSERT_TRUE(sheet);
        // Changes the text first, so that closing has an edit to throw away.
        test::clickItem(item(*sheet, u"snippet:class"_s));
        test::clickItem(item(*sheet, QString::fromLatin1(button)));
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(saves->isEmpty());
        EXPECT_EQ(hostText, u"SELECT 1"_s);
    }
}

TEST_F(CodeEditorViewTest, ScreenshotsOfPythonAndOfAnEmptyEditor)
{
    auto sheet = openSheet(u"def area(r):\n    return 3.14159 * r ** 2\n"_s);
    ASSERT_TRUE(sheet);
    pickLanguage(*sheet, u"Python"_s);
    EXPECT_TRUE(item(*sheet, u"snippet:list comp"_s));
    test::saveScreenshot(*sheet, u"code-editor-python"_s);

    // Opened while the first sheet is still there; an empty text still counts as one line, but it
    // cannot be saved.
    auto empty = openSheet({});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(item(*empty, u"saveButton"_s)->isEnabled());
    EXPECT_EQ(item(*empty, u"lineCount"_s)->property("text").toString(), u"1 lines"_s);
    test::saveScreenshot(*empty, u"code-editor-empty"_s);
}

} // namespace
} // namespace quillora
