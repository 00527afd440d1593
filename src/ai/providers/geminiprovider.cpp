/*
 * Speaks Gemini's REST format for CloudProvider: it builds the addresses and JSON bodies, reads
 * answers and picks usable models from the model list. Text requests go to the streaming method
 * and image requests to the one that answers whole. Both kinds of reply have the same shape, so
 * one reader handles a stream's chunks and a complete response alike. Model names lose their
 * "models/" prefix both when listed and when put into an address, so either spelling works as the
 * chosen model.
 */
#include "ai/providers/geminiprovider.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace quillora {
namespace {

QString geminiBase() { return ProviderHttpClient::baseUrl(GeminiProvider::kBaseUrlSetting, GeminiProvider::kPublicBaseUrl); }

// The model's part of the address: the list names models "models/<name>", and a name
// typed in Settings is percent-encoded, so it can never reach another path.
QUrl methodUrl(const QString &model, const char *method)
{
    // "models/abc", " abc " and "abc" lead to the same address, ending in "/v1beta/models/abc:"
    // and the method. A slash inside the name becomes "%2F" and so stays within its path segment.
    QString name = model.trimmed();
    if (name.startsWith(QStringLiteral("models/")))
        name = name.sliced(7);
    return QUrl(geminiBase() + QStringLiteral("/v1beta/models/") + QString::fromLatin1(QUrl::toPercentEncoding(name)) +
                u':' + QLatin1String(method));
}

// A GenerateContentResponse, whole or as each chunk of a stream: every text part of
// the first candidate (thoughts aside) is the answer; the candidate's finishReason
// ends it, and a promptFeedback.blockReason says the prompt itself was blocked.
class GeminiAnswerReader final : public AnswerReader {
public:
    using AnswerReader::AnswerReader;

protected:
    void readEvent(const QByteArray &, const nlohmann::json &chunk) override { readWhole(chunk); }

    // The order matters: an error or a blocked prompt ends the reading first, then text is
    // collected, and the finish reason comes last because the final chunk can carry both text and
    // reason.
    void readWhole(const nlohmann::json &response) override
    {
        if (!response.is_object())
            return;
        if (response.contains("error")) {
            const nlohmann::json &error = response["error"];
            // The type is checked before the number is taken, since get would throw on anything
            // else. An error without an integer code is recorded with status 0.
            const qint64 status = error.is_object() && error.value("code", nlohmann::json()).is_number_integer()
                                      ? error["code"].get<qint64>()
                                      : 0;
            markFailure(AIProviderError::serviceError(status, QString::fromStdString(stringMember(error, "message").value_or("")),
                                                      QString::fromStdString(stringMember(error, "status").value_or(""))));
            return;
        }
        if (response.contains("promptFeedback")) {
            // A reason with a message reads like "SAFETY: message", one without it just "SAFETY".
            if (std::optional<std::string> reason = stringMember(response["promptFeedback"], "blockReason")) {
                QString said = QString::fromStdString(*reason);
                if (std::optional<std::string> message = stringMember(response["promptFeedback"], "blockReasonMessage"))
                    said += QStringLiteral(": ") + QString::fromStdString(*message);
                markBlocked(said);
                return;
            }
        }
        // A member that is absent becomes a null value here, which is not an array, so a chunk
        // without candidates adds nothing and leaves the answer open.
        const nlohmann::json candidates = response.value("candidates", nlohmann::json());
        if (!candidates.is_array() || candidates.empty() || !candidates.front().is_object())
            return;
        const nlohmann::json &candidate = candidates.front();
        const nlohmann::json content = candidate.value("content", nlohmann::json());
        const nlohmann::json parts = content.is_object() ? content.value("parts", nlohmann::json()) : nlohmann::json();
        if (parts.is_array()) {
            for (const nlohmann::json &part : parts) {
                // Comparing with true, not converting, means a "thought" of some other type counts
                // as false and does not throw.
                const bool thought = part.is_object() && part.value("thought", nlohmann::json(false)) == true;
                std::optional<std::string> text = stringMember(part, "text");
                if (text && !thought)
                    appendText(*text);
            }
        }
        // Chunks before the last usually carry no finish reason. The empty optional then matches
        // none of the branches, and the answer stays unfinished. A reason not named here, such as
        // "SAFETY", is treated as a block and passed on by name.
        const std::optional<std::string> reason = stringMember(candidate, "finishReason");
        if (reason == "MAX_TOKENS")
            markCutOff();
        else if (reason == "STOP" || reason == "FINISH_REASON_UNSPECIFIED")
            markEnded();
        else if (reason)
            markBlocked(QString::fromStdString(*reason));
    }
};

} // namespace

GeminiProvider::GeminiProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent)
    : CloudProvider(keys, network, apikeyaccount::gemini, ProviderModels(kModelSetting, kDefaultModel), parent)
{
}

// The key travels in a header and not in the address, which keeps it out of the logged URL.
ProviderHttpClient::Headers GeminiProvider::authHeaders(const QByteArray &key) const { return {{"x-goog-api-key", key}}; }

CloudProvider::Request GeminiProvider::textRequest(const QString &model, const QString &system, const QString &prompt,
                                                   std::optional<int> maxTokens) const
{
    Request request;
    request.url = methodUrl(model, "streamGenerateContent");
    // Makes the service stream server-sent events, the form askOnce's event reader takes apart;
    // without it the stream would come as one JSON array.
    request.url.setQuery(QStringLiteral("alt=sse"));
    // Zero stands for no limit, matching the body below, which then leaves out generationConfig.
    request.tokenLimit = maxTokens.value_or(0);
    // The texts are captured by value because the body is built later, after this method has
    // returned.
    request.body = [system = system.toStdString(), prompt = prompt.toStdString(), maxTokens] {
        // The arrays are spelled out because nested braces holding a name and a value would
        // otherwise be read as an object. The first entry becomes {"system_instruction": {"parts":
        // [{"text": …}]}}.
        nlohmann::json body = {
            {"system_instruction", {{"parts", nlohmann::json::array({{{"text", system}}})}}},
            {"contents", nlohmann::json::array({{
                             {"role", "user"},
                             {"parts", nlohmann::json::array({{{"text", prompt}}})},
                         }})},
        };
        if (maxTokens)
            body["generationConfig"] = {{"maxOutputTokens", *maxTokens}};
        return body;
    };
    return request;
}

CloudProvider::Request GeminiProvider::imageRequest(const QString &model, const QString &system,
                                                    const QByteArray &imageBase64, const QByteArray &mediaType,
                                                    const QString &instruction) const
{
    // No token limit is given, so wholeAnswerTimeout allows ten spans of silence for the answer.
    Request request = Request::forImage(methodUrl(model, "generateContent"));
    // The Qt values are shared cheaply on capture, and the costly copy of the image into a
    // std::string happens inside the builder, which exchange runs on a worker thread.
    request.body = [system, imageBase64, mediaType, instruction] {
        nlohmann::json image = {{"inline_data", {{"mime_type", mediaType.toStdString()}, {"data", imageBase64.toStdString()}}}};
        return nlohmann::json{
            {"system_instruction", {{"parts", nlohmann::json::array({{{"text", system.toStdString()}}})}}},
            {"contents", nlohmann::json::array({{
                             {"role", "user"},
                             {"parts", nlohmann::json::array({std::move(image), {{"text", instruction.toStdString()}}})},
                         }})},
        };
    };
    return request;
}

std::unique_ptr<AnswerReader> GeminiProvider::makeReader(int tokenLimit) const
{
    return std::make_unique<GeminiAnswerReader>(tokenLimit);
}

// Both the status and the code must match, so a 404 with another code keeps the service's own
// error.
bool GeminiProvider::refusesModel(const AIProviderError &error) const
{
    // "models/… is not found for API version v1beta, or is not supported for generateContent."
    return error.statusCode == 404 && error.code == QLatin1String("NOT_FOUND");
}

QUrl GeminiProvider::modelPageUrl(const QString &pageToken) const
{
    QUrl url(geminiBase() + QStringLiteral("/v1beta/models"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("1000"));
    if (!pageToken.isEmpty())
        query.addQueryItem(QStringLiteral("pageToken"), pageToken);
    url.setQuery(query);
    return url;
}

CloudProvider::ModelPage GeminiProvider::readModelPage(const nlohmann::json &page) const
{
    ModelPage read;
    // The empty next page in this result also ends the loop in listModels.
    if (!page.is_object())
        return read;
    const nlohmann::json models = page.value("models", nlohmann::json());
    if (models.is_array()) {
        for (const nlohmann::json &model : models) {
            const std::optional<std::string> name = stringMember(model, "name");
            // Calling value on something other than an object would throw, so a malformed entry
            // gets a null list and is skipped below.
            const nlohmann::json methods = model.is_object() ? model.value("supportedGenerationMethods", nlohmann::json())
                                                             : nlohmann::json();
            // Only models that offer "generateContent" are kept, which leaves out those that serve
            // embeddings alone.
            const bool generates = methods.is_array() &&
                                   std::find(methods.begin(), methods.end(), "generateContent") != methods.end();
            if (!name || !generates)
                continue;
            QString id = QString::fromStdString(*name);
            if (id.startsWith(QStringLiteral("models/")))
                id = id.sliced(7);
            read.models.append(id);
        }
    }
    // A missing token becomes an empty string, the sign of the last page.
    read.nextPage = QString::fromStdString(stringMember(page, "nextPageToken").value_or(std::string()));
    return read;
}

} // namespace quillora
