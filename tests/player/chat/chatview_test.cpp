/*
 * Drives the chat panel in a real window and checks what the reader sees against the model, the
 * database and the test server. A test usually prepares stored or appended messages and a delayed
 * answer, opens the panel with show(), then clicks, types or calls the controller. Items are found
 * by objectName, so those names in the QML are part of what the tests rely on. The window, the
 * controller and the server work through the event loop, hence the waits and the EVENTUALLY checks
 * wherever a result arrives later. The server's request count shows whether a question, or an
 * image in a reply, went out.
 */
#include "player/chat/chatfixture.h"
#include "support/eventually.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// An answer held this long is still pending while a busy machine checks what the tab
// shows meanwhile.
constexpr int kSlowAnswerMs = 5000;

// Adds the window and the item lookup to the chat fixture, whose controller the panel is given.
// The views are local to the tests, so a view is gone before the fixture's controller and model
// are.
class ChatViewTest : public test::ChatTest {
protected:
    // Loads the host QML around the fixture's controller. QML errors are recorded as failures, and
    // when no root object came out the view is returned unshown, so callers assert rootObject()
    // before they touch an item.
    std::unique_ptr<QQuickView> show(bool hasAnyProvider)
    {
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Initial properties are applied while the root object is created, so they have to be set
        // before setSource.
        view->setInitialProperties({{"controller", QVariant::fromValue(static_cast<QObject *>(&controller))},
                                    {"hasAnyProvider", hasAnyProvider}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // The checks for the left and right side take 180, half of this width, as the middle; a
        // new width needs a new middle there.
        view->resize(360, 620);
        view->setSource(QUrl::fromLocalFile(QStringLiteral(QUILLORA_PLAYER_TEST_QML_DIR "/chat/ChatPanelHost.qml")));
        for (const QQmlError &error : view->errors())
            ADD_FAILURE() << error.toString().toStdString();
        if (!view->rootObject())
            return view;
        view->show();
        // Clicks, key presses and screenshots need a window that is really on screen; the short
        // wait after it lets the first layout settle.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::waitCeiling()));
        QTest::qWait(30);
        return view;
    }

    // Searches the item tree: the items of a Repeater or a list are not QObject children.
    static void findItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
    {
        // A parent is added before its children and siblings in child order, so the result follows
        // the item tree from the top down. Messages in a column thus come out in the order the
        // tree holds them.
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem *child : item->childItems())
            findItems(child, name, found);
    }

    // The search starts at the window's content item, which holds the root object and whatever
    // else is shown inside the window. Hidden items are found too, so a match says nothing about
    // visibility.
    static QList<QQuickItem *> all(QQuickView &view, const QString &name)
    {
        QList<QQuickItem *> found;
        findItems(view.contentItem(), name, found);
        return found;
    }

    // Gives the first match in tree order. With no match it records a failure and returns null.
    QQuickItem *named(QQuickView &view, const QString &name)
    {
        const QList<QQuickItem *> found = all(view, name);
        EXPECT_FALSE(found.isEmpty()) << name.toStdString();
        return found.isEmpty() ? nullptr : found.first();
    }

    // A failed assertion leaves this helper but not the calling test. The centre is mapped to the
    // scene, whose coordinates are those of the window that gets the click.
    void click(QQuickView &view, QQuickItem *item)
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        QTest::qWait(30);
    }

    // Fails if the picture cannot be saved, but compares it with nothing: the image is there for
    // people to look at.
    QString screenshot(QQuickView &view, const QString &name)
    {
        QDir().mkpath(QStringLiteral(QUILLORA_SCREENSHOT_DIR));
        const QString path = QStringLiteral(QUILLORA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
        EXPECT_TRUE(view.grabWindow().save(path)) << path.toStdString();
        return path;
    }

    // The text a message shows, as the reader sees it (no markup).
    static QString shownText(QQuickItem *textEdit)
    {
        // The text property of a rich text item holds markup, so the plain characters are asked
        // for through getText, from 0 to the item's length.
        QString shown;
        QMetaObject::invokeMethod(textEdit, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                                  Q_ARG(int, textEdit->property("length").toInt()));
        return shown;
    }

    // Types key by key, so the panel reacts as it does to a user. The field is focused first,
    // because the keys go to the window and land on whatever has focus, and emptied, so earlier
    // text does not mix in.
    void setInput(QQuickView &view, const QString &text)
    {
        QQuickItem *input = named(view, "chatInput");
        ASSERT_NE(input, nullptr);
        input->forceActiveFocus();
        input->setProperty("text", QString());
        // toLatin1 gives 0 for a character outside Latin-1, so the text passed in has to keep to
        // plain characters.
        for (const QChar c : text)
            QTest::keyClick(&view, c.toLatin1());
    }
};

// The same open video without messages is shown twice, and only hasAnyProvider differs. The blocks
// end the first window before the second opens.
TEST_F(ChatViewTest, TheEmptyFaceOffersSuggestionsOrSaysHowToGetAProvider)
{
    model->openVideo(talk);
    {
        auto view = show(true);
        ASSERT_TRUE(view->rootObject());
        EXPECT_TRUE(named(*view, "chatEmptyFace")->isVisible());
        EXPECT_EQ(all(*view, "suggestion").size(), 3);
        EXPECT_FALSE(named(*view, "chatNoProvider")->isVisible());
        EXPECT_FALSE(named(*view, "chatActions")->isVisible());
        // Nothing has been typed yet, so there is nothing to send even with a provider.
        EXPECT_FALSE(named(*view, "chatSendButton")->isEnabled());
        screenshot(*view, QStringLiteral("chat-empty"));
    }
    {
        auto view = show(false);
        ASSERT_TRUE(view->rootObject());
        EXPECT_TRUE(named(*view, "chatNoProvider")->isVisible());
        EXPECT_FALSE(named(*view, "chatSuggestions")->isVisible());
        screenshot(*view, QStringLiteral("chat-empty-no-provider"));
    }
}

// Follows one question from typing to answer. Two messages are there from the start, so the count
// goes from 2 to 3 when the question is added, while the answer is still pending.
TEST_F(ChatViewTest, ASuggestionAsksAndTheConversationShowsTheThinkingRow)
{
    model->openVideo(talk);
    model->appendChatMessage(false, "What does **bold** look like from me?");
    model->appendChatMessage(true, "Like **this**, with `code` and a [link](https://example.com/docs).");
    // The delay has to outlast the checks and the screenshot below; an answer that came early
    // would take the thinking row away before it is seen.
    answerWith("Done.", kSlowAnswerMs);
    auto view = show(true);
    ASSERT_TRUE(view->rootObject());
    EXPECT_FALSE(named(*view, "chatEmptyFace")->isVisible());
    EXPECT_TRUE(named(*view, "chatActions")->isVisible());
    EXPECT_EQ(named(*view, "chatMessageCount")->property("text").toString(), "2 messages");

    // The blanks around the words must not keep the button from being enabled.
    setInput(*view, "  Summarize, please  ");
    EXPECT_TRUE(named(*view, "chatSendButton")->isEnabled());
    click(*view, named(*view, "chatSendButton"));
    ASSERT_TRUE(controller.isThinking());
    EXPECT_EVENTUALLY_TRUE(named(*view, "thinkingRow")->isVisible());
    EXPECT_EQ(named(*view, "chatInput")->property("text").toString(), QString());
    EXPECT_FALSE(named(*view, "chatSendButton")->isEnabled());
    EXPECT_EQ(named(*view, "chatMessageCount")->property("text").toString(), "3 messages");
    screenshot(*view, QStringLiteral("chat-thinking"));

    ASSERT_TRUE(waitForAnswer());
    EXPECT_EVENTUALLY_EQ(listed().last(), "assistant: Done.");
    EXPECT_EVENTUALLY_FALSE(named(*view, "thinkingRow")->isVisible());
}

// The pending state has to outlive the panel's being hidden: it is the controller that is
// thinking, not the view.
TEST_F(ChatViewTest, APendingAnswerStillBlocksASecondQuestionWhenTheTabShowsAgain)
{
    model->openVideo(talk);
    answerWith("Slow answer", kSlowAnswerMs);
    auto view = show(true);
    ASSERT_TRUE(view->rootObject());
    // Clicking a suggestion sends it at once, without the input field.
    click(*view, all(*view, "suggestion").first());
    ASSERT_TRUE(controller.isThinking());

    view->rootObject()->setProperty("chatShown", false);
    QTest::qWait(30);
    view->rootObject()->setProperty("chatShown", true);
    QTest::qWait(50);

    // The input starts empty again, and neither Return nor the button sends.
    EXPECT_EQ(named(*view, "chatInput")->property("text").toString(), QString());
    setInput(*view, "Second question");
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(named(*view, "chatSendButton")->isEnabled());
    click(*view, named(*view, "chatSendButton"));
    // One message in the list means neither attempt was taken, and the next check shows that the
    // refused text stays in the field for the user.
    EXPECT_EQ(listed(), QStringList{"user: Summarize the key takeaways"});
    EXPECT_EQ(named(*view, "chatInput")->property("text").toString(), "Second question");
    EXPECT_TRUE(named(*view, "thinkingRow")->isVisible());
    ASSERT_TRUE(waitForAnswer());
    // Counted after the answer has come, so a second question that was merely queued and sent late
    // would have had its chance to show.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ChatViewTest, ALongChatOpensAtItsTopAndFollowsNewMessagesToTheThinkingRow)
{
    // Written to the database before the video is opened, since opening is what loads the history.
    // The rising times 1000 + i give the messages a clear order.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(db->insertChatMessage(ChatMessage{QString::number(i), talk.id, i % 2 ? "assistant" : "user",
                                                      "Message " + QString::number(i), 1000 + i})
                        .ok());
    model->openVideo(talk);
    answerWith("Late answer", kSlowAnswerMs);
    auto view = show(true);
    ASSERT_TRUE(view->rootObject());
    QQuickItem *list = named(*view, "chatMessages");
    ASSERT_NE(list, nullptr);
    EXPECT_EVENTUALLY_TRUE(list->property("atYBeginning").toBool());

    // Asking through the controller leaves the list's position alone, so the move to the end is
    // the panel's own doing.
    controller.sendMessage("One more");
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("atYEnd").toBool(); }, test::waitCeiling()));
    EXPECT_TRUE(named(*view, "thinkingRow")->isVisible());
    ASSERT_TRUE(waitForAnswer());
    // The thinking row gives way to the answer, which changes the content's height, so the list
    // has to be at its end once more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("atYEnd").toBool(); }, test::waitCeiling()));

    // Shown again, the tab opens at the top.
    view->rootObject()->setProperty("chatShown", false);
    view->rootObject()->setProperty("chatShown", true);
    // The list is looked up afresh on each try, since showing the tab again may have built a new
    // one; the old pointer is not read.
    EXPECT_EVENTUALLY_TRUE((list = named(*view, "chatMessages")) && list->property("atYBeginning").toBool());
}

// The same markdown goes in as the user's text and as a reply, so the difference in what is shown
// comes from the role alone.
TEST_F(ChatViewTest, RepliesAreStyledFromTheSafeSubsetAndTheUsersTextIsLiteral)
{
    // Both addresses lead to the test server, so an attempt to load either picture would show up
    // in its request count.
    const QString image = QStringLiteral("<img src=\"%1/pixel.png\"> ![chart](%1/chart.png)").arg(server.baseUrl());
    const QString styled = QStringLiteral("**bold** `code` [link](https://example.com/docs)");
    // Stored before the video opens, so it is loaded with the history and comes first in the list,
    // ahead of the appended messages.
    ASSERT_TRUE(db->insertChatMessage(ChatMessage{"odd", talk.id, "system", "**An odd role**", 1}).ok());
    model->openVideo(talk);
    model->appendChatMessage(false, styled);
    model->appendChatMessage(true, styled);
    model->appendChatMessage(true, image);
    model->appendChatMessage(true, QStringLiteral("<b>raw</b> [run](javascript:alert(1))"));
    auto view = show(true);
    ASSERT_TRUE(view->rootObject());

    ASSERT_EVENTUALLY_EQ(all(*view, "messageText").size(), 5);
    // The spy is in place before the update is asked for, so the swap that follows cannot be
    // missed. Positions are read only after a frame, when the items have been laid out.
    QSignalSpy frames(view.get(), &QQuickWindow::frameSwapped);
    view->update();
    // The render thread may swap before the wait begins.
    ASSERT_TRUE(frames.count() > 0 || frames.wait(test::waitCeiling())) << "the messages were not laid out";
    QList<QQuickItem *> texts = all(*view, "messageText");
    // Any role but "user" is the assistant's: on the left, styled.
    const auto centreX = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, 0)).x(); };
    EXPECT_LT(centreX(texts[0]), 180);
    EXPECT_EQ(shownText(texts[0]), "An odd role");
    EXPECT_GT(centreX(texts[1]), 180);
    EXPECT_LT(centreX(texts[2]), 180);
    // With the odd role gone, index 0 is the user's message and 1 to 3 are the three replies.
    texts.removeFirst();
    EXPECT_EQ(shownText(texts[0]), styled);
    EXPECT_EQ(shownText(texts[1]), "bold code link");
    // The raw tag stays as visible text while the markdown image shrinks to its alternative text,
    // "chart".
    EXPECT_EQ(shownText(texts[2]), QStringLiteral("<img src=\"%1/pixel.png\"> chart").arg(server.baseUrl()));
    EXPECT_EQ(shownText(texts[3]), "<b>raw</b> run");
    EXPECT_EQ(server.requestCount(), 0);

    // A link the reply's markup made opens through the controller; nothing else does.
    QMetaObject::invokeMethod(texts[1], "linkActivated", Q_ARG(QString, "https://example.com/docs"));
    // The signal is raised by hand, as this reply's markup holds no link to click. It shows that
    // the address is checked again on the way to being opened, not just when the markup is made.
    QMetaObject::invokeMethod(texts[3], "linkActivated", Q_ARG(QString, "javascript:alert(1)"));
    EXPECT_EQ(openedLinks, std::vector<QUrl>{QUrl("https://example.com/docs")});
    screenshot(*view, QStringLiteral("chat-markup"));
}

// Clearing has to reach the list, the stored messages and the panel, which goes back to its empty
// face without the actions button.
TEST_F(ChatViewTest, ClearChatEmptiesTheConversation)
{
    model->openVideo(talk);
    model->appendChatMessage(false, "Question");
    auto view = show(true);
    ASSERT_TRUE(view->rootObject());
    click(*view, named(*view, "chatActionsButton"));
    QQuickItem *clear = named(*view, "clearChatItem");
    ASSERT_NE(clear, nullptr);
    // Raises the menu item's signal directly, so the test does not depend on where the open menu
    // is placed.
    QMetaObject::invokeMethod(clear, "triggered");
    EXPECT_EVENTUALLY_TRUE(listed().isEmpty());
    EXPECT_EVENTUALLY_TRUE(stored(talk).isEmpty());
    EXPECT_EVENTUALLY_TRUE(named(*view, "chatEmptyFace")->isVisible());
    EXPECT_FALSE(named(*view, "chatActions")->isVisible());
}

} // namespace
} // namespace quillora
