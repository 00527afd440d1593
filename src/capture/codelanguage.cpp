/*
 * Holds the editor's languages in one constant table and answers the public lookups from it.
 * Lookups by language go through spec(), which indexes the table by enum value, while the reverse
 * lookup scans the raw values. An accent colour is either fixed or resolved against the tool
 * sheets' palette at each call. Snippets come from four shared lists, built from the character
 * tables on first use.
 */
#include "capture/codelanguage.h"

#include "capture/toolsheetstyle.h"

#include <variant>

namespace quillora {
namespace {

using Name = SystemColors::Name;

// Channels run from 0 to 1, as QColor::fromRgbF takes them; 0.8 is 204 on the 0 to 255 scale.
struct Rgb {
    double red, green, blue;
};

// A fixed sRGB triple, or one of the named hues.
using LanguageColor = std::variant<Rgb, Name>;

// Names the snippet table a language offers. Languages may share one: TypeScript uses the
// JavaScript table, and Java through CSS use the generic one.
enum class SnippetList { swift, python, javascript, generic };

// The strings are decoded as Latin-1, so text beyond ASCII in a UTF-8 source would come out
// garbled.
struct LanguageSpec {
    CodeLanguage language;
    const char *rawValue;
    const char *fileExtension;
    const char *icon;
    LanguageColor color;
    // Always a fixed triple, so unlike the accent colour it cannot follow the palette.
    Rgb textColor;
    SnippetList snippets;
};

// Rows must follow the enum's declaration order, since spec() does not compare the language field:
// python is 1 and reads the second row. A new language needs its row at the matching position
// here, besides its entries in the enum and in allCodeLanguages.
const LanguageSpec kLanguages[] = {
    {CodeLanguage::swift, "Swift", "swift", "swift", Name::Orange, {1.0, 0.8, 0.6}, SnippetList::swift},
    {CodeLanguage::python, "Python", "py", "chevron.left.forwardslash.chevron.right", Rgb{0.3, 0.7, 0.3},
     {0.7, 1.0, 0.7}, SnippetList::python},
    {CodeLanguage::javascript, "JavaScript", "js", "j.square", Name::Yellow, {1.0, 1.0, 0.7},
     SnippetList::javascript},
    {CodeLanguage::typescript, "TypeScript", "ts", "j.square", Rgb{0.2, 0.5, 0.9}, {1.0, 1.0, 0.7},
     SnippetList::javascript},
    {CodeLanguage::java, "Java", "java", "cup.and.saucer", Rgb{0.9, 0.3, 0.2}, {1.0, 0.8, 0.8}, SnippetList::generic},
    {CodeLanguage::cpp, "C++", "cpp", "c.square", Rgb{0.4, 0.5, 0.8}, {0.8, 0.8, 1.0}, SnippetList::generic},
    {CodeLanguage::go, "Go", "go", "g.square", Name::Cyan, {0.7, 1.0, 1.0}, SnippetList::generic},
    {CodeLanguage::rust, "Rust", "rs", "r.square", Rgb{0.8, 0.4, 0.2}, {1.0, 0.8, 0.7}, SnippetList::generic},
    {CodeLanguage::sql, "SQL", "sql", "cylinder", Rgb{0.6, 0.6, 0.9}, {0.85, 0.85, 1.0}, SnippetList::generic},
    {CodeLanguage::shell, "Shell", "sh", "terminal", Name::Green, {0.7, 1.0, 0.7}, SnippetList::generic},
    {CodeLanguage::html, "HTML", "html", "chevron.left.slash.chevron.right", Rgb{0.9, 0.4, 0.2}, {1.0, 0.85, 0.8},
     SnippetList::generic},
    {CodeLanguage::css, "CSS", "css", "paintbrush", Rgb{0.3, 0.5, 0.9}, {0.8, 0.9, 1.0}, SnippetList::generic},
};

// The value must be a declared enumerator, as the index is not checked.
const LanguageSpec &spec(CodeLanguage language) { return kLanguages[std::size_t(language)]; }

QColor toColor(Rgb rgb) { return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue)); }

// The raw form of a CodeSnippet, held as character pointers so that the tables can be constexpr;
// toSnippets() makes the QStrings.
struct SnippetText {
    const char *label;
    const char *code;
};

// Four spaces per level; trailing spaces are part of the text.
constexpr SnippetText kSwift[] = {
    {"func", "func name() {\n    \n}"},
    {"if let", "if let value = optional {\n    \n}"},
    {"guard", "guard condition else {\n    return\n}"},
    {"struct", "struct Name {\n    \n}"},
    {"class", "class Name {\n    \n}"},
    {"enum", "enum Name {\n    case value\n}"},
    {"for in", "for item in collection {\n    \n}"},
    {"switch", "switch value {\ncase .a:\n    break\n}"},
    {"async", "Task {\n    await \n}"},
    {"print", "print(\"\")"},
};

// Blocks hold "pass" because Python does not accept an empty body.
constexpr SnippetText kPython[] = {
    {"def", "def function_name():\n    pass"},
    {"class", "class ClassName:\n    def __init__(self):\n        pass"},
    {"if", "if condition:\n    pass"},
    {"for", "for item in collection:\n    pass"},
    {"try", "try:\n    pass\nexcept Exception as e:\n    pass"},
    {"with", "with open('file') as f:\n    pass"},
    {"lambda", "lambda x: x"},
    {"list comp", "[x for x in range(10)]"},
    {"import", "import "},
    {"print", "print(f\"\")"},
};

// The "map" entry starts with a dot so that, appended, it continues the expression the code ends
// with.
constexpr SnippetText kJavaScript[] = {
    {"const", "const name = "},
    {"function", "function name() {\n    \n}"},
    {"=>", "const fn = () => {\n    \n}"},
    {"async", "async function name() {\n    \n}"},
    {"class", "class Name {\n    constructor() {\n    }\n}"},
    {"if", "if (condition) {\n    \n}"},
    {"for", "for (let i = 0; i < n; i++) {\n    \n}"},
    {"map", ".map((item) => {\n    \n})"},
    {"try", "try {\n    \n} catch (err) {\n    \n}"},
    {"log", "console.log()"},
};

// The keyword and two spaces leave room for a name or a condition.
constexpr SnippetText kGeneric[] = {
    {"if", "if  {\n    \n}"},
    {"for", "for  {\n    \n}"},
    {"func", "func  {\n    \n}"},
    {"class", "class  {\n    \n}"},
    {"//", "// "},
};

// N is deduced from the array, so tables of different lengths, ten entries or five, share this one
// function. The table's order is kept and becomes the chip order.
template <std::size_t N>
QList<CodeSnippet> toSnippets(const SnippetText (&texts)[N])
{
    QList<CodeSnippet> snippets;
    for (const SnippetText &text : texts)
        snippets.append({QString::fromLatin1(text.label), QString::fromLatin1(text.code)});
    return snippets;
}

} // namespace

QString codeLanguageRawValue(CodeLanguage language) { return QString::fromLatin1(spec(language).rawValue); }

std::optional<CodeLanguage> codeLanguageFromRawValue(const QString &raw)
{
    for (const LanguageSpec &language : kLanguages) {
        // The whole name must match: "C++" finds cpp, while "c++" and the extension "cpp" find
        // nothing.
        if (raw == QLatin1String(language.rawValue))
            return language.language;
    }
    return std::nullopt;
}

QString codeLanguageFileExtension(CodeLanguage language) { return QString::fromLatin1(spec(language).fileExtension); }

QString codeLanguageIcon(CodeLanguage language) { return QString::fromLatin1(spec(language).icon); }

QColor codeLanguageColor(CodeLanguage language)
{
    const LanguageColor &color = spec(language).color;
    // get_if gives null when the variant holds a fixed triple. As there are just two alternatives,
    // the std::get below then always finds an Rgb.
    if (const auto *named = std::get_if<Name>(&color))
        return SystemColors::color(*named, ToolSheetStyle::palette());
    return toColor(std::get<Rgb>(color));
}

QColor codeLanguageTextColor(CodeLanguage language) { return toColor(spec(language).textColor); }

const QList<CodeSnippet> &codeLanguageSnippets(CodeLanguage language)
{
    // All four lists are built on the first call, whatever the language, and live until the
    // program ends, so the returned reference stays valid for callers.
    static const QList<CodeSnippet> swift = toSnippets(kSwift);
    static const QList<CodeSnippet> python = toSnippets(kPython);
    static const QList<CodeSnippet> javascript = toSnippets(kJavaScript);
    static const QList<CodeSnippet> generic = toSnippets(kGeneric);
    switch (spec(language).snippets) {
    case SnippetList::swift:
        return swift;
    case SnippetList::python:
        return python;
    case SnippetList::javascript:
        return javascript;
    case SnippetList::generic:
        // Leaves the switch for the final return, which gives the function a result on every path.
        // Without a default label, compilers can warn about a new list that has no case.
        break;
    }
    return generic;
}

} // namespace quillora
