/*
 * Checks how GlobalHotkeyService numbers, stores and dispatches hotkeys over a HotkeyBackend that
 * records requests. Ids count up from 1 in order of registration, whether or not the backend
 * accepts, and a press reported under an id queues that id's handler on the event loop. A test
 * must therefore call processEvents before it looks for a handler's effect.
 */
#include "settings/globalhotkeyservice.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace quillora {
namespace {

// A window system that accepts the combinations the test allows and records every
// request.
class RecordingBackend : public HotkeyBackend {
public:
    struct Request {
        std::uint32_t keyCode, modifiers, id;
    };
    explicit RecordingBackend(bool accept, std::vector<Request> &requests) : m_accept(accept), m_requests(requests) {}
    bool registerHotkey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) override
    {
        m_requests.push_back({keyCode, modifiers, id});
        return m_accept;
    }
    void releaseAll() override {}
    // The window system reports a press under `id`.
    void press(std::uint32_t id) { reportPress(id); }

private:
    bool m_accept;
    // Refers to the test's own vector, because the service takes the backend over. The vector has
    // to be declared before the service so that it outlives it.
    std::vector<Request> &m_requests;
};

TEST(GlobalHotkeyService, KeepsEveryHandlerWhateverTheWindowSystemAnswers)
{
    std::vector<RecordingBackend::Request> requests;
    GlobalHotkeyService service(std::make_unique<RecordingBackend>(false, requests));
    int pressed = 0;
    EXPECT_EQ(service.registerHotkey(45, 0x1900, [&] { ++pressed; }), 1u);
    // Adds 10 rather than 1, so the total tells which handler ran: 10 means this one alone, 11
    // would mean both.
    EXPECT_EQ(service.registerHotkey(1, 0x1900, [&] { pressed += 10; }), 2u);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].keyCode, 1u);
    EXPECT_EQ(requests[1].id, 2u);
    EXPECT_EQ(service.acceptedCount(), 0);

    service.hotkeyPressed(2);
    EXPECT_EQ(pressed, 0) << "the handler runs after the press is dispatched, not inside it";
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed, 10);

    // Nothing was registered under 7, so this press must be dropped and the total stays at 10.
    service.hotkeyPressed(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed, 10);
}

TEST(GlobalHotkeyService, ACombinationItHoldsIsRefusedWithoutAskingAgain)
{
    std::vector<RecordingBackend::Request> requests;
    auto backend = std::make_unique<RecordingBackend>(true, requests);
    // Kept so that the test can report presses after the backend has moved into the service.
    RecordingBackend *windowSystem = backend.get();
    GlobalHotkeyService service(std::move(backend));
    int first = 0;
    int second = 0;

    EXPECT_EQ(service.registerHotkey(1, 0x1900, [&] { ++first; }), 1u);
    EXPECT_EQ(service.registerHotkey(1, 0x1900, [&] { ++second; }), 2u);
    EXPECT_EQ(service.registerHotkey(1, 0x0900, [] {}), 3u) << "other modifiers are another combination";

    // Three registrations, two requests: the repeated pair 1 and 0x1900 took id 2 without reaching
    // the backend, so requests[1] belongs to the third call.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].modifiers, 0x0900u);
    EXPECT_EQ(service.acceptedCount(), 2);
    windowSystem->press(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 1) << "the backend's report reaches the handler of its id";
    EXPECT_EQ(second, 0);
}

TEST(GlobalHotkeyService, TheStandInBackendRefusesEveryCombination)
{
    GlobalHotkeyService service(std::make_unique<RefusingHotkeyBackend>());
    service.registerHotkey(45, 0x1900, [] {});
    EXPECT_EQ(service.acceptedCount(), 0);
}

} // namespace
} // namespace quillora
