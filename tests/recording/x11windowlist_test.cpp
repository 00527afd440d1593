/*
 * Checks which windows can be picked and how the picker's model hands the choice on. The list
 * tests call listPickableWindows on a connection of their own, after creating windows or rewriting
 * X properties, and compare ids, order or whole entries. The model tests mostly give
 * WindowPickerModel a fixed list and record the observer's answers as strings; the last two let
 * the model ask the X server itself. A picker has rows from present() until it is answered or
 * dismissed, and calls outside that time must leave no answer.
 */
#include "recording/mirror/windowpickermodel.h"
#include "recording/recordingtexts.h"
#include "recording/x11/pickablewindows.h"
#include "recording/x11/x11windowlist.h"

#include "helperwindow.h"
#include "support/environmentoverride.h"
#include "support/testxserver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillora {
namespace {

using test::HelperWindow;

// A window of this process itself on the test's X server, as Quillora's own windows are.
class OwnWindow {
public:
    // The window is titled and mapped like one that could be picked, and carries this process's
    // id, by which the list is to leave it out.
    explicit OwnWindow(XConnection &x) : m_x(x), m_id(xcb_generate_id(x.get()))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data;
        // The depth is copied from the parent, here the root, so the visual has to be the root's
        // as well; X refuses a window whose visual does not fit its depth.
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, m_id, x.root(), 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray title = "Quillora";
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            std::uint32_t(title.size()), title.constData());
        const std::uint32_t pid = std::uint32_t(getpid());
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, m_id, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(x.get(), m_id);
        // xcb queues requests and sends them later. The server handles one connection's requests
        // in order, so a reply to this harmless question means that the window exists, has its
        // properties and is mapped. The reply is allocated with malloc and belongs to the caller,
        // hence free().
        std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    }
    std::uint32_t id() const { return m_id; }

private:
    // Held by reference, so the connection must outlive this object. There is no destructor: the X
    // server removes the window when the connection closes.
    XConnection &m_x;
    std::uint32_t m_id;
};

// Keeps the order of the list, so comparing ids compares the order too.
QList<std::uint32_t> idsOf(const QList<X11Window> &windows)
{
    QList<std::uint32_t> ids;
    for (const X11Window &window : windows)
        ids.append(window.id);
    return ids;
}

// An X server of the test's own, with a connection to it.
class X11WindowListTest : public ::testing::Test {
protected:
    // The server is checked first because open() is given no address and needs one running. A
    // failed ASSERT here keeps the test's body from running, so the tests can use x without
    // checking it.
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        auto opened = XConnection::open();
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        x = std::move(*opened);
    }
    // Names this process by its id and no window by its own, so a test that uses it relies on the
    // process id alone.
    OwnWindows ours() const { return OwnWindows{QCoreApplication::applicationPid(), {}}; }

    // Declared before the connection so that it is destroyed after it.
    test::TestXServer server;
    std::unique_ptr<XConnection> x;
};

TEST_F(X11WindowListTest, ListsOtherProgramsWindowsWithTheirTitlesAndNeverThisProcesssOwn)
{
    HelperWindow meeting(QStringLiteral("Weekly sync — Zoom Meeting"), Qt::red, QSize(640, 360));
    OwnWindow own(*x);

    const QList<X11Window> windows = listPickableWindows(*x, ours());

    // One entry means that the window of this process is missing, and makes windows[0] valid to
    // read.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0], (X11Window{meeting.id(), QStringLiteral("Weekly sync — Zoom Meeting"),
                                     QStringLiteral("QuilloraTestWindow"), meeting.processId(), QSize(640, 360)}));
    // A window this process made is left out by its id as well, whatever its process id says.
    EXPECT_TRUE(listPickableWindows(*x, OwnWindows{QCoreApplication::applicationPid(), {meeting.id()}}).isEmpty());
}

TEST_F(X11WindowListTest, WithoutAWindowManagerOnlyViewableWindowsAreListed)
{
    HelperWindow shown(QStringLiteral("Shown"), Qt::red, QSize(100, 100));
    HelperWindow hidden(QStringLiteral("Hidden"), Qt::blue, QSize(100, 100));
    hidden.unmap();

    // The hidden window still exists in the server's tree; being unmapped is what keeps it out.
    EXPECT_EQ(idsOf(listPickableWindows(*x, ours())), QList<std::uint32_t>({shown.id()}));
}

TEST_F(X11WindowListTest, TheWindowManagersListOfClientsIsUsedInsteadOfTheTree)
{
    // GIVEN two windows, of which a window manager lists the second (unmapped: minimised)
    HelperWindow first(QStringLiteral("First"), Qt::red, QSize(100, 100));
    HelperWindow second(QStringLiteral("Second"), Qt::blue, QSize(120, 80));
    second.unmap();
    const std::uint32_t clients[] = {second.id()};
    // Sets the property a window manager would keep on the root window. The listing uses the same
    // connection, so the server handles this request before the ones that read it.
    xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, x->root(), x->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        1, clients);

    // THEN the list is the window manager's
    const QList<X11Window> windows = listPickableWindows(*x, ours());
    // Both windows would come out the other way round from the tree: the first is viewable but not
    // among the clients, the second is a client but unmapped.
    EXPECT_EQ(idsOf(windows), QList<std::uint32_t>({second.id()}));
    EXPECT_EQ(windows.value(0).size, QSize(120, 80));
}

TEST_F(X11WindowListTest, AWindowManagersListOfSeveralClientsIsListedWholeAndInItsOrder)
{
    HelperWindow first(QStringLiteral("First"), Qt::red, QSize(100, 100));
    HelperWindow second(QStringLiteral("Second"), Qt::green, QSize(110, 90));
    HelperWindow third(QStringLiteral("Third"), Qt::blue, QSize(120, 80));
    // Neither the order of creation nor its reverse, so a list taken from the window tree or
    // sorted by age would not match.
    const std::uint32_t clients[] = {third.id(), first.id(), second.id()};
    xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, x->root(), x->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        3, clients);

    const QList<X11Window> windows = listPickableWindows(*x, ours());

    EXPECT_EQ(idsOf(windows), QList<std::uint32_t>({third.id(), first.id(), second.id()}));
    ASSERT_EQ(windows.size(), 3);
    // The title is checked on one row and the size on another, so details attached to the wrong id
    // are noticed.
    EXPECT_EQ(windows[0].title, QStringLiteral("Third"));
    EXPECT_EQ(windows[2].size, QSize(110, 90));
}

// Any program may set any window's properties in any format and type; the list reads
// each as what it is, or not at all.
TEST_F(X11WindowListTest, APropertyOfAnotherFormatOrTypeIsNotRead)
{
    // One property set in a wrong way, and what the list should then say. expected gets the window
    // as the helper set itself up and returns it with the loss, if there is one; being a plain
    // function pointer, it takes lambdas without captures.
    struct Case {
        const char *what;
        const char *property;
        const char *type;
        std::uint8_t format;
        X11Window (*expected)(const X11Window &helper);
    };
    // A title has a second source in WM_NAME, which the helper still carries, so the first two
    // cases change nothing. The class and the process id have none and come back empty or 0.
    const Case cases[] = {
        {"a UTF-8 title in 32-bit items gives way to WM_NAME", "_NET_WM_NAME", "UTF8_STRING", 32,
         [](const X11Window &w) { return w; }},
        {"a UTF-8 title in 16-bit items gives way to WM_NAME", "_NET_WM_NAME", "UTF8_STRING", 16,
         [](const X11Window &w) { return w; }},
        {"a class in 32-bit items is no class", "WM_CLASS", "STRING", 32,
         [](const X11Window &w) { return X11Window{w.id, w.title, QString(), w.processId, w.size}; }},
        {"a process id in bytes is no process id", "_NET_WM_PID", "CARDINAL", 8,
         [](const X11Window &w) { return X11Window{w.id, w.title, w.application, 0, w.size}; }},
        {"a process id of another type is no process id", "_NET_WM_PID", "STRING", 32,
         [](const X11Window &w) { return X11Window{w.id, w.title, w.application, 0, w.size}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new helper for each case, so a property spoiled in one round does not carry over into
        // the next.
        HelperWindow helper(QStringLiteral("Planning"), Qt::red, QSize(200, 100));
        const X11Window asSet{helper.id(), QStringLiteral("Planning"), QStringLiteral("QuilloraTestWindow"),
                              helper.processId(), QSize(200, 100)};
        // Eight bytes whatever the format: two, four or eight items.
        const std::uint32_t value[2] = {0x64636261, 0x68676665};
        // The length is counted in items and not in bytes: 8 bytes × 8 / 16 gives 4 for the 16-bit
        // case.
        xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, helper.id(), x->atom(c.property), x->atom(c.type),
                            c.format, std::uint32_t(sizeof value * 8 / c.format), value);
        std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));

        // Whole entries are compared, so one unreadable property must neither drop the window nor
        // disturb its other fields.
        EXPECT_EQ(listPickableWindows(*x, ours()), QList<X11Window>({c.expected(asSet)}));
    }
}

// The picker as the mirror uses it: three answers, each given once, and only while shown.
class WindowPickerModelTest : public ::testing::Test {
protected:
    // Each kind of answer has its own wording, so one list shows which callbacks ran, how often
    // and in what order.
    std::shared_ptr<const PickerObserver> observer()
    {
        return std::make_shared<PickerObserver>(
            [this](const WindowTarget &target) { answers.append(picked(target.windowId, target.size)); },
            [this] { answers.append(QStringLiteral("cancelled")); },
            [this](const QString &text) { answers.append(QStringLiteral("failed: ") + text); });
    }
    // Stands in for the X server as the function the model calls for its list. The second window
    // has no title, to test the fallback to the application's name.
    static Result<QList<X11Window>, QString> twoWindows()
    {
        return QList<X11Window>{{11, QStringLiteral("Weekly sync"), QStringLiteral("zoom"), 100, QSize(1280, 720)},
                                {12, QString(), QStringLiteral("Firefox"), 101, QSize(801, 601)}};
    }

    // Used by the observer and by the expectations, so both sides word a pick alike: 12 at 801 ×
    // 601 gives "picked 12 at 801 × 601".
    static QString picked(std::uint32_t id, QSize size)
    {
        return QStringLiteral("picked %1 at %2 × %3").arg(id).arg(size.width()).arg(size.height());
    }

    QStringList answers;
};

TEST_F(WindowPickerModelTest, ListsEachWindowByItsTitleThenItsApplication)
{
    WindowPickerModel picker(twoWindows);
    // The constructor does not fill the list; the rows come with present().
    EXPECT_EQ(picker.rowCount(), 0);

    picker.present(observer());

    ASSERT_TRUE(picker.isShown());
    ASSERT_EQ(picker.rowCount(), 2);
    const auto text = [&picker](int row, int role) { return picker.data(picker.index(row), role).toString(); };
    EXPECT_EQ(text(0, WindowPickerModel::TitleRole), QStringLiteral("Weekly sync"));
    EXPECT_EQ(text(0, WindowPickerModel::ApplicationRole), QStringLiteral("zoom"));
    // A window without a title goes by its application's name, given once.
    EXPECT_EQ(text(1, WindowPickerModel::TitleRole), QStringLiteral("Firefox"));
    EXPECT_EQ(text(1, WindowPickerModel::ApplicationRole), QString());
}

TEST_F(WindowPickerModelTest, APickGivesTheWindowAndItsSizeOnce)
{
    WindowPickerModel picker(twoWindows);
    picker.present(observer());

    // Row 1 is the window with id 12. That answer closes the picker, so the pick and the cancel
    // after it find nothing shown and add nothing.
    picker.pick(1);
    picker.pick(0);
    picker.cancel();

    EXPECT_EQ(answers, QStringList({picked(12, QSize(801, 601))}));
    EXPECT_FALSE(picker.isShown());
    EXPECT_EQ(picker.rowCount(), 0);
}

TEST_F(WindowPickerModelTest, ACancelIsAnAnswerAndAnythingAfterItIsNot)
{
    WindowPickerModel picker(twoWindows);
    picker.pick(0); // not shown yet
    picker.present(observer());
    picker.pick(5); // no such row

    // The pick of row 5 in a list of two was ignored without closing the picker, so this cancel
    // still counts.
    picker.cancel();
    picker.pick(0);

    EXPECT_EQ(answers, QStringList({QStringLiteral("cancelled")}));
}

TEST_F(WindowPickerModelTest, ADismissedPickerNeverAnswers)
{
    WindowPickerModel picker(twoWindows);
    picker.present(observer());

    // Takes the picker down without telling the observer, unlike cancel(), which is an answer.
    picker.dismiss();
    picker.pick(0);
    picker.cancel();

    EXPECT_TRUE(answers.isEmpty());
    EXPECT_FALSE(picker.isShown());
}

TEST_F(WindowPickerModelTest, WithoutAnXServerThePickerFailsAtOnceWithWhy)
{
    // Points to a display with no server behind it, and is in place before present() asks for the
    // windows.
    const test::EnvironmentOverride noDisplay("DISPLAY", ":65000");
    WindowPickerModel picker; // the windows of this desktop's X server

    picker.present(observer());

    // Compared without waiting: the failure has already been reported when present() returns.
    EXPECT_EQ(answers, QStringList({QStringLiteral("failed: ") + RecordingTexts::mirroringNeedsX11()}));
    // Spelled out because the check before it has the same function on both sides and would pass
    // with any wording.
    EXPECT_EQ(RecordingTexts::mirroringNeedsX11(),
              QStringLiteral("Quillora can't show other windows in this desktop session. — Mirroring a window needs an "
                             "X11 session; recording sound works as usual."));
    EXPECT_FALSE(picker.isShown());
}

TEST_F(WindowPickerModelTest, OnTheXServerItListsTheOtherProgramsWindows)
{
    // This fixture has no server, so the test starts one, before the helper and the picker that
    // connect to it.
    test::TestXServer server;
    HelperWindow meeting(QStringLiteral("Team call"), Qt::green, QSize(300, 200));
    WindowPickerModel picker;

    picker.present(observer());
    ASSERT_EQ(picker.rowCount(), 1);
    picker.pick(0);

    // The size is the one the X server gave for the window, passed through the list to the pick.
    EXPECT_EQ(answers, QStringList({picked(meeting.id(), QSize(300, 200))}));
}

} // namespace
} // namespace quillora
