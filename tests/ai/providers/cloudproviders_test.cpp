/*
 * Runs one set of tests against three cloud AI providers, with what sets them apart held in a
 * table. A ProviderCase gives the factory, key account, address setting, path and the expected
 * request and reply shapes. The fixture points that setting at a local HTTP server and builds the
 * provider; a test then stores a key, sets a reply, calls generate, and checks both the returned
 * Result and what the server recorded. The two tests at the end need no server and check
 * addresses, names and key accounts.
 */
#include "ai/providers/anthropicprovider.h"
#include "ai/providers/geminiprovider.h"
#include "ai/providers/memorykeystore.h"
#include "ai/providers/openaiprovider.h"

#include "support/localhttpserver.h"
#include "support/logcapture.h"
#include "support/temphome.h"
#include "ai/awaittask.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTcpServer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quillora {
namespace {

using nlohmann::json;
using test::HttpRequest;
using test::HttpResponse;

// What differs between the three cloud APIs, written from their public documentation.
struct ProviderCase {
    const char *name;
    // Builds the provider from the fixture's key store and network manager, passed by reference,
    // so both must outlive the provider it returns.
    std::function<std::unique_ptr<CloudProvider>(KeyStore &, QNetworkAccessManager &)> make;
    // The name the key is stored under. It has to equal the provider's own keyAccount(), or a key
    // saved by givenKey would not be found when a request is made.
    QString account;
    QLatin1String baseUrlSetting;
    // Used twice: the local server answers on this path, and the request is expected to arrive on
    // it without a query.
    QString path;
    // The headers that carry the key, as they must arrive for `key`.
    std::function<test::HttpHeaders(const QByteArray &key)> keyHeaders;
    // The whole JSON body expected for these inputs. It is compared for equality, so an extra or
    // missing member in the request fails the test.
    std::function<json(const std::string &system, const std::string &prompt)> body;
    // A successful reply with `answer` in the place the provider reads. Some cases add a second
    // text after it, which must not end up in the result.
    std::function<json(const std::string &answer)> reply;
    // Replies that do not hold an answer where this API puts it.
    std::vector<json> withoutAnswer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ProviderCase. Failure messages then show the case's name instead of a dump of the struct's
// bytes.
void PrintTo(const ProviderCase &providerCase, std::ostream *out) { *out << providerCase.name; }

// One entry for each provider. Adding an entry runs every CloudProviderTest against it, with its
// name as the suffix of the test names.
std::vector<ProviderCase> providerCases()
{
    return {
        {"Anthropic",
         [](KeyStore &keys, QNetworkAccessManager &network) { return std::make_unique<AnthropicProvider>(keys, network); },
         QStringLiteral("anthropic-api-key"), AnthropicProvider::kBaseUrlSetting, QStringLiteral("/v1/messages"),
         [](const QByteArray &key) { return test::HttpHeaders{{"x-api-key", key}, {"anthropic-version", "2023-06-01"}}; },
         [](const std::string &system, const std::string &prompt) {
             // The brace depth matters to nlohmann's json: a list made up only of pairs that start
             // with a string becomes an object, and one more pair of braces around it makes an
             // array holding that object. Dropping a level under "messages" would therefore send
             // an object where a one-element array is meant.
             return json{{"model", "claude-sonnet-4-20250514"},
                         {"max_tokens", 4096},
                         {"system", system},
                         {"messages", {{{"role", "user"}, {"content", prompt}}}}};
         },
         [](const std::string &answer) {
             // Two text blocks, so a provider that joined the blocks or took the last one would
             // return something other than `answer`.
             return json{{"id", "msg_1"},
                         {"type", "message"},
                         {"role", "assistant"},
                         {"content", {{{"type", "text"}, {"text", answer}}, {{"type", "text"}, {"text", "second"}}}},
                         {"stop_reason", "end_turn"}};
         },
         {json{{"content", json::array()}},
          json{{"content", {{{"type", "tool_use"}}, {{"type", "text"}, {"text", "later"}}}}},
          json{{"content", {{{"type", "text"}, {"text", 5}}}}},
          json::array({"text"})}},
        {"OpenAI",
         [](KeyStore &keys, QNetworkAccessManager &network) { return std::make_unique<OpenAIProvider>(keys, network); },
         QStringLiteral("openai-api-key"), OpenAIProvider::kBaseUrlSetting, QStringLiteral("/v1/chat/completions"),
         [](const QByteArray &key) { return test::HttpHeaders{{"Authorization", "Bearer " + key}}; },
         [](const std::string &system, const std::string &prompt) {
             // Here the system text is itself a message and has to come before the user's, as the
             // order of array elements counts when the bodies are compared.
             return json{{"model", "gpt-4o"},
                         {"messages", {{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", prompt}}}}};
         },
         [](const std::string &answer) {
             return json{{"id", "chatcmpl-1"},
                         {"object", "chat.completion"},
                         {"choices",
                          {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", answer}}}, {"finish_reason", "stop"}}}}};
         },
         {json{{"choices", json::array()}},
          json{{"choices", {{{"message", {{"role", "assistant"}, {"content", nullptr}}}}}}},
          json{{"choices", {{{"text", "legacy"}}}}}}},
        {"Gemini",
         [](KeyStore &keys, QNetworkAccessManager &network) { return std::make_unique<GeminiProvider>(keys, network); },
         QStringLiteral("gemini-api-key"), GeminiProvider::kBaseUrlSetting,
         QStringLiteral("/v1beta/models/gemini-2.5-flash:generateContent"),
         [](const QByteArray &key) { return test::HttpHeaders{{"x-goog-api-key", key}}; },
         [](const std::string &system, const std::string &prompt) {
             return json{{"system_instruction", {{"parts", {{{"text", system}}}}}},
                         {"contents", {{{"role", "user"}, {"parts", {{{"text", prompt}}}}}}}};
         },
         [](const std::string &answer) {
             // The second part plays the same role as a second text block: only the text of the
             // first part may be returned.
             return json{{"candidates",
                          {{{"content", {{"role", "model"}, {"parts", {{{"text", answer}}, {{"text", "second part"}}}}}},
                            {"finishReason", "STOP"}}}}};
         },
         {json{{"candidates", json::array()}}, json::object(),
          json{{"candidates", {{{"content", {{"role", "model"}, {"parts", json::array()}}}}}}},
          json{{"candidates", {{{"finishReason", "SAFETY"}}}}}}},
    };
}

// A provider against a local server on 127.0.0.1 that speaks its API's shapes,
// with its key in an in-memory key store.
class CloudProviderTest : public test::TempHomeTest, public ::testing::WithParamInterface<ProviderCase> {
protected:
    // The address is stored before the provider is made, so it is in place whether the provider
    // reads it while being built or later.
    void SetUp() override
    {
        QSettings().setValue(GetParam().baseUrlSetting, server.baseUrl());
        provider = GetParam().make(keys, network);
    }

    // ASSERT_TRUE in a helper returns only from the helper. If saving fails, the test is marked as
    // failed but its body still runs on without the key.
    void givenKey(const QString &key) { ASSERT_TRUE(keys.saveAPIKey(GetParam().account, key).ok()); }
    void givenReply(HttpResponse response) { server.setReply(GetParam().path, std::move(response)); }
    void givenFailure(int status, const QByteArray &text)
    {
        // ok() fills in the body and content type; the status is then overwritten, which gives an
        // error reply with a plain text body.
        HttpResponse response = HttpResponse::ok(text, "text/plain");
        response.status = status;
        givenReply(response);
    }
    // Wraps the answer in this API's reply shape, so a test names only the text it expects back.
    void givenAnswer(const std::string &answer) { givenReply(HttpResponse::json(QByteArray::fromStdString(GetParam().reply(answer).dump()))); }

    // Waits for the provider's asynchronous result and hands it back as a plain value, so a test
    // can look at the server's record straight after the call.
    Result<QString, AIProviderError> generate(const QString &system, const QString &prompt)
    {
        return test::awaitTask(provider->generate(system, prompt));
    }

    // Members are destroyed in reverse order, so the provider goes first, while the key store and
    // network manager it was built from still exist. Keep it declared last.
    test::LocalHttpServer server;
    MemoryKeyStore keys;
    QNetworkAccessManager network;
    std::unique_ptr<CloudProvider> provider;
};

TEST_P(CloudProviderTest, SendsTheApiRequestAndReturnsTheFirstAnswerUnchanged)
{
    // The Cyrillic letters show that the key goes into the header as UTF-8; the expected headers
    // below are built from toUtf8() for the same reason.
    givenKey(QStringLiteral("sk-test-ключ"));
    givenAnswer("\n\nThe answer, with its leading line breaks.");

    const Result<QString, AIProviderError> answer = generate(QStringLiteral("Be brief."), QStringLiteral("Summarise «this»."));

    ASSERT_TRUE(answer.ok()) << answer.error().description().toStdString();
    EXPECT_EQ(*answer, QStringLiteral("\n\nThe answer, with its leading line breaks."));
    ASSERT_EQ(server.requestCount(), 1);
    const HttpRequest request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, GetParam().path);
    // The key belongs in a header for all three APIs, so nothing may be appended to the address.
    EXPECT_TRUE(request.query.isEmpty()) << request.query.toStdString();
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    for (const auto &[name, value] : GetParam().keyHeaders(QStringLiteral("sk-test-ключ").toUtf8())) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(request.header(name), value);
    }
    // Both sides are compared as parsed JSON, so the order of members and the escaping of
    // non-ASCII text make no difference.
    EXPECT_EQ(json::parse(request.body.toStdString()), GetParam().body("Be brief.", "Summarise «this»."));
    EXPECT_FALSE(request.body.contains('\n')) << "the body is compact JSON";
}

TEST_P(CloudProviderTest, AnEmptyKeyCountsAsConfiguredAndIsSentEmpty)
{
    // Being configured depends on a key being stored, not on its content: false before the save,
    // true after an empty string has been saved.
    EXPECT_FALSE(provider->isConfigured());
    givenKey(QString());
    EXPECT_TRUE(provider->isConfigured());
    givenAnswer("ok");

    ASSERT_TRUE(generate(QString(), QStringLiteral("p")).ok());

    const HttpRequest request = server.requests().first();
    // A header value's trailing blank is not part of it on the wire, so "Bearer " reads "Bearer".
    for (const auto &[name, value] : GetParam().keyHeaders(QByteArray())) {
        SCOPED_TRACE(name.toStdString());
        // Presence is checked apart from the value, because for a header that holds nothing but
        // the key the expected value is empty.
        EXPECT_TRUE(request.hasHeader(name));
        EXPECT_EQ(request.header(name), value.trimmed());
    }
    EXPECT_EQ(json::parse(request.body.toStdString()), GetParam().body("", "p"));
}

TEST_P(CloudProviderTest, WithNoKeyNothingIsSent)
{
    // The server is ready to answer, so the failure below can only come from the provider's check
    // of the key.
    givenAnswer("never");

    const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));

    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, AIProviderError::Kind::NotConfigured);
    EXPECT_EQ(answer.error().description(), QStringLiteral("API key not configured"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_P(CloudProviderTest, AKeyThatCannotStandInAHeaderIsRefusedBeforeSending)
{
    // Inside the key: the whitespace around one is dropped when it is saved.
    for (const QString &key : {QStringLiteral("sk-abc\nX-Injected: 1"), QStringLiteral("sk-\rabc"), QStringLiteral("sk\tabc"),
                              QStringLiteral("sk-") + QChar(0x7f), QStringLiteral("sk-\u2028abc")}) {
        SCOPED_TRACE(key.toStdString());
        // Saving such a key succeeds, since givenKey asserts it. The refusal comes from generate,
        // so a bad key already in the store is caught as well.
        givenKey(key);
        const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().kind, AIProviderError::Kind::UnsafeAPIKey);
        // Each of the keys begins with "sk", so finding those letters in the message would mean
        // that part of the key was quoted.
        EXPECT_FALSE(answer.error().description().contains(QStringLiteral("sk")));
    }
    // Checked once after the loop, so it covers all the keys: not one of them led to a request.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_P(CloudProviderTest, ErrorStatusesGiveTheirSentences)
{
    givenKey(QStringLiteral("sk-live"));
    struct Case {
        int status;
        QByteArray body;
        QString expected;
    };
    // 401, 403 and 429 have fixed sentences that drop the body. Other statuses quote it, so 500
    // with "<html>…" gives "HTTP 500: <html>…". A body that is not valid UTF-8 becomes "Unknown
    // error", while an empty one stays empty and leaves "HTTP 404: " with its trailing blank.
    const Case cases[] = {
        {401, R"({"error":"invalid x-api-key"})", QStringLiteral("Auth failed (401) \u2014 check API key")},
        {403, "forbidden", QStringLiteral("Auth failed (403) \u2014 check API key")},
        {429, R"({"error":{"type":"rate_limit_error"}})", QStringLiteral("Rate limited (429)")},
        {500, "<html><body>Oops</body></html>", QStringLiteral("HTTP 500: <html><body>Oops</body></html>")},
        {529, R"({"type":"error","error":{"type":"overloaded_error"}})",
         QStringLiteral(R"(HTTP 529: {"type":"error","error":{"type":"overloaded_error"}})")},
        {400, "\xff\xfe not text", QStringLiteral("HTTP 400: Unknown error")},
        {404, "", QStringLiteral("HTTP 404: ")},
        // Qt files these under protocol and proxy errors; they are answers all the same.
        {407, "proxy says no", QStringLiteral("HTTP 407: proxy says no")},
        {418, "teapot", QStringLiteral("HTTP 418: teapot")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        HttpResponse response = HttpResponse::ok(c.body, "text/html");
        response.status = c.status;
        givenReply(response);
        const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));
        ASSERT_FALSE(answer.ok());
        // The kind is the same for all of these, including 401 and 429, so a caller that wants to
        // tell them apart has to look at statusCode.
        EXPECT_EQ(answer.error().kind, AIProviderError::Kind::HttpError);
        EXPECT_EQ(answer.error().statusCode, c.status);
        EXPECT_EQ(answer.error().description(), c.expected);
    }
}

TEST_P(CloudProviderTest, AKeyEchoedInAReplyIsMaskedInTheErrorText)
{
    const QString key = QStringLiteral("sk-echoed-secret");
    givenKey(key);
    givenFailure(500, "bad request, you sent sk-echoed-secret twice: sk-echoed-secret");
    const Result<QString, AIProviderError> http = generate(QStringLiteral("s"), QStringLiteral("p"));
    ASSERT_FALSE(http.ok());
    // Every occurrence is replaced, not just the first, and the text around the key is kept.
    EXPECT_EQ(http.error().description(), QStringLiteral("HTTP 500: bad request, you sent ••• twice: •••"));

    // The value lacks its quotes, so parsing stops right where the key begins. The parser's
    // message can quote the input it last read, which is a second way for a key to reach an error
    // text.
    givenReply(HttpResponse::ok("{\"key\": sk-echoed-secret", "application/json"));
    const Result<QString, AIProviderError> malformed = generate(QStringLiteral("s"), QStringLiteral("p"));
    ASSERT_FALSE(malformed.ok());
    EXPECT_FALSE(malformed.error().description().contains(key)) << malformed.error().description().toStdString();
}

TEST_P(CloudProviderTest, AFailedRequestIsLoggedWithItsProviderAndStatusButNeverTheKeyOrThePrompt)
{
    // GIVEN a server that answers 500 with the key it was sent
    const QString key = QStringLiteral("sk-logged-secret");
    givenKey(key);
    givenFailure(500, "refused: sk-logged-secret");
    // The capture has to exist before the request is made, since both the line for the request and
    // the line for its failure are checked.
    const test::LogCapture log;

    // WHEN a request fails
    ASSERT_FALSE(generate(QStringLiteral("Be brief."), QStringLiteral("the user's own words")).ok());

    // THEN the log follows it to the address and the status, and holds neither the
    // key nor anything of the request's body
    const QString provider = QString::fromLatin1(GetParam().name);
    const QString lines = log.lines("quillora.ai").join(u'\n');
    // The three values are filled in by one call to arg, so a percent sign inside one of them is
    // not taken for a placeholder. For the first case the line reads "Anthropic request to <base
    // address>/v1/messages".
    EXPECT_TRUE(lines.contains(QStringLiteral("%1 request to %2%3").arg(provider, server.baseUrl(), GetParam().path)))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("%1 request failed: HTTP 500: refused: •••").arg(provider)))
        << lines.toStdString();
    EXPECT_FALSE(lines.contains(key)) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("the user's own words"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Be brief."))) << lines.toStdString();
}

TEST_P(CloudProviderTest, AKeyWithWhitespaceAroundItIsSentAndMaskedWithout)
{
    // GIVEN keys pasted with whitespace around them, and a server that echoes the
    // request's headers in a 500, as HTTP carries them
    server.setHandler([](const test::HttpRequest &request) {
        QByteArray echoed = "you sent:";
        // Echoing all the headers keeps the handler independent of the provider, as the header
        // that holds the key differs between them.
        for (const auto &[name, value] : request.headers)
            echoed += '\n' + name + ": " + value;
        HttpResponse response = HttpResponse::ok(echoed, "text/plain");
        response.status = 500;
        return response;
    });
    for (const char *key : {"sk-echoed-secret ", " sk-echoed-secret", "\tsk-echoed-secret  "}) {
        SCOPED_TRACE(key);
        givenKey(QString::fromLatin1(key));

        // WHEN a request fails THEN the key went out bare and shows nowhere in the error
        const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));
        ASSERT_FALSE(answer.ok());
        EXPECT_FALSE(answer.error().description().contains(QStringLiteral("sk-echoed-secret")))
            << answer.error().description().toStdString();
        // Masking has to look for the bare key. Searching for "sk-echoed-secret " with its
        // trailing blank would miss the echoed header value, where that blank is gone.
        EXPECT_TRUE(answer.error().description().contains(QStringLiteral("•••")));
        // The whitespace is already dropped in the store, so sending and masking both start from
        // the same trimmed key.
        EXPECT_EQ(keys.loadAPIKey(GetParam().account), QStringLiteral("sk-echoed-secret"));
    }
}

TEST_P(CloudProviderTest, ARedirectStatusBodyIsReadAsTheReply)
{
    givenKey(QStringLiteral("sk-live"));
    HttpResponse response = HttpResponse::json(QByteArray::fromStdString(GetParam().reply("moved but answered").dump()));
    // 203 is a success status other than 200, so the body must be read as an answer without the
    // status being exactly 200.
    response.status = 203;
    givenReply(response);

    const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));

    ASSERT_TRUE(answer.ok()) << answer.error().description().toStdString();
    EXPECT_EQ(*answer, QStringLiteral("moved but answered"));
}

TEST_P(CloudProviderTest, AReplyWithoutTheAnswerIsAnInvalidResponse)
{
    givenKey(QStringLiteral("sk-live"));
    // These replies are valid JSON with the answer missing: an empty list, a first entry of
    // another kind, a text that is a number or null, or a different outer shape. A usable text in
    // a later entry does not count, as with "tool_use" followed by "later".
    for (const json &reply : GetParam().withoutAnswer) {
        SCOPED_TRACE(reply.dump());
        givenReply(HttpResponse::json(QByteArray::fromStdString(reply.dump())));
        const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().description(), QStringLiteral("Invalid response from provider"));
    }
}

TEST_P(CloudProviderTest, AReplyThatIsNotJsonGivesTheParsersWords)
{
    givenKey(QStringLiteral("sk-live"));
    givenReply(HttpResponse::ok("<html>gateway</html>", "text/html"));

    const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));

    ASSERT_FALSE(answer.ok());
    // Unlike a JSON reply without an answer, text that cannot be parsed has its own kind and
    // carries the parser's message.
    EXPECT_EQ(answer.error().kind, AIProviderError::Kind::MalformedReply);
    EXPECT_TRUE(answer.error().description().contains(QStringLiteral("parse error"))) << answer.error().description().toStdString();
}

TEST_P(CloudProviderTest, AFailedConnectionPassesTheNetworkErrorOnWithoutTheKey)
{
    quint16 closedPort = 0;
    {
        // Listening without a port lets the system pick a free one. The probe closes at the end of
        // this block, which leaves a port number that nothing is listening on.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // This replaces the address after SetUp has built the provider, so the test relies on the
    // setting being read again when a request is made.
    QSettings().setValue(GetParam().baseUrlSetting, QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    givenKey(QStringLiteral("sk-secret-in-no-message"));

    const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));

    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, AIProviderError::Kind::Network);
    EXPECT_FALSE(answer.error().description().isEmpty());
    EXPECT_FALSE(answer.error().description().contains(QStringLiteral("sk-secret")))
        << answer.error().description().toStdString();
    EXPECT_FALSE(answer.error().description().contains(QStringLiteral("127.0.0.1")))
        << answer.error().description().toStdString();
}

TEST_P(CloudProviderTest, ASilentServerTimesOut)
{
    // The default of 60 seconds is checked first, because the next line replaces it.
    EXPECT_EQ(provider->http().timeout(), std::chrono::milliseconds(60000));
    provider->http().setTimeout(std::chrono::milliseconds(150));
    givenKey(QStringLiteral("sk-live"));
    HttpResponse slow = HttpResponse::json(QByteArray::fromStdString(GetParam().reply("late").dump()));
    // The reply comes after 3000 ms and the limit is 150 ms, so the timeout strikes long before
    // the valid answer could arrive. It is reported as a network error, like a refused connection.
    slow.delayMs = 3000;
    givenReply(slow);

    const Result<QString, AIProviderError> answer = generate(QStringLiteral("s"), QStringLiteral("p"));

    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().kind, AIProviderError::Kind::Network);
}

struct Verdict {
    std::string verdict;
};
// nlohmann's json finds this through the namespace of Verdict. at() throws when the member is
// missing, so an incomplete reply cannot pass as an empty verdict.
void from_json(const json &value, Verdict &verdict) { value.at("verdict").get_to(verdict.verdict); }

TEST_P(CloudProviderTest, GenerateJsonPutsTheJsonSentenceAfterTheInstructionsOnly)
{
    givenKey(QStringLiteral("sk-live"));
    // The reply is fenced although the instructions forbid it, so decoding must cope with a model
    // that ignores them.
    givenAnswer("```json\n{\"verdict\": \"keep\"}\n```");

    const Result<Verdict, AIProviderError> decoded =
        test::awaitTask(provider->generateJSON<Verdict>(QStringLiteral("Judge."), QStringLiteral("The claim.")));

    ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded->verdict, "keep");
    const std::string suffix =
        "\n\nRespond with valid JSON only. No markdown code fences. No prose before or after the JSON.";
    // The length, with the two line breaks counted, guards this copy of the sentence against an
    // unnoticed edit.
    ASSERT_EQ(suffix.size(), 91u);
    // The sentence is added to the system text only; the prompt "The claim." must arrive as it was
    // given.
    EXPECT_EQ(json::parse(server.requests().first().body.toStdString()), GetParam().body("Judge." + suffix, "The claim."));
}

TEST_P(CloudProviderTest, GenerateJsonWithNoKeySendsNothing)
{
    const Result<Verdict, AIProviderError> decoded =
        test::awaitTask(provider->generateJSON<Verdict>(QStringLiteral("Judge."), QStringLiteral("The claim.")));

    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().kind, AIProviderError::Kind::NotConfigured);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_P(CloudProviderTest, TheKeyIsReadAfreshForEveryRequest)
{
    givenKey(QStringLiteral("sk-first"));
    givenAnswer("ok");
    ASSERT_TRUE(generate(QStringLiteral("s"), QStringLiteral("p")).ok());
    givenKey(QStringLiteral("sk-second"));
    ASSERT_TRUE(generate(QStringLiteral("s"), QStringLiteral("p")).ok());
    ASSERT_TRUE(keys.deleteAPIKey(GetParam().account).ok());
    EXPECT_FALSE(provider->isConfigured());
    // With the key deleted this third call stops before sending, which is why the server has seen
    // two requests and not three.
    EXPECT_EQ(generate(QStringLiteral("s"), QStringLiteral("p")).error().kind, AIProviderError::Kind::NotConfigured);

    ASSERT_EQ(server.requestCount(), 2);
    // Only the first header is compared, so keyHeaders must list the one that holds the key first,
    // as the entry with "anthropic-version" does.
    const auto [name, value] = GetParam().keyHeaders("sk-second").first();
    EXPECT_EQ(server.requests()[1].header(name), value);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, so a new entry's name has to follow that.
INSTANTIATE_TEST_SUITE_P(Providers, CloudProviderTest, ::testing::ValuesIn(providerCases()),
                         [](const ::testing::TestParamInfo<ProviderCase> &info) { return std::string(info.param.name); });

TEST(CloudProviderSettingsTest, BaseAddressesDefaultToThePublicApis)
{
    // The public addresses are returned only while the settings hold no address of their own, so
    // these checks come before one is stored.
    test::TempHome home;
    EXPECT_EQ(ProviderHttpClient::baseUrl(AnthropicProvider::kBaseUrlSetting, AnthropicProvider::kPublicBaseUrl),
              QStringLiteral("https://api.anthropic.com"));
    EXPECT_EQ(ProviderHttpClient::baseUrl(OpenAIProvider::kBaseUrlSetting, OpenAIProvider::kPublicBaseUrl),
              QStringLiteral("https://api.openai.com"));
    EXPECT_EQ(ProviderHttpClient::baseUrl(GeminiProvider::kBaseUrlSetting, GeminiProvider::kPublicBaseUrl),
              QStringLiteral("https://generativelanguage.googleapis.com"));
    QSettings().setValue(GeminiProvider::kBaseUrlSetting, QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_EQ(ProviderHttpClient::baseUrl(GeminiProvider::kBaseUrlSetting, GeminiProvider::kPublicBaseUrl),
              QStringLiteral("http://127.0.0.1:9"));
}

TEST(CloudProviderSettingsTest, NamesAndAccounts)
{
    MemoryKeyStore keys;
    QNetworkAccessManager network;
    EXPECT_EQ(AnthropicProvider(keys, network).name(), QStringLiteral("Anthropic"));
    EXPECT_EQ(OpenAIProvider(keys, network).name(), QStringLiteral("OpenAI"));
    EXPECT_EQ(GeminiProvider(keys, network).name(), QStringLiteral("Gemini"));
    // Keys are looked up under these strings, so changing one would leave a key saved under the
    // old string unfound.
    EXPECT_EQ(AnthropicProvider(keys, network).keyAccount(), QStringLiteral("anthropic-api-key"));
    EXPECT_EQ(OpenAIProvider(keys, network).keyAccount(), QStringLiteral("openai-api-key"));
    EXPECT_EQ(GeminiProvider(keys, network).keyAccount(), QStringLiteral("gemini-api-key"));
}

} // namespace
} // namespace quillora
