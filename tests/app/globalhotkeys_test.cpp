/*
 * Checks how the two global hot keys are registered and delivered, without a window system.
 * registerGlobalHotkeys passes the combinations to a GlobalHotkeyService, which asks the fake
 * backend for each; the backend writes into a record that the fixture owns. A press travels back
 * by id from the fake through the service to a handler that raises a counter. The stored setting
 * is read when registration is asked for, so tests change it before that call.
 */
#include "app/globalhotkeys.h"

#include "settings/globalhotkeyservice.h"
#include "support/temphome.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <vector>

namespace quillora {
namespace {

// A window system that accepts what the test allows, records every request, and
// presses the combinations it accepted.
class FakeHotkeyBackend final : public HotkeyBackend {
public:
    struct Request {
        std::uint32_t keyCode, modifiers, id;
        bool operator==(const Request &) const = default;
    };
    // Kept outside the backend because the service owns the backend. The record can still be read,
    // and one record can serve several backends in turn.
    struct Shared {
        std::vector<Request> requests;
        std::vector<Request> accepted;
        // The default matches none of the key codes used here, so nothing is refused unless a test
        // sets it.
        std::uint32_t refuseKeyCode = UINT32_MAX;
    };

    explicit FakeHotkeyBackend(Shared &shared) : m_shared(shared) {}

    bool registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) override
    {
        // Noted before the refusal, so `requests` also holds what was turned down.
        m_shared.requests.push_back({keyCode, modifiers, id});
        if (keyCode == m_shared.refuseKeyCode)
            return false;
        m_shared.accepted.push_back({keyCode, modifiers, id});
        return true;
    }
    void releaseAll() override { m_shared.accepted.clear(); }

    // The user presses the combination: X reports it under the id that grabbed it.
    void press(std::uint32_t keyCode)
    {
        for (const Request &grab : m_shared.accepted)
            if (grab.keyCode == keyCode)
                reportPress(grab.id);
    }

private:
    Shared &m_shared;
};

class GlobalHotkeysTest : public test::TempHomeTest {
protected:
    GlobalHotkeysTest()
    {
        auto fake = std::make_unique<FakeHotkeyBackend>(backend);
        // Taken before the move; the pointer is good for as long as `service` lives.
        pressKeys = fake.get();
        service = std::make_unique<GlobalHotkeyService>(std::move(fake));
    }
    void appear()
    {
        registerGlobalHotkeys(*service, [this] { ++activations; }, [this] { ++captures; });
    }
    void press(std::uint32_t keyCode)
    {
        pressKeys->press(keyCode);
        // Lets a handler call that waits in the event queue run before the counters are read.
        QCoreApplication::processEvents();
    }

    FakeHotkeyBackend::Shared backend;
    FakeHotkeyBackend *pressKeys = nullptr;
    std::unique_ptr<GlobalHotkeyService> service;
    int activations = 0;
    int captures = 0;
};

TEST_F(GlobalHotkeysTest, TheActivationKeyComesFirstThenTheCaptureKey)
{
    appear();

    using Request = FakeHotkeyBackend::Request;
    // Ids count from 1 in the order of the requests: activation is 1, capture is 2.
    EXPECT_EQ(backend.requests, (std::vector<Request>{{45, 0x1900, 1}, {1, 0x1900, 2}}));
    press(45);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(captures, 0);
    press(1);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(activations, 1);
}

TEST_F(GlobalHotkeysTest, ARefusedActivationKeyUsesUpItsIdAndTheCaptureKeyStillWorks)
{
    backend.refuseKeyCode = 45;
    appear();

    using Request = FakeHotkeyBackend::Request;
    EXPECT_EQ(backend.accepted, (std::vector<Request>{{1, 0x1900, 2}}));
    EXPECT_EQ(service->acceptedCount(), 1);
    press(45);
    press(1);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(captures, 1);
}

TEST_F(GlobalHotkeysTest, OnlyAStoredFalseTurnsThemOff)
{
    struct Case {
        const char *name;
        QVariant stored; // invalid: nothing stored
        bool registered;
    };
    // Only the Boolean false and the text "false" switch the keys off; text such as "off" leaves
    // them on.
    const Case cases[] = {
        {"nothing stored", QVariant(), true},
        {"true", true, true},
        {"false", false, false},
        {"false as the settings file gives it back", QStringLiteral("false"), false},
        {"true as text", QStringLiteral("true"), true},
        {"text that is no Boolean", QStringLiteral("off"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.isValid())
            QSettings().setValue(QStringLiteral("globalHotkeysEnabled"), c.stored);
        else
            QSettings().remove(QStringLiteral("globalHotkeysEnabled"));
        EXPECT_EQ(globalHotkeysEnabled(), c.registered);

        // The record is shared by the services of all cases, so it is emptied to count this case's
        // requests alone.
        backend.requests.clear();
        GlobalHotkeyService fresh(std::make_unique<FakeHotkeyBackend>(backend));
        registerGlobalHotkeys(fresh, [] {}, [] {});
        EXPECT_EQ(backend.requests.size(), c.registered ? 2u : 0u);
    }
}

TEST_F(GlobalHotkeysTest, TheSettingsSwitchTurnedOffRegistersNothingAtTheNextStart)
{
    saveGlobalHotkeysEnabled(false);
    QSettings settings;
    // Writes the pending change to the file, which is read directly below.
    settings.sync();
    EXPECT_TRUE(test::readFile(settings.fileName()).contains("globalHotkeysEnabled=false"))
        << "stored as the Boolean the settings file writes";

    appear();

    EXPECT_TRUE(backend.requests.empty());
    saveGlobalHotkeysEnabled(true);
    appear();
    EXPECT_EQ(backend.requests.size(), 2u);
}

TEST_F(GlobalHotkeysTest, ASecondAppearanceAddsNoSecondHandlerToAPress)
{
    appear();
    // These two requests are refused as duplicates but still use up ids 3 and 4, which is why the
    // registration at the end gets 5.
    appear();

    EXPECT_EQ(backend.requests.size(), 2u) << "the combinations held already are refused before the window system";
    EXPECT_EQ(service->acceptedCount(), 2);
    press(1);
    press(45);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(activations, 1);

    // The ids go on counting: the next registration is the fifth.
    EXPECT_EQ(service->registerHotkey(2, 0x1900, [] {}), 5u);
}

} // namespace
} // namespace quillora
