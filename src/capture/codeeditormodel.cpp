/*
 * Keeps the code and the chosen language and derives every other value from them at each read, so
 * the setters' two change signals are enough to refresh the sheet.
 */
#include "capture/codeeditormodel.h"

#include <QVariantMap>

namespace quillora {

void CodeEditorModel::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
}

void CodeEditorModel::setLanguage(CodeLanguage language)
{
    if (language == m_language)
        return;
    m_language = language;
    emit languageChanged();
}

QVariantList CodeEditorModel::languages() const
{
    QVariantList list;
    for (CodeLanguage language : allCodeLanguages)
        list.append(QVariantMap{{QStringLiteral("language"), QVariant::fromValue(language)},
                                {QStringLiteral("name"), codeLanguageRawValue(language)},
                                {QStringLiteral("icon"), codeLanguageIcon(language)}});
    return list;
}

QVariantList CodeEditorModel::snippets() const
{
    QVariantList list;
    for (const CodeSnippet &snippet : codeLanguageSnippets(m_language))
        list.append(QVariant::fromValue(snippet));
    return list;
}

// Goes through setCode so that codeChanged also refreshes the line count and the save state.
void CodeEditorModel::appendSnippet(const CodeSnippet &snippet) { setCode(m_code + snippet.code); }

QString CodeEditorModel::lineCountText() const
{
    // Empty code counts as 1, and two lines that each end in a line feed count as 3.
    return QStringLiteral("%1 lines").arg(m_code.count(u'\n') + 1);
}

QString CodeEditorModel::savedText() const
{
    const QString fence = QStringLiteral("```");
    // Code that already ends in a line feed gets an empty line before the closing fence.
    return fence + fileExtension() + u'\n' + m_code + u'\n' + fence;
}

} // namespace quillora
