/*
 * Digs the JSON out of a model's answer and words the error for text that will not decode.
 * jsonReplyCandidate strips the fence markers and passes the rest to extractJSONValue; when that
 * finds no closed value, the whole cleaned text goes on to the parser, so its own message reaches
 * the user through jsonDecodeFailure.
 */
#include "ai/providers/jsonreply.h"

#include "base/graphemes.h"

#include <QStringList>

namespace quillora {

namespace {
// In user-perceived characters, as is each step of the bracket walk.
constexpr qsizetype kSnippetCharacters = 200;
} // namespace

std::optional<QString> extractJSONValue(const QString &text)
{
    // One step of the walk is one user-perceived character.
    const QStringList characters = graphemes(text);
    qsizetype openerIndex = -1;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (characters[i] == u"{" || characters[i] == u"[") {
            openerIndex = i;
            break;
        }
    }
    if (openerIndex < 0)
        return std::nullopt;

    const QString opener = characters[openerIndex];
    const QString closer = opener == u"{" ? QStringLiteral("}") : QStringLiteral("]");
    int depth = 0;
    bool inString = false;
    for (qsizetype i = openerIndex; i < characters.size(); ++i) {
        const QString &character = characters[i];
        // In {"a":"\"}"} the skipped quote leaves the string open, so the brace after it is not
        // counted and the walk ends at the last one.
        if (character == u"\\") {
            ++i; // the escaped character, inside a string or not
        } else if (character == u"\"") {
            inString = !inString;
        } else if (inString) {
            continue;
        } else if (character == opener) {
            // Brackets of the other kind pass uncounted: for [{"a":1}] the depth is 1 from the
            // first bracket to the last.
            ++depth;
        } else if (character == closer) {
            --depth;
            if (depth == 0)
                return characters.mid(openerIndex, i - openerIndex + 1).join(QString());
        }
    }
    return std::nullopt;
}

Result<QByteArray, AIProviderError> jsonReplyCandidate(const QString &text)
{
    QString cleaned = text.trimmed();
    // The longer marker goes first; otherwise its "json" would stay behind in the text.
    cleaned.remove(QStringLiteral("```json"));
    cleaned.remove(QStringLiteral("```"));
    cleaned = cleaned.trimmed();
    const QString candidate = extractJSONValue(cleaned).value_or(cleaned);
    if (candidate.isEmpty())
        return Failure{AIProviderError::decodingError(QStringLiteral("Empty response"))};
    return candidate.toUtf8();
}

AIProviderError jsonDecodeFailure(const char *decoderDescription, const QByteArray &candidate)
{
    const QString snippet = firstGraphemes(QString::fromUtf8(candidate), kSnippetCharacters);
    return AIProviderError::decodingError(QString::fromUtf8(decoderDescription) + QStringLiteral(" — response snippet: ") +
                                          snippet);
}

} // namespace quillora
