/*
 * Runs the global hot keys against a real X server. After a first test of the key and modifier
 * translation alone, the fixture starts the application over a player model whose capture service
 * is a recording fake, while a second X client types the keys and holds the keyboard focus. A
 * capture press passes from the server through the application and the player model to the fake's
 * record. Presses arrive asynchronously, so the tests wait for the effect and then a little
 * longer, to notice one that comes twice.
 */
#include "app/quilloraapp.h"
#include "app/startup.h"
#include "emptysharedstore.h"
#include "otherxclient.h"
#include "player/fakecaptureservice.h"
#include "player/playerfixture.h"
#include "settings/globalhotkeyservice.h"
#include "settings/x11hotkeybackend.h"
#include "support/qmltesting.h"
#include "support/waitceiling.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::OtherXClient;

TEST(X11HotkeyKeys, PositionsAndModifiersBecomeTheirXForms)
{
    struct Case {
        std::uint32_t keyCode;
        std::optional<std::uint8_t> xKeyCode;
    };
    // Codes without an X form give no value rather than a zero; 300 would not even fit the 8-bit
    // result.
    const Case keys[] = {{45, 57}, {1, 39}, {0, 38}, {12, 24}, {29, 19}, {46, 58}, {36, std::nullopt}, {300, std::nullopt}};
    for (const Case &c : keys) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(X11HotkeyBackend::xKeyCode(c.keyCode), c.xKeyCode);
    }
    using B = X11HotkeyBackend;
    // 0x1900 is 0x0100 + 0x0800 + 0x1000. The lines below show the first as Ctrl and the last as
    // mod4, which leaves mod1 for 0x0800.
    EXPECT_EQ(B::xModifiers(0x1900), std::optional<std::uint16_t>(B::controlMask | B::mod1Mask | B::mod4Mask));
    EXPECT_EQ(B::xModifiers(0x0100), std::optional<std::uint16_t>(B::controlMask)) << "Command is Ctrl";
    EXPECT_EQ(B::xModifiers(0x1000), std::optional<std::uint16_t>(B::mod4Mask)) << "Control is Super";
    EXPECT_EQ(B::xModifiers(0x0200), std::optional<std::uint16_t>(B::shiftMask));
    EXPECT_EQ(B::xModifiers(0x0400), std::nullopt) << "Caps Lock is no modifier of a combination";
}

// Quillora on the test X server, as start-up makes it, over a player model whose
// captures are recorded, and another program's window with the keyboard focus.
class GlobalHotkeysOnXTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        // The grabs belong to X, so another platform plugin could not show them.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(other.isUsable()) << "the test X server has no XTEST extension";
        PlayerTest::SetUp();
        auto fake = std::make_unique<test::FakeCaptureService>(*db);
        // The model becomes the owner of the fake, so its address is kept before the move. The
        // fake needs the database that PlayerTest::SetUp made, and it has to be in place before
        // makeModel runs.
        captures = fake.get();
        nextCaptureService = std::move(fake);
        model = makeModel();

        // Comes before start-up, so that the application begins with an empty shared store.
        ASSERT_NO_FATAL_FAILURE(test::useEmptySharedStore());
        auto started = Startup::run();
        ASSERT_TRUE(started);
        app = std::move(*started);
        app->setPlayer(model.get());
    }
    void TearDown() override
    {
        // The application holds a bare pointer to the model, so it goes before the base class
        // tears down.
        app.reset();
        PlayerTest::TearDown();
    }

    void openClip()
    {
        model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("clip.mp4"))));
        // Answers the latest duration read by hand with 120; draining the events then lets the
        // model take the answer.
        durations.finish(durations.reads.size() - 1, 120);
        drainEvents();
    }
    // Long enough for a second, wrong handler call to show.
    static void settle() { QTest::qWait(300); }

    OtherXClient other;
    std::unique_ptr<QuilloraApp> app;
    test::FakeCaptureService *captures = nullptr;
};

TEST_F(GlobalHotkeysOnXTest, TheCaptureKeysCaptureOneFrameWhileAnotherProgramHasTheFocus)
{
    app->registerGlobalHotkeys();
    ASSERT_EQ(app->hotkeyService()->acceptedCount(), 2);
    openClip();
    ASSERT_TRUE(other.takeFocus());

    struct Case {
        const char *name;
        std::optional<std::uint8_t> lockKey;
        std::uint16_t lockMask;
    };
    // X matches a grab against the exact modifier state, and a lock key that is on counts as a
    // modifier. Each combination therefore has to be held with the lock bits as well, or it would
    // go dead under Caps Lock or Num Lock.
    const Case cases[] = {
        {"no lock key on", std::nullopt, 0},
        {"Caps Lock on", OtherXClient::capsLockKey, X11HotkeyBackend::lockMask},
        {"Num Lock on", OtherXClient::numLockKey, X11HotkeyBackend::mod2Mask},
    };
    std::size_t expected = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lockKey) {
            other.type({*c.lockKey});
            ASSERT_TRUE(other.isLockOn(c.lockMask));
        }

        other.type({OtherXClient::controlKey, OtherXClient::altKey, OtherXClient::superKey, OtherXClient::sKey});

        // The fake's list grows over the cases, so the expected size is 1, 2 and then 3.
        ++expected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return captures->captures.size() >= expected; }, test::waitCeiling()));
        settle();
        EXPECT_EQ(captures->captures.size(), expected) << "one press, one capture";
        EXPECT_TRUE(other.hasFocus()) << "capturing leaves the other program in front";
        // Types the lock key again to switch it off, because its state lives in the server and
        // would carry over into the next case.
        if (c.lockKey)
            other.type({*c.lockKey});
    }
}

TEST_F(GlobalHotkeysOnXTest, TheCaptureKeysDoNothingWithNoVideoOpen)
{
    app->registerGlobalHotkeys();
    ASSERT_TRUE(other.takeFocus());

    other.type({OtherXClient::controlKey, OtherXClient::altKey, OtherXClient::superKey, OtherXClient::sKey});
    // There is no event to wait for when nothing should happen, so a fixed time passes before the
    // records are checked.
    settle();

    EXPECT_TRUE(captures->imageRequests.empty());
    EXPECT_TRUE(captures->captures.empty());
}

TEST_F(GlobalHotkeysOnXTest, TheActivationKeysAskForTheMainWindowToBeActivated)
{
    auto engine = test::makeQmlEngine();
    // A bare window with the object name `mainWindow` serves here, so Main.qml need not be loaded.
    auto holder = test::createFromText(*engine, "import QtQuick\nWindow { objectName: \"mainWindow\"; width: 300; height: 200 }");
    auto *window = qobject_cast<QQuickWindow *>(holder.get());
    ASSERT_TRUE(window && test::showAndWait(*window));
    app->registerGlobalHotkeys();
    // The user typed into Quillora last, a while before the other program took the focus:
    // the activation has to ask with the time of the hot key press, not of that key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActive(); }, test::waitCeiling()));
    other.type({OtherXClient::nKey});
    // Puts a clear gap between the time of this key and that of the hot key.
    QTest::qWait(100);
    ASSERT_TRUE(other.takeFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isActive(); }, test::waitCeiling()));

    other.type({OtherXClient::controlKey, OtherXClient::altKey, OtherXClient::superKey, OtherXClient::nKey});

    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActive(); }, test::waitCeiling()));
    EXPECT_TRUE(captures->imageRequests.empty());
}

TEST_F(GlobalHotkeysOnXTest, BringingQuilloraForwardUnminimizesItsWindow)
{
    // The suite's X server has no window manager to iconify windows, so the window's
    // own state tells what was asked of one.
    auto engine = test::makeQmlEngine();
    auto holder = test::createFromText(*engine, "import QtQuick\nWindow { objectName: \"mainWindow\"; width: 300; height: 200 }");
    auto *window = qobject_cast<QQuickWindow *>(holder.get());
    ASSERT_TRUE(window && test::showAndWait(*window));
    const Qt::WindowStates minimized(Qt::WindowMinimized);
    for (const Qt::WindowStates before : {minimized, minimized | Qt::WindowMaximized}) {
        window->setWindowStates(before);
        ASSERT_TRUE(window->windowStates() & Qt::WindowMinimized);

        app->activateApplication();

        // Only the minimized bit goes: minimized alone becomes a normal window, while minimized
        // and maximized becomes maximized.
        EXPECT_EQ(window->windowStates(), before & ~Qt::WindowMinimized) << "back as it was before";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isActive(); }, test::waitCeiling()));
}

TEST_F(GlobalHotkeysOnXTest, TheMainViewRegistersOnEachAppearanceAndTheKeysWinOverItsOwnKeys)
{
    QSettings().setValue(QStringLiteral("onboardingComplete"), true);
    // Start-up already ran in SetUp, before the flag was stored, so the running application is
    // told as well.
    app->setOnboardingComplete(true);
    auto engine = test::makeQmlEngine();
    const QUrl main(QStringLiteral("qrc:/qt/qml/Quillora/App/qml/Main.qml"));
    auto first = test::createFromUrl(*engine, main, {{QStringLiteral("app"), QVariant::fromValue(app.get())}});
    auto *window = qobject_cast<QQuickWindow *>(first.get());
    ASSERT_TRUE(window && test::showAndWait(*window));
    // The test itself registers nothing; the two keys come from the main view's appearance.
    EXPECT_EQ(app->hotkeyService()->acceptedCount(), 2);

    // A second main view comes on screen: it registers again, and is refused.
    auto second = test::createFromUrl(*engine, main, {{QStringLiteral("app"), QVariant::fromValue(app.get())}});
    ASSERT_TRUE(second);
    // Destroying the second view must leave the keys that the first one registered in place.
    second.reset();
    EXPECT_EQ(app->hotkeyService()->acceptedCount(), 2);

    // WHEN the keys are pressed while Quillora's own window has the focus
    openClip();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isActive(); }, test::waitCeiling()));
    other.type({OtherXClient::controlKey, OtherXClient::altKey, OtherXClient::superKey, OtherXClient::sKey});

    // THEN the grab alone takes them: one capture
    EXPECT_TRUE(QTest::qWaitFor([&] { return !captures->captures.empty(); }, test::waitCeiling()));
    settle();
    EXPECT_EQ(captures->captures.size(), 1u);
}

} // namespace
} // namespace quillora
