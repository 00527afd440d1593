#include "transcription/cleantranscripttext.h"

#include <QRegularExpression>

namespace quillora {

QString cleanTranscriptText(const QString &text)
{
    // One compiled set per thread: live-stream windows are cleaned on worker threads.
    thread_local const QRegularExpression specialToken(QStringLiteral(R"(<\|.*?\|>)"));
    thread_local const QRegularExpression unclosedToken(QStringLiteral(R"(<\|[^>]*>)"));
    thread_local const QRegularExpression bracketedTag(QStringLiteral(R"(\[[^\]]+\])"));
    // Unicode white space, as the recogniser's texts may hold no-break and ideographic spaces.
    thread_local const QRegularExpression whiteSpace(QStringLiteral(R"(\s+)"),
                                                     QRegularExpression::UseUnicodePropertiesOption);

    QString cleaned = text;
    cleaned.remove(specialToken);
    cleaned.remove(unclosedToken);
    cleaned.remove(bracketedTag);
    cleaned.replace(whiteSpace, QStringLiteral(" "));
    return cleaned.trimmed();
}

} // namespace quillora
