/*
 * Builds the canned answers of three AI services: event streams, whole messages, errors and model
 * lists. The stream builders gather pairs of event name and JSON, eventStream joins them into one
 * body, and streamed marks that body as chunked. Errors and model lists become finished responses
 * through jsonResponse, while whole messages come back as bare JSON for the caller to send. No
 * state is kept between calls, so a result depends on the arguments alone.
 */
#include "providerfakes.h"

namespace quillora::test::fakes {

using nlohmann::json;

namespace {
HttpResponse streamed(QByteArray body)
{
    HttpResponse response = HttpResponse::ok(std::move(body), "text/event-stream");
    response.chunked = true;
    // An event longer than 64 bytes is spread over several chunks, so the client has to join them
    // before it can parse the data.
    response.chunkBytes = 64;
    return response;
}

HttpResponse jsonResponse(const json &body, int status)
{
    // dump writes compact JSON with no line breaks and throws on strings that are not valid UTF-8.
    return HttpResponse::json(QByteArray::fromStdString(body.dump()), status);
}
} // namespace

QByteArray eventStream(const std::vector<std::pair<std::string, json>> &events)
{
    QByteArray body;
    for (const auto &[name, data] : events) {
        if (!name.empty())
            body += "event: " + QByteArray::fromStdString(name) + "\n";
        // A JSON string is written raw, so the OpenAI end mark goes out as data: [DONE], without
        // the quotes dump would add. The blank line closes the event, and a raw string must
        // therefore hold no line break.
        body += "data: " + QByteArray::fromStdString(data.is_string() ? data.get<std::string>() : data.dump()) + "\n\n";
    }
    return body;
}

HttpResponse anthropicStream(const std::vector<std::string> &pieces, const std::string &stopReason)
{
    // Block 0 is opened and closed before block 1, which carries the text, so a client that reads
    // block 0 alone would find no answer. Braces cannot express an empty array, hence
    // json::array() for the content.
    std::vector<std::pair<std::string, json>> events = {
        {"message_start",
         {{"type", "message_start"},
          {"message",
           {{"id", "msg_1"}, {"type", "message"}, {"role", "assistant"}, {"model", "claude-sonnet-5-5"},
            {"content", json::array()}, {"stop_reason", nullptr}, {"stop_sequence", nullptr},
            {"usage", {{"input_tokens", 25}, {"output_tokens", 1}}}}}}},
        // A thinking block comes before the text of a model that thinks first.
        {"content_block_start",
         {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "thinking"}, {"thinking", ""}, {"signature", ""}}}}},
        {"content_block_delta",
         {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "thinking_delta"}, {"thinking", "Let me see."}}}}},
        {"content_block_stop", {{"type", "content_block_stop"}, {"index", 0}}},
        {"content_block_start",
         {{"type", "content_block_start"}, {"index", 1}, {"content_block", {{"type", "text"}, {"text", ""}}}}},
        {"ping", {{"type", "ping"}}},
    };
    for (const std::string &piece : pieces)
        events.push_back({"content_block_delta",
                          {{"type", "content_block_delta"}, {"index", 1}, {"delta", {{"type", "text_delta"}, {"text", piece}}}}});
    events.push_back({"content_block_stop", {{"type", "content_block_stop"}, {"index", 1}}});
    // The stop reason comes here, after the blocks; message_start carried null.
    events.push_back({"message_delta",
                      {{"type", "message_delta"},
                       {"delta", {{"stop_reason", stopReason}, {"stop_sequence", nullptr}}},
                       {"usage", {{"output_tokens", 15}}}}});
    events.push_back({"message_stop", {{"type", "message_stop"}}});
    return streamed(eventStream(events));
}

HttpResponse openaiStream(const std::vector<std::string> &pieces, const std::string &finishReason)
{
    const auto chunk = [](json delta, json finish) {
        return json{{"id", "chatcmpl-1"},
                    {"object", "chat.completion.chunk"},
                    {"created", 1765000000},
                    {"model", "gpt-6.2-sol"},
                    {"choices", {{{"index", 0}, {"delta", std::move(delta)}, {"logprobs", nullptr}, {"finish_reason", std::move(finish)}}}}};
    };
    // The role comes first with empty content. Pieces "Hel" and "lo" give five events: the role,
    // two texts, the finish reason and the end mark.
    std::vector<std::pair<std::string, json>> events = {{"", chunk({{"role", "assistant"}, {"content", ""}}, nullptr)}};
    for (const std::string &piece : pieces)
        events.push_back({"", chunk({{"content", piece}}, nullptr)});
    events.push_back({"", chunk(json::object(), finishReason)});
    events.push_back({"", "[DONE]"});
    return streamed(eventStream(events));
}

HttpResponse geminiStream(const std::vector<std::string> &pieces, const std::string &finishReason)
{
    std::vector<std::pair<std::string, json>> events;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        json candidate = {{"content", {{"role", "model"}, {"parts", {{{"text", pieces[i]}}}}}}, {"index", 0}};
        // The finish reason travels with the last piece, so two pieces make two events and the
        // second holds both text and reason.
        if (i + 1 == pieces.size())
            candidate["finishReason"] = finishReason;
        events.push_back({"", {{"candidates", {candidate}}, {"modelVersion", "gemini-3.8-flash"}, {"responseId", "r1"}}});
    }
    // The loop adds nothing for an empty list, so one candidate without content carries the
    // reason.
    if (pieces.empty())
        events.push_back({"", {{"candidates", {{{"finishReason", finishReason}, {"index", 0}}}}}});
    return streamed(eventStream(events));
}

// The thinking block stands first, so a client must look for the text by type and not take the
// first entry.
json anthropicMessage(const std::string &text, const std::string &stopReason)
{
    return {{"id", "msg_1"},
            {"type", "message"},
            {"role", "assistant"},
            {"model", "claude-sonnet-5-5"},
            {"content", {{{"type", "thinking"}, {"thinking", "First, the board."}, {"signature", "sig"}}, {{"type", "text"}, {"text", text}}}},
            {"stop_reason", stopReason},
            {"stop_sequence", nullptr},
            {"usage", {{"input_tokens", 10}, {"output_tokens", 10}}}};
}

json openaiCompletion(const std::string &text, const std::string &finishReason)
{
    return {{"id", "chatcmpl-1"},
            {"object", "chat.completion"},
            {"created", 1765000000},
            {"model", "gpt-6.2-sol"},
            {"choices",
             {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", text}, {"refusal", nullptr}}}, {"logprobs", nullptr}, {"finish_reason", finishReason}}}}};
}

json geminiResponse(const std::string &text, const std::string &finishReason)
{
    return {{"candidates", {{{"content", {{"role", "model"}, {"parts", {{{"text", text}}}}}}, {"finishReason", finishReason}, {"index", 0}}}},
            {"modelVersion", "gemini-3.8-flash"}};
}

HttpResponse anthropicError(int status, const std::string &type, const std::string &message)
{
    return jsonResponse({{"type", "error"}, {"error", {{"type", type}, {"message", message}}}, {"request_id", "req_011"}}, status);
}

// code is passed as JSON, so the caller can give a string, a number or null.
HttpResponse openaiError(int status, const std::string &message, const std::string &type, const json &code)
{
    return jsonResponse({{"error", {{"message", message}, {"type", type}, {"param", nullptr}, {"code", code}}}}, status);
}

// Here status is text for the body; code serves as both the body's code and the HTTP status.
HttpResponse geminiError(int code, const std::string &message, const std::string &status)
{
    return jsonResponse({{"error", {{"code", code}, {"message", message}, {"status", status}}}}, code);
}

HttpResponse anthropicModels(const std::vector<std::string> &ids, bool hasMore)
{
    // Starting from an array makes an empty list [] and not null.
    json data = json::array();
    for (const std::string &id : ids)
        data.push_back({{"type", "model"}, {"id", id}, {"display_name", id}, {"created_at", "2026-09-30T00:00:00Z"}});
    // An empty list has no ends to name, so first_id and last_id become null; front and back must
    // not be called on an empty vector.
    return jsonResponse({{"data", data},
                         {"has_more", hasMore},
                         {"first_id", ids.empty() ? json(nullptr) : json(ids.front())},
                         {"last_id", ids.empty() ? json(nullptr) : json(ids.back())}},
                        200);
}

HttpResponse openaiModels(const std::vector<std::string> &ids)
{
    json data = json::array();
    for (const std::string &id : ids)
        data.push_back({{"id", id}, {"object", "model"}, {"created", 1765000000}, {"owned_by", "system"}});
    return jsonResponse({{"object", "list"}, {"data", data}}, 200);
}

HttpResponse geminiModels(const std::vector<std::pair<std::string, std::vector<std::string>>> &models,
                          const std::string &nextPageToken)
{
    json list = json::array();
    // The name gets the prefix models/ and displayName does not, so a client must strip it to get
    // the bare name.
    for (const auto &[name, methods] : models)
        list.push_back({{"name", "models/" + name},
                        {"displayName", name},
                        {"inputTokenLimit", 1048576},
                        {"outputTokenLimit", 65536},
                        {"supportedGenerationMethods", methods}});
    json page = {{"models", list}};
    if (!nextPageToken.empty())
        page["nextPageToken"] = nextPageToken;
    return jsonResponse(page, 200);
}

} // namespace quillora::test::fakes
