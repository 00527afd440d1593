#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillora {

// What a capture's annotation holds, for its badge and the style of its lines.
enum class AnnotationKind { Formula, Chart, Code, Text };

// The first that holds: "$$" or "\begin{" anywhere gives a formula, a leading code
// fence code, a mention of a chart word (in any case, even inside a longer word) a
// chart when the text is shorter than 400 characters; everything else is text.
AnnotationKind classifyAnnotation(const QString &annotation);

// The annotation cut at its "$$" markers, each piece trimmed and read as LaTeX;
// empty pieces dropped. The same for every kind.
QStringList annotationDisplayLines(const QString &annotation);

// A recognised line worth a preview: at least four words of two or more characters
// between single spaces, at least 20 characters, and at least 60% letters.
// Characters are counted as the user sees them (a base with its marks, a whole emoji).
bool isReadableOCRLine(const QString &line);

// The first two readable lines of a recognised text joined by " · ", or nothing
// when no line is readable.
std::optional<QString> cleanedOCRPreview(const QString &ocrText);

// The words of a recognised text, between white space of any kind.
int ocrWordCount(const QString &ocrText);

// The capture row's rules for QML, as the singleton `CaptureRowRules`.
class CaptureRowRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The kind as "formula", "chart", "code" or "text".
    Q_INVOKABLE QString annotationKind(const QString &annotation) const;
    Q_INVOKABLE QString badgeIcon(const QString &kind) const;
    Q_INVOKABLE QString badgeLabel(const QString &kind) const;
    Q_INVOKABLE QStringList displayLines(const QString &annotation) const { return annotationDisplayLines(annotation); }
    // The preview, or an empty text when there is none.
    Q_INVOKABLE QString ocrPreview(const QString &ocrText) const { return cleanedOCRPreview(ocrText).value_or(QString()); }
    // "Hide text" while the whole text shows, else "Show all text (<n> words)".
    Q_INVOKABLE QString fullTextToggleText(const QString &ocrText, bool showingFullText) const;
};

} // namespace quillora
