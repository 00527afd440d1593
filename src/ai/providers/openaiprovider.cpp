/*
 * Builds the JSON requests for OpenAI's Chat Completions endpoint, reads the answers back and
 * filters the account's model list. A request carries its body as a function that builds the JSON
 * when called and holds its own copies of the inputs, so it depends on neither the provider nor
 * the caller's strings. Text requests ask for a stream, which the reader takes in as deltas; image
 * requests ask for none, so their answer is one whole message. Both forms end in the same reading
 * of the first choice.
 */
#include "ai/providers/openaiprovider.h"

#include <nlohmann/json.hpp>

namespace quillora {
namespace {

QString openaiBase() { return ProviderHttpClient::baseUrl(OpenAIProvider::kBaseUrlSetting, OpenAIProvider::kPublicBaseUrl); }

// A chat completion, streamed as chunks whose first choice carries a delta of the
// content and, in the last, the finish reason, then "data: [DONE]"; or whole.
class OpenAIAnswerReader final : public AnswerReader {
public:
    using AnswerReader::AnswerReader;

protected:
    // The marker is not valid JSON, so it is compared as text, white space around it ignored.
    bool readEndMarker(const QByteArray &data) override
    {
        if (data.trimmed() != "[DONE]")
            return false;
        markEnded();
        return true;
    }

    void readEvent(const QByteArray &, const nlohmann::json &chunk) override
    {
        // Once a stream has begun its HTTP status can no longer change, so a later failure arrives
        // as an event of its own. Such an event carries no choice to read.
        if (chunk.is_object() && chunk.contains("error")) {
            const nlohmann::json &error = chunk["error"];
            markFailure(AIProviderError::serviceError(0, QString::fromStdString(stringMember(error, "message").value_or("")),
                                                      QString::fromStdString(stringMember(error, "code").value_or(""))));
            return;
        }
        readChoice(firstChoice(chunk), "delta");
    }

    void readWhole(const nlohmann::json &reply) override { readChoice(firstChoice(reply), "message"); }

private:
    // Gives an empty object when there is no choice, as in a chunk whose "choices" is an empty
    // array; readChoice then finds neither text nor finish reason and changes nothing. The key is
    // checked first because operator[] on a const JSON object must not be asked for a missing one.
    static nlohmann::json firstChoice(const nlohmann::json &holder)
    {
        if (!holder.is_object() || !holder.contains("choices") || !holder["choices"].is_array() ||
            holder["choices"].empty())
            return nlohmann::json::object();
        return holder["choices"].front();
    }

    // The text is taken before the finish reason because one choice can hold both: a whole reply
    // with the content "Hi" and the reason "length" first appends "Hi", then is marked as cut off.
    void readChoice(const nlohmann::json &choice, const char *messageKey)
    {
        if (!choice.is_object())
            return;
        if (choice.contains(messageKey))
            if (std::optional<std::string> content = stringMember(choice[messageKey], "content"))
                appendText(*content);
        // An empty optional equals no string, so a chunk without a reason falls through all the
        // branches and the answer stays open. Any reason not named here, such as "stop", counts as
        // a normal end.
        const std::optional<std::string> reason = stringMember(choice, "finish_reason");
        if (reason == "length")
            markCutOff();
        else if (reason == "content_filter")
            markBlocked(QStringLiteral("content_filter"));
        else if (reason)
            markEnded();
    }
};

} // namespace

OpenAIProvider::OpenAIProvider(KeyStore &keys, QNetworkAccessManager &network, QObject *parent)
    : CloudProvider(keys, network, apikeyaccount::openai, ProviderModels(kModelSetting, kDefaultModel), parent)
{
}

ProviderHttpClient::Headers OpenAIProvider::authHeaders(const QByteArray &key) const
{
    return {{"Authorization", "Bearer " + key}};
}

CloudProvider::Request OpenAIProvider::textRequest(const QString &model, const QString &system, const QString &prompt,
                                                   std::optional<int> maxTokens) const
{
    Request request;
    request.url = QUrl(openaiBase() + QStringLiteral("/v1/chat/completions"));
    // With no limit this is 0 and the body leaves the field out; with a limit of 500 both carry
    // 500.
    request.tokenLimit = maxTokens.value_or(0);
    // The system message goes even when the instructions are empty.
    request.body = [model = model.toStdString(), system = system.toStdString(), prompt = prompt.toStdString(),
                    maxTokens] {
        nlohmann::json body = {
            {"model", model},
            {"messages", nlohmann::json::array({
                             {{"role", "system"}, {"content", system}},
                             {{"role", "user"}, {"content", prompt}},
                         })},
            {"stream", true},
        };
        if (maxTokens)
            body["max_completion_tokens"] = *maxTokens;
        return body;
    };
    return request;
}

CloudProvider::Request OpenAIProvider::imageRequest(const QString &model, const QString &system,
                                                    const QByteArray &imageBase64, const QByteArray &mediaType,
                                                    const QString &instruction) const
{
    Request request = Request::forImage(QUrl(openaiBase() + QStringLiteral("/v1/chat/completions")), kVisionMaxTokens);
    // The Qt values captured here share their data with the caller's, so the long data URL takes
    // memory only once the function runs.
    request.body = [model, system, imageBase64, mediaType, instruction] {
        std::string dataUrl = "data:" + mediaType.toStdString() + ";base64,";
        dataUrl.append(imageBase64.constData(), size_t(imageBase64.size()));
        // Moved from one JSON value into the next, so the picture's text is not copied at each
        // level.
        nlohmann::json image = {{"type", "image_url"}, {"image_url", {{"url", std::move(dataUrl)}}}};
        nlohmann::json content =
            nlohmann::json::array({std::move(image), {{"type", "text"}, {"text", instruction.toStdString()}}});
        return nlohmann::json{
            {"model", model.toStdString()},
            {"messages", nlohmann::json::array({
                             {{"role", "system"}, {"content", system.toStdString()}},
                             {{"role", "user"}, {"content", std::move(content)}},
                         })},
            // Reasoning models refuse the older "max_tokens".
            {"max_completion_tokens", kVisionMaxTokens},
        };
    };
    return request;
}

std::unique_ptr<AnswerReader> OpenAIProvider::makeReader(int tokenLimit) const
{
    return std::make_unique<OpenAIAnswerReader>(tokenLimit);
}

// Only the error's code decides: a 404 with another code, say from a mistyped base address, does
// not count as a refused model.
bool OpenAIProvider::refusesModel(const AIProviderError &error) const
{
    return error.code == QLatin1String("model_not_found");
}

QUrl OpenAIProvider::modelPageUrl(const QString &) const { return QUrl(openaiBase() + QStringLiteral("/v1/models")); }

CloudProvider::ModelPage OpenAIProvider::readModelPage(const nlohmann::json &page) const
{
    // The list holds every model of the account; those that cannot chat are left out.
    static const char *const notForChat[] = {"embedding", "tts", "whisper", "dall-e", "moderation", "transcribe",
                                             "realtime", "audio", "image", "davinci", "babbage", "search"};
    ModelPage read;
    // Both branches make a temporary, which the reference keeps alive to the end of the function.
    // A page that is no object, or has no "data", gives null and so an empty list.
    const nlohmann::json &data = page.is_object() ? page.value("data", nlohmann::json()) : nlohmann::json();
    if (!data.is_array())
        return read;
    for (const nlohmann::json &model : data) {
        const std::optional<std::string> id = stringMember(model, "id");
        if (!id)
            continue;
        // A word rules the id out wherever it stands in it: "gpt-4o-mini-transcribe" goes because
        // of "transcribe", "gpt-4o" stays. The comparison is case-sensitive.
        const bool chats = std::none_of(std::begin(notForChat), std::end(notForChat),
                                        [&](const char *word) { return id->find(word) != std::string::npos; });
        if (chats)
            read.models.append(QString::fromStdString(*id));
    }
    read.models.sort();
    return read;
}

} // namespace quillora
