#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace quillora {

// The twelve languages of the code editor, each with its fence tag, icon, colours
// and snippets. There is no detection: the user picks one.
namespace CodeLanguages {
Q_NAMESPACE
QML_NAMED_ELEMENT(CodeLanguage)

// Declaration order is the order of the language picker.
enum class CodeLanguage {
    swift,
    python,
    javascript,
    typescript,
    java,
    cpp,
    go,
    rust,
    sql,
    shell,
    html,
    css,
};
Q_ENUM_NS(CodeLanguage)
} // namespace CodeLanguages

using CodeLanguages::CodeLanguage;

inline constexpr std::array<CodeLanguage, 12> allCodeLanguages{
    CodeLanguage::swift, CodeLanguage::python, CodeLanguage::javascript, CodeLanguage::typescript,
    CodeLanguage::java,  CodeLanguage::cpp,    CodeLanguage::go,         CodeLanguage::rust,
    CodeLanguage::sql,   CodeLanguage::shell,  CodeLanguage::html,       CodeLanguage::css,
};

// One ready-made piece of code: the chip's text and what it appends.
struct CodeSnippet {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString code MEMBER code CONSTANT)

public:
    QString label;
    QString code;

    friend bool operator==(const CodeSnippet &, const CodeSnippet &) = default;
};

// The name shown everywhere, also the language's identity: "Swift", …, "C++".
QString codeLanguageRawValue(CodeLanguage language);
// The language whose raw value is exactly `raw` (case-sensitive).
std::optional<CodeLanguage> codeLanguageFromRawValue(const QString &raw);
// The fence tag and the extension shown: "py", "rs", "cpp", …
QString codeLanguageFileExtension(CodeLanguage language);
// Its symbol name in the symbol table.
QString codeLanguageIcon(CodeLanguage language);
// Its accent colour, and the colour of its code text on the editor's dark background.
QColor codeLanguageColor(CodeLanguage language);
QColor codeLanguageTextColor(CodeLanguage language);
// Its snippets in chip order.
const QList<CodeSnippet> &codeLanguageSnippets(CodeLanguage language);

} // namespace quillora

Q_DECLARE_METATYPE(quillora::CodeSnippet)
