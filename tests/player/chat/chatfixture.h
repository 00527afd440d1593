/*
 * Sets up a chat controller on a player model with two stored videos, and connects it to an OpenAI
 * client whose base address points at a local server. Tests choose the next reply with answerWith
 * or failWith, send through the controller and then call waitForAnswer. Afterwards listed, stored
 * and sentPrompts show the same exchange from the model, the database and the server's side.
 */
#pragma once

#include "ai/providers/memorykeystore.h"
#include "ai/providers/openaiprovider.h"
#include "player/chat/chatcontroller.h"

#include "player/playerfixture.h"
#include "support/localhttpserver.h"
#include "support/waitceiling.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <vector>

namespace quillora::test {

// The chat of a player model over a real store, asking a real OpenAI client that
// talks to a local server which answers, fails or waits as each test sets it.
class ChatTest : public PlayerTest {
protected:
    static constexpr const char *kCompletions = "/v1/chat/completions";
    static constexpr const char *kKey = "sk-test-secret-key";

    void SetUp() override
    {
        PlayerTest::SetUp();
        QSettings().setValue(OpenAIProvider::kBaseUrlSetting, server.baseUrl());
        ASSERT_TRUE(keys.saveAPIKey(apikeyaccount::openai, QString::fromLatin1(kKey)).ok());
        talk = addVideo("talk.mp4", 125);
        other = addVideo("other.mp4", 60);
        controller.setViewModel(model.get());
    }

    void TearDown() override
    {
        // Lets a pending reply finish while the model and store still exist. It returns at once
        // when nothing is pending, and its result is ignored, so a timeout here does not fail the
        // test.
        waitForAnswer();
        PlayerTest::TearDown();
    }

    Video addVideo(const QString &name, double durationSeconds)
    {
        const QString path = makeFile(name);
        Video video{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), path, name, durationSeconds, 0, 1, 1,
                    QFile::encodeName(path)};
        EXPECT_TRUE(db->insertVideo(video).ok());
        return video;
    }

    // Sets a reply that stays in place until the next one is set, so it must be called before the
    // message is sent.
    void answerWith(const QString &text, int delayMs = 0)
    {
        // Chat asks for a streamed answer: chat.completion.chunk events, then [DONE].
        const auto chunk = [](const nlohmann::json &delta, const nlohmann::json &finish) {
            // The extra braces make "choices" an array holding one object.
            const nlohmann::json event{{"object", "chat.completion.chunk"},
                                       {"choices", {{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}}}};
            return "data: " + event.dump() + "\n\n";
        };
        // The first event carries the whole text with a null finish reason, the second an empty
        // delta with "stop". The delta is written as json::object() because empty braces would
        // give null.
        const std::string stream = chunk({{"role", "assistant"}, {"content", text.toStdString()}}, nullptr) +
                                   chunk(nlohmann::json::object(), "stop") + "data: [DONE]\n\n";
        HttpResponse response = HttpResponse::ok(QByteArray::fromStdString(stream), "text/event-stream");
        response.delayMs = delayMs;
        server.setReply(QString::fromLatin1(kCompletions), response);
    }

    void failWith(int status, const QByteArray &body)
    {
        server.setReply(QString::fromLatin1(kCompletions), HttpResponse::json(body, status));
    }

    // Runs the event loop until thinking ends and gives false on timeout. If no question is
    // pending it is true immediately, so true alone does not prove that an answer came.
    bool waitForAnswer() { return QTest::qWaitFor([this] { return !controller.isThinking(); }, test::waitCeiling()); }

    // The system text and prompt of each request the provider sent.
    std::vector<std::pair<QString, QString>> sentPrompts() const
    {
        std::vector<std::pair<QString, QString>> prompts;
        for (const HttpRequest &request : server.requestsTo(QString::fromLatin1(kCompletions))) {
            const auto body = nlohmann::json::parse(request.body.toStdString());
            // Relies on each request holding the system text first and the prompt second.
            prompts.emplace_back(QString::fromStdString(body["messages"][0]["content"].get<std::string>()),
                                 QString::fromStdString(body["messages"][1]["content"].get<std::string>()));
        }
        return prompts;
    }

    static QStringList texts(const std::vector<ChatMessage> &messages)
    {
        QStringList list;
        for (const ChatMessage &message : messages)
            list.append(message.role + QStringLiteral(": ") + message.text);
        return list;
    }

    QStringList listed() const { return texts(model->chatMessages()); }
    // A failed fetch reads as an empty list.
    QStringList stored(const Video &video) const { return texts(db->fetchChatMessages(video.id).valueOr({})); }

    // Declaration order matters: the key store and network are built before the provider that
    // takes them, and the controller comes last and is destroyed first.
    LocalHttpServer server;
    MemoryKeyStore keys;
    QNetworkAccessManager network;
    OpenAIProvider openai{keys, network};
    QList<AIProvider *> providers{&openai};
    std::vector<QUrl> openedLinks;
    ChatController controller{[this] { return providers; }, [this](const QUrl &url) { openedLinks.push_back(url); }};
    Video talk;
    Video other;
};

} // namespace quillora::test
