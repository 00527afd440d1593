/*
 * Speaks Anthropic's Messages API for the shared cloud provider code: it supplies the headers, the
 * request bodies, the reader for replies and the paging of the model list. Text requests ask for a
 * stream, which the reader takes event by event; image requests do not, and their reply has the
 * shape of a whole message. Both request kinds record their token limit beside the body, so that a
 * cut answer can report the limit it ran into.
 */
#include "ai/providers/anthropicprovider.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace quillora {
namespace {

QString messagesBase() { return ProviderHttpClient::baseUrl(AnthropicProvider::kBaseUrlSetting, AnthropicProvider::kPublicBaseUrl); }

// The status Anthropic answers each error type with, for an error that arrives
// inside a stream, after the 200.
qint64 statusOfErrorType(const std::string &type)
{
    // The numbers feed AIProviderError::isRetryable: an overloaded_error becomes 529 and may be
    // asked again, while a type not listed here becomes 0 and is not.
    if (type == "overloaded_error")
        return 529;
    if (type == "rate_limit_error")
        return 429;
    if (type == "api_error")
        return 500;
    if (type == "timeout_error")
        return 504;
    return 0;
}

// A message, streamed as message_start, content_block_start/delta/stop, message_delta
// (with the stop reason) and message_stop, "ping" between them; an "error" event
// ends it. Only text blocks are the answer: a thinking block comes before them.
class AnthropicAnswerReader final : public AnswerReader {
public:
    using AnswerReader::AnswerReader;

protected:
    // The event's name is ignored because the data repeats it in "type". Types without a branch,
    // such as "ping" or message_start, change nothing.
    void readEvent(const QByteArray &, const nlohmann::json &data) override
    {
        const std::string type = stringMember(data, "type").value_or(std::string());
        if (type == "content_block_start") {
            // value() throws on anything but an object, but a matching type already proves that
            // data is one. It returns a copy, which the const reference keeps alive to the end of
            // the block.
            const nlohmann::json &block = data.value("content_block", nlohmann::json::object());
            if (stringMember(block, "type") == "text")
                appendText(stringMember(block, "text").value_or(std::string()));
        } else if (type == "content_block_delta") {
            const nlohmann::json &delta = data.value("delta", nlohmann::json::object());
            // Deltas of other kinds, such as thinking, are passed over so that they do not mix
            // with the answer.
            if (stringMember(delta, "type") == "text_delta")
                appendText(stringMember(delta, "text").value_or(std::string()));
        } else if (type == "message_delta") {
            // An ordinary stop reason does not end the answer here; message_stop does that. A cut
            // or a refusal marks the end at once.
            readStopReason(data.value("delta", nlohmann::json::object()));
        } else if (type == "message_stop") {
            markEnded();
        } else if (type == "error") {
            const nlohmann::json &error = data.value("error", nlohmann::json::object());
            const std::string errorType = stringMember(error, "type").value_or(std::string());
            // Once this is recorded, take() drops later events and answer() returns this error,
            // even if text had already arrived.
            markFailure(AIProviderError::serviceError(statusOfErrorType(errorType),
                                                      QString::fromStdString(stringMember(error, "message").value_or("")),
                                                      QString::fromStdString(errorType)));
        }
    }

    void readWhole(const nlohmann::json &reply) override
    {
        // A reply that is not an object, or has no content, gives null here and so no text, which
        // answer() reports as an invalid response unless a stop reason says more.
        const nlohmann::json &content = reply.is_object() ? reply.value("content", nlohmann::json()) : nlohmann::json();
        if (content.is_array()) {
            for (const nlohmann::json &block : content) {
                if (stringMember(block, "type") != "text")
                    continue;
                // Several text blocks are joined in order with nothing between them.
                if (std::optional<std::string> text = stringMember(block, "text"))
                    appendText(*text);
            }
        }
        // In a whole message stop_reason stands at the top level, not inside a "delta" as in the
        // stream.
        readStopReason(reply);
    }

private:
    void readStopReason(const nlohmann::json &holder)
    {
        // A missing reason compares unequal to each of these strings, so it leaves the state as it
        // was.
        const std::optional<std::string> reason = stringMember(holder, "stop_reason");
        // Running out of the context window also leaves the answer incomplete, so it is treated
        // like reaching the token limit.
        if (reason == "max_tokens" || reason == "model_context_window_exceeded")
            markCutOff();
        else if (reason == "refusal")
            markBlocked(QStringLiteral("refusal"));
    }
};

} // namespace

AnthropicProvider::AnthropicProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent)
    : CloudProvider(keys, network, apikeyaccount::anthropic, ProviderModels(kModelSetting, kDefaultModel), parent)
{
}

ProviderHttpClient::Headers AnthropicProvider::authHeaders(const QByteArray &key) const
{
    return {{"x-api-key", key}, {"anthropic-version", QByteArray(kApiVersion.data(), kApiVersion.size())}};
}

CloudProvider::Request AnthropicProvider::textRequest(const QString &model, const QString &system,
                                                      const QString &prompt, std::optional<int> maxTokens) const
{
    // The same number goes into the body and into tokenLimit. If they differed, a cut answer would
    // report the wrong limit and generateJSON would multiply the wrong number for its second
    // request.
    const int limit = maxTokens.value_or(kMaxTokens);
    Request request;
    request.url = QUrl(messagesBase() + QStringLiteral("/v1/messages"));
    request.tokenLimit = limit;
    // The body is a function that owns copies of its texts, so it can run after this method's
    // arguments are gone.
    request.body = [model = model.toStdString(), system = system.toStdString(), prompt = prompt.toStdString(), limit] {
        return nlohmann::json{
            {"model", model},
            {"max_tokens", limit},
            {"system", system},
            {"messages", nlohmann::json::array({{{"role", "user"}, {"content", prompt}}})},
            {"stream", true},
        };
    };
    return request;
}

CloudProvider::Request AnthropicProvider::imageRequest(const QString &model, const QString &system,
                                                       const QByteArray &imageBase64, const QByteArray &mediaType,
                                                       const QString &instruction) const
{
    Request request = Request::forImage(QUrl(messagesBase() + QStringLiteral("/v1/messages")), kVisionMaxTokens);
    // The Qt values are captured as they are and converted only when the body is built; since they
    // share their data, holding the image here does not duplicate its bytes.
    request.body = [model, system, imageBase64, mediaType, instruction] {
        nlohmann::json image = {
            {"type", "image"},
            {"source", {{"type", "base64"}, {"media_type", mediaType.toStdString()}, {"data", imageBase64.toStdString()}}},
        };
        // The image comes before the instruction that refers to it, both in one user message.
        nlohmann::json content =
            nlohmann::json::array({std::move(image), {{"type", "text"}, {"text", instruction.toStdString()}}});
        return nlohmann::json{
            {"model", model.toStdString()},
            {"max_tokens", kVisionMaxTokens},
            {"system", system.toStdString()},
            {"messages", nlohmann::json::array({{{"role", "user"}, {"content", std::move(content)}}})},
        };
    };
    return request;
}

std::unique_ptr<AnswerReader> AnthropicProvider::makeReader(int tokenLimit) const
{
    return std::make_unique<AnthropicAnswerReader>(tokenLimit);
}

// Both status and code must match, so a 404 without Anthropic's error code, from a proxy for
// example, is not blamed on the model.
bool AnthropicProvider::refusesModel(const AIProviderError &error) const
{
    // The messages path is fixed, so a "not found" is the model: "model: claude-…".
    return error.statusCode == 404 && error.code == QLatin1String("not_found_error");
}

QUrl AnthropicProvider::modelPageUrl(const QString &pageToken) const
{
    QUrl url(messagesBase() + QStringLiteral("/v1/models"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1000"));
    // The first page is asked for without a token; later ones pass the last_id that readModelPage
    // took from the page before.
    if (!pageToken.isEmpty())
        query.addQueryItem(QStringLiteral("after_id"), pageToken);
    url.setQuery(query);
    return url;
}

CloudProvider::ModelPage AnthropicProvider::readModelPage(const nlohmann::json &page) const
{
    ModelPage read;
    const nlohmann::json &data = page.is_object() ? page.value("data", nlohmann::json()) : nlohmann::json();
    if (data.is_array()) {
        // An entry without a string "id" is skipped, and the rest of the page is still read.
        for (const nlohmann::json &model : data)
            if (std::optional<std::string> id = stringMember(model, "id"))
                read.models.append(QString::fromStdString(*id));
    }
    // The order of the tests matters: indexing a const JSON object needs the key to exist, and
    // get<bool> throws on another type.
    const bool hasMore = page.is_object() && page.contains("has_more") && page["has_more"].is_boolean() &&
                         page["has_more"].get<bool>();
    // last_id is used only when more pages follow, since a final page can name one too and would
    // lead to a needless request.
    if (hasMore)
        read.nextPage = QString::fromStdString(stringMember(page, "last_id").value_or(std::string()));
    return read;
}

} // namespace quillora
