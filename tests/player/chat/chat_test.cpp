/*
 * Drives a chat controller through asking, failing, clearing and switching videos, and checks what
 * the user sees, what the store keeps and what the provider was sent. A typical test opens a
 * video, sets the server's reply, sends a message and waits until the controller stops thinking.
 * The question is listed at once while the reply needs the event loop, so checks before the wait
 * see the pending state and checks after it the finished exchange. The list follows the open
 * video, whereas the store holds the messages of both videos, which is why several tests compare
 * the two.
 */
#include "player/chat/chatprompt.h"
#include "ui/recordvariant.h"

#include "player/chat/chatfixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::ChatTest;

TEST_F(ChatTest, AQuestionIsTrimmedAskedOfTheFirstProviderAndAnswered)
{
    // The start of 65 seconds shows up as [1:05] in the transcript, just as the talk's 125 seconds
    // show up as 2:05.
    addSegment(talk.id, "s1", 65, "Mitosis begins");
    model->openVideo(talk);
    answerWith("It is **cell division**.");
    controller.setInputText(" \t What is mitosis?  ");

    controller.sendMessage(controller.inputText());

    // No events have run since the send, so this is the pending state: the trimmed question is
    // listed and the input is empty, but there is no reply yet.
    EXPECT_EQ(listed(), QStringList{"user: What is mitosis?"});
    EXPECT_EQ(controller.inputText(), QString());
    EXPECT_TRUE(controller.isThinking());
    EXPECT_FALSE(controller.canSend());
    ASSERT_TRUE(waitForAnswer());

    const QStringList conversation{"user: What is mitosis?", "assistant: It is **cell division**."};
    EXPECT_EQ(listed(), conversation);
    EXPECT_EQ(stored(talk), conversation);
    const auto prompts = sentPrompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].first, chatSystemText());
    EXPECT_TRUE(prompts[0].second.startsWith("You are answering questions about a video the user is watching.\n\n"
                                             "Video: talk.mp4\nDuration: 2:05\n\nTranscript:\n[1:05] Mitosis begins\n\n"))
        << prompts[0].second.toStdString();
    // The question was listed before the prompt was built, so it ends the history.
    EXPECT_TRUE(prompts[0].second.endsWith("Previous conversation:\nUser: What is mitosis?\n\nQuestion: What is mitosis?"));
}

TEST_F(ChatTest, BlankTextSendsNothing)
{
    model->openVideo(talk);
    answerWith("unused");
    for (const char *text : {"", " ", "\t\t", " \t  \t"}) {
        SCOPED_TRACE(text);
        controller.setInputText(QString::fromUtf8(text));
        EXPECT_FALSE(controller.canSend());
        EXPECT_FALSE(controller.hasInput());
        // The blank text goes straight to sendMessage, which has to refuse it by itself and not
        // rely on the caller asking canSend first.
        controller.sendMessage(QString::fromUtf8(text));
        EXPECT_FALSE(controller.isThinking());
    }
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ChatTest, WhileAnAnswerIsPendingNoSecondQuestionStartsAndTheTypedTextStays)
{
    model->openVideo(talk);
    // The delay of 400 ms holds the reply back, so the controller is still thinking while the next
    // lines try to send again.
    answerWith("First answer", 400);
    controller.sendMessage("First");
    ASSERT_TRUE(controller.isThinking());

    controller.setInputText("Second");
    EXPECT_TRUE(controller.hasInput());
    EXPECT_FALSE(controller.canSend());
    // Both sends must be dropped, the typed text as well as a text that never was in the input. If
    // either cleared the input, "Second" would be lost and could not be sent after the wait.
    controller.sendMessage(controller.inputText());
    controller.sendMessage("A suggestion");
    EXPECT_EQ(controller.inputText(), "Second");
    EXPECT_EQ(listed(), QStringList{"user: First"});

    ASSERT_TRUE(waitForAnswer());
    // A count of 1 after the wait shows that the refused questions were not queued and sent later.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(controller.canSend());
    answerWith("Second answer");
    controller.sendMessage(controller.inputText());
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(listed(),
              (QStringList{"user: First", "assistant: First answer", "user: Second", "assistant: Second answer"}));
}

TEST_F(ChatTest, AFailureIsStoredAsAnErrorReplyAndTheSpinnerStops)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *reply;
    };
    const Case cases[] = {
        {"server error", [this] { failWith(500, "overloaded"); }, "Error: OpenAI: HTTP 500: Internal Server Error"},
        {"key refused", [this] { failWith(401, R"({"error": "bad key"})"); },
         "Error: OpenAI: Auth failed (401) — check API key"},
        {"no key stored", [this] { ASSERT_TRUE(keys.deleteAPIKey(apikeyaccount::openai).ok()); },
         "Error: OpenAI: API key not configured"},
        {"no answer in the reply", [this] { server.setReply(kCompletions, test::HttpResponse::json("{}")); },
         "Error: OpenAI: Invalid response from provider"},
    };
    model->openVideo(talk);
    // The cases share one chat that is never cleared, so this grows by a question and its error
    // each round and ends with eight lines.
    QStringList expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        controller.sendMessage(QString::fromUtf8(c.name));
        ASSERT_TRUE(waitForAnswer());
        EXPECT_FALSE(controller.isThinking());
        expected << QStringLiteral("user: ") + c.name << QStringLiteral("assistant: ") + QString::fromUtf8(c.reply);
        // The case without a key deletes it. Storing it again after each round lets the last case
        // get as far as the server and fail on the reply instead.
        ASSERT_TRUE(keys.saveAPIKey(apikeyaccount::openai, QString::fromLatin1(kKey)).ok());
    }
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(stored(talk), expected);
    // Error texts are saved with the chat, so the key must not find its way into one of them.
    EXPECT_FALSE(stored(talk).join('\n').contains(kKey));
}

TEST_F(ChatTest, AnUnreachableProviderIsAnErrorReplyToo)
{
    // Replaces the local server's address that SetUp stored. The provider object already exists by
    // now, so the test depends on the address being read after construction.
    QSettings().setValue(OpenAIProvider::kBaseUrlSetting, QStringLiteral("http://127.0.0.1:9"));
    model->openVideo(talk);
    controller.sendMessage("Anyone there?");
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(listed().size(), 2);
    EXPECT_EQ(listed()[1], QStringLiteral("assistant: Error: OpenAI: The server refused the connection."))
        << "the provider is named";
}

TEST_F(ChatTest, WithoutAProviderNothingIsSentOrStored)
{
    // The controller gets its providers through a function that returns this list, so emptying it
    // takes effect without building a new controller.
    providers.clear();
    model->openVideo(talk);
    controller.setInputText(QStringLiteral("Hello?"));
    controller.sendMessage("Hello?");
    // There is no answer to wait for, so a short run of the event loop gives a wrongly started
    // request time to show up in the server's count.
    QTest::qWait(50);
    EXPECT_FALSE(controller.isThinking());
    EXPECT_TRUE(listed().isEmpty()) << "the chat's hint says what to do instead";
    EXPECT_TRUE(stored(talk).isEmpty());
    EXPECT_EQ(controller.inputText(), QStringLiteral("Hello?")) << "the typed question stays";
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ChatTest, AnAnswerAfterTheUserSwitchedVideosGoesToTheVideoItWasAskedAbout)
{
    model->openVideo(talk);
    answerWith("About the talk", 300);
    controller.sendMessage("What is the talk about?");
    // The switch happens while the reply is held back for 300 ms. The controller must go on
    // thinking across it, or the wait below would end before the answer is stored.
    model->openVideo(other);
    ASSERT_TRUE(waitForAnswer());

    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(stored(other).isEmpty());
    const QStringList talkChat{"user: What is the talk about?", "assistant: About the talk"};
    EXPECT_EQ(stored(talk), talkChat);
    model->openVideo(talk);
    EXPECT_EQ(listed(), talkChat);
}

TEST_F(ChatTest, AQuestionAndItsAnswerOfOneSecondReloadInOrder)
{
    // Ids and text that sort the other way round, all in one second.
    ASSERT_TRUE(db->insertChatMessage(ChatMessage{"Z", talk.id, "user", "Question", 1000}).ok());
    ASSERT_TRUE(db->insertChatMessage(ChatMessage{"A", talk.id, "assistant", "Answer", 1000}).ok());
    ASSERT_TRUE(db->insertChatMessage(ChatMessage{"M", talk.id, "user", "Later", 1001}).ok());
    model->openVideo(talk);
    // Sorting by id would put "A" before "Z" and so the answer before its question. Messages of
    // the same second have to keep the order in which they were inserted.
    EXPECT_EQ(listed(), (QStringList{"user: Question", "assistant: Answer", "user: Later"}));

    answerWith("Quick answer");
    controller.sendMessage("Quick question");
    ASSERT_TRUE(waitForAnswer());
    // Going to the other video and back makes the list come from the store again, not from what
    // was appended during the exchange.
    model->openVideo(other);
    model->openVideo(talk);
    // Skips the three messages inserted above and leaves the new pair.
    EXPECT_EQ(listed().mid(3), (QStringList{"user: Quick question", "assistant: Quick answer"}));
}

TEST_F(ChatTest, ClearingEmptiesTheListAndTheStoreOfTheOpenVideoOnly)
{
    ASSERT_TRUE(db->insertChatMessage(ChatMessage{"o1", other.id, "user", "Kept", 5}).ok());
    model->openVideo(talk);
    model->appendChatMessage(false, "Question");
    model->appendChatMessage(true, "Answer");
    EXPECT_EQ(controller.messageCount(), 2);
    // Created after the two appends, so it counts only the signals that clearing causes.
    QSignalSpy counted(&controller, &ChatController::messageCountChanged);

    model->clearChat();

    EXPECT_GE(counted.count(), 1);
    EXPECT_EQ(controller.messageCount(), 0);
    EXPECT_TRUE(stored(talk).isEmpty());
    EXPECT_EQ(stored(other), QStringList{"user: Kept"});
}

TEST_F(ChatTest, WithoutAnOpenVideoNothingIsAskedOrStored)
{
    answerWith("unused");
    model->appendChatMessage(false, "Nowhere");
    model->clearChat();
    controller.sendMessage("Nowhere");
    EXPECT_FALSE(controller.isThinking());
    EXPECT_TRUE(listed().isEmpty());
    // Counts the whole table, because a row saved without a video would not turn up in a lookup by
    // video id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM chat_messages"), 0);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ChatTest, TheFourthSuggestionNeedsABriefAndTheBriefReachesThePrompt)
{
    const QStringList three{"Summarize the key takeaways", "What are the main arguments?",
                            "Explain the concepts in simple terms"};
    EXPECT_EQ(controller.suggestions(), three);

    Brief brief;
    brief.id = "b1";
    brief.videoId = talk.id;
    brief.overview = "A talk about cells.";
    brief.providerUsed = "Gemini";
    // The brief is set before the video is opened, and the prompt check below needs it to survive
    // that.
    controller.setBrief(toVariant(brief));
    EXPECT_EQ(controller.suggestions(), three + QStringList{"What questions does this raise?"});

    model->openVideo(talk);
    answerWith("ok");
    controller.sendMessage(controller.suggestions().last());
    ASSERT_TRUE(waitForAnswer());
    ASSERT_EQ(sentPrompts().size(), 1u);
    EXPECT_TRUE(sentPrompts()[0].second.contains("Brief overview: A talk about cells.\n\n"));
    EXPECT_EQ(listed()[0], "user: What questions does this raise?");

    // An empty variant takes the brief away, and the fourth suggestion must go with it.
    controller.setBrief(QVariant());
    EXPECT_EQ(controller.suggestions(), three);
}

TEST_F(ChatTest, OnlyWebLinksOfARepliesOpen)
{
    EXPECT_TRUE(controller.openLink(QUrl("https://example.com/a")));
    for (const char *url : {"javascript:alert(1)", "file:///etc/passwd", "qrc:/x", "mailto:a@b.c"})
        EXPECT_FALSE(controller.openLink(QUrl(QString::fromUtf8(url)))) << url;
    // The refused links must not reach the opener at all, so returning false while still opening
    // one would fail here.
    EXPECT_EQ(openedLinks, std::vector<QUrl>{QUrl("https://example.com/a")});
}

} // namespace
} // namespace quillora
