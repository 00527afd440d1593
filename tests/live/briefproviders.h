/*
 * Supplies the AI side of the brief tests and the canned replies for it. The constructor first
 * points the providers' settings at the local server and then builds the manager; a test adds
 * keys, sets a reply per path, and afterwards reads the requests the server recorded. The server,
 * the keys and the local runtime's state stay reachable, so a test can change an outcome between
 * two runs of the same manager.
 */
#pragma once

#include "ai/providers/aimanager.h"
#include "ai/providers/keystore.h"
#include "ai/providers/memorykeystore.h"
#include "ai/providers/fakelocalmodelruntime.h"
#include "support/localhttpserver.h"

#include <QSettings>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quillora::test {

// The real providers of a real AIManager, every cloud one sent to a local server that
// answers in its API's shape, keys in memory and a local model runtime that answers at
// once. Made inside a test's home, since the server addresses are user settings.
struct BriefProviders {
    static constexpr const char *anthropicPath = "/v1/messages";
    static constexpr const char *openaiPath = "/v1/chat/completions";

    BriefProviders()
    {
        // The addresses are written before the manager exists, so its providers find them whenever
        // they read them.
        QSettings settings;
        settings.setValue(AnthropicProvider::kBaseUrlSetting, server.baseUrl());
        settings.setValue(OpenAIProvider::kBaseUrlSetting, server.baseUrl());
        settings.setValue(GeminiProvider::kBaseUrlSetting, server.baseUrl());
        auto runtime = std::make_unique<FakeLocalModelRuntime>();
        // The state is fetched before the runtime is moved into the manager; afterwards this
        // shared pointer is the test's way to make answers fail or to count requests.
        local = runtime->state();
        ai = std::make_unique<AIManager>(keys, std::move(runtime));
    }

    void givenKeys(std::initializer_list<QLatin1String> accounts)
    {
        for (QLatin1String account : accounts)
            EXPECT_TRUE(keys.saveAPIKey(account, QStringLiteral("key-") + account).ok());
    }

    // Briefs are asked as streams: the answers come as each API's server-sent events.
    static HttpResponse anthropicAnswer(const std::string &text, int delayMs = 0)
    {
        // Takes data by value to add the type to it. The blank line ends an event, so message_stop
        // becomes "event: message_stop", a data line with {"type":"message_stop"} and an empty
        // line.
        const auto event = [](const char *type, nlohmann::json data) {
            data["type"] = type;
            return std::string("event: ") + type + "\ndata: " + data.dump() + "\n\n";
        };
        const std::string stream =
            event("message_start", {{"message", {{"id", "msg_1"}, {"type", "message"}, {"role", "assistant"}, {"content", nlohmann::json::array()}}}}) +
            event("content_block_start", {{"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}}) +
            event("content_block_delta", {{"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}}) +
            event("content_block_stop", {{"index", 0}}) +
            event("message_delta", {{"delta", {{"stop_reason", "end_turn"}}}}) + event("message_stop", nlohmann::json::object());
        HttpResponse response = HttpResponse::ok(QByteArray::fromStdString(stream), "text/event-stream");
        // A delay keeps the request open long enough for a test to act in the middle of a run.
        response.delayMs = delayMs;
        return response;
    }

    static HttpResponse openaiAnswer(const std::string &text)
    {
        // The finish reason is null while text is still coming and "stop" in the closing chunk,
        // whose delta is empty.
        const auto chunk = [](const nlohmann::json &delta, const nlohmann::json &finish) {
            const nlohmann::json event{{"id", "chatcmpl-1"}, {"object", "chat.completion.chunk"},
                                       {"choices", {{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}}}};
            return "data: " + event.dump() + "\n\n";
        };
        const std::string stream = chunk({{"role", "assistant"}, {"content", text}}, nullptr) +
                                   chunk(nlohmann::json::object(), "stop") + "data: [DONE]\n\n";
        return HttpResponse::ok(QByteArray::fromStdString(stream), "text/event-stream");
    }

    static HttpResponse rateLimited()
    {
        // The error type matters as well as the message: failure texts show it in brackets, as in
        // "Too many requests (rate_limit_error)".
        return HttpResponse::json(R"({"type":"error","error":{"type":"rate_limit_error","message":"Too many requests"}})",
                                  429);
    }

    static HttpResponse serverError()
    {
        return HttpResponse::json(R"({"error":{"message":"The server had an error"}})", 500);
    }

    // The JSON body of the first request sent to `path`.
    nlohmann::json firstBodySentTo(const char *path) const
    {
        // Gives JSON null when nothing was sent there. With exceptions turned off, a body that is
        // not JSON gives a discarded value and does not throw.
        const QList<HttpRequest> sent = server.requestsTo(QString::fromLatin1(path));
        if (sent.isEmpty())
            return nullptr;
        return nlohmann::json::parse(sent.first().body.toStdString(), nullptr, false);
    }

    LocalHttpServer server;
    MemoryKeyStore keys;
    std::shared_ptr<FakeLocalModelRuntime::State> local;
    // Declared last and so destroyed first, while the key store it was built with still exists.
    std::unique_ptr<AIManager> ai;
};

} // namespace quillora::test
