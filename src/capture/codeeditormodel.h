#pragma once

#include "capture/codelanguage.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The state and rules of the code editor sheet: the code being corrected, the
// language chosen for it, and the fenced block that Save hands over. The sheet
// holds one while it is open; every opening starts from the host's text and Swift.
class CodeEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(quillora::CodeLanguages::CodeLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    Q_PROPERTY(QString languageName READ languageName NOTIFY languageChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension NOTIFY languageChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY languageChanged)
    Q_PROPERTY(QColor color READ color NOTIFY languageChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY languageChanged)
    Q_PROPERTY(QVariantList snippets READ snippets NOTIFY languageChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY languageChanged)
    Q_PROPERTY(QString lineCountText READ lineCountText NOTIFY codeChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY codeChanged)

public:
    using QObject::QObject;

    QString code() const { return m_code; }
    void setCode(const QString &code);
    CodeLanguage language() const { return m_language; }
    void setLanguage(CodeLanguage language);

    // The picker's entries, each {language, name, icon}, in order.
    QVariantList languages() const;
    QString languageName() const { return codeLanguageRawValue(m_language); }
    QString fileExtension() const { return codeLanguageFileExtension(m_language); }
    QString icon() const { return codeLanguageIcon(m_language); }
    QColor color() const { return codeLanguageColor(m_language); }
    QColor textColor() const { return codeLanguageTextColor(m_language); }
    QVariantList snippets() const;
    QString saveTitle() const { return QStringLiteral("Save as ") + languageName(); }

    // Puts the snippet's code at the very end, with nothing around it.
    Q_INVOKABLE void appendSnippet(const quillora::CodeSnippet &snippet);

    // "<n> lines", n being the line feeds plus one.
    QString lineCountText() const;
    // False while the code is only white space and line breaks.
    bool canSave() const { return !m_code.trimmed().isEmpty(); }
    // The code as a Markdown fenced block tagged with the extension, nothing after it.
    Q_INVOKABLE QString savedText() const;

signals:
    void codeChanged();
    void languageChanged();

private:
    QString m_code;
    CodeLanguage m_language = CodeLanguage::swift;
};

} // namespace quillora
