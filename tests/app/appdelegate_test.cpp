/*
 * Checks that AppDelegate styles the application's windows after launch and on activation, and
 * that it adds an Edit menu to a menu bar without one. The delegate is not handed the windows: the
 * tests create them, trigger it and read the result back. Launch work goes through a schedule
 * function, which the first fixture replaces with a list so that a test decides when the delay is
 * over.
 */
#include "app/appdelegate.h"

#include "app/appevents.h"
#include "support/qmltesting.h"
#include "support/temphome.h"
#include "ui/systemcolors.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <vector>

namespace quillora {
namespace {

using Theme = ThemeManager::AppTheme;

// A delegate whose delayed work waits until the test moves the clock, over two
// windows: a fixed-size one painted red, and a free one.
class AppDelegateTest : public test::TempHomeTest {
protected:
    AppDelegateTest()
    {
        // Equal minimum and maximum sizes are what makes this window impossible to resize.
        fixed.setMinimumSize(QSize(540, 460));
        fixed.setMaximumSize(QSize(540, 460));
        fixed.setColor(Qt::red);
        free.setColor(Qt::red);
    }

    // The lambda keeps only this and reaches scheduled when it is called. That matters because
    // delegate is constructed before scheduled, so work may be added only once the fixture is
    // complete.
    AppDelegate::Schedule clock()
    {
        return [this](std::chrono::milliseconds delay, std::function<void()> work) {
            scheduled.push_back({delay, std::move(work)});
        };
    }
    void runScheduled()
    {
        for (auto &entry : scheduled)
            entry.second();
        scheduled.clear();
    }

    ThemeManager theme{QGuiApplication::palette()};
    AppEvents events;
    AppDelegate delegate{theme, events, clock()};
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> scheduled;
    QQuickWindow fixed;
    QQuickWindow free;
};

TEST_F(AppDelegateTest, StylesEveryWindowHalfASecondAfterLaunchAndAtEachActivation)
{
    struct Case {
        Theme theme;
        bool opaque;
        bool transparentTitleBar;
    };
    // Only glass is see-through: the other themes paint the window in their own background.
    const Case cases[] = {
        {Theme::Standard, true, false},
        {Theme::Glass, false, true},
        {Theme::Midnight, true, false},
        {Theme::Ocean, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ThemeManager::rawValue(c.theme).toStdString());
        for (bool atLaunch : {true, false}) {
            theme.setCurrentTheme(c.theme);
            // Red is set after the theme, so a repaint caused by the theme change itself cannot
            // pass for the work of the launch or the activation.
            fixed.setColor(Qt::red);
            if (atLaunch) {
                delegate.applicationDidFinishLaunching();
                ASSERT_EQ(scheduled.size(), 1u);
                EXPECT_EQ(scheduled.front().first, std::chrono::milliseconds(500));
                EXPECT_EQ(fixed.color(), QColor(Qt::red)) << "not before the delay";
                runScheduled();
            } else {
                // Sending the signal by hand stands in for a real activation. Here the styling
                // must be done at once, with no delayed work to run.
                emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
            }
            for (QQuickWindow *window : {&fixed, &free}) {
                const WindowStyle style = windowStyleOf(*window);
                EXPECT_EQ(style.opaque, c.opaque);
                EXPECT_EQ(style.transparentTitleBar, c.transparentTitleBar);
                if (c.opaque) {
                    EXPECT_EQ(style.background, theme.palette(c.theme).color(QPalette::Window));
                }
            }
        }
    }
}

// The fixed window starts with a maximum of 540 x 460, below the new minimum of 800 x 500 both
// ways. Raising the minimum alone would not do: the maximum must go up too.
TEST_F(AppDelegateTest, EveryWindowBecomesResizableWithTheMinimumSize)
{
    delegate.applyWindowAppearance();
    for (QQuickWindow *window : {&fixed, &free}) {
        EXPECT_EQ(window->minimumSize(), QSize(800, 500));
        EXPECT_GT(window->maximumSize().width(), 10000);
    }
}

// A message box, a dialog and a floating panel present at an activation keep the
// size they were made for: none is held to a main window's minimum.
TEST_F(AppDelegateTest, DialogsAndPanelsKeepTheirSize)
{
    struct Case {
        const char *what;
        Qt::WindowFlags flags;
    };
    const Case cases[] = {
        {"a dialog", Qt::Dialog},
        {"a floating panel", Qt::Tool | Qt::WindowStaysOnTopHint},
        {"a popup", Qt::Popup},
    };
    for (const Case &c : cases) {
        // Each case has its own window, destroyed at the end of the pass. Its 340 x 180 lies below
        // 800 x 500, so a wrongly applied minimum would show.
        QQuickWindow window;
        window.setFlags(c.flags);
        window.setMinimumSize(QSize(340, 180));
        window.setMaximumSize(QSize(340, 180));
        delegate.applyWindowAppearance();
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_EQ(window.minimumSize(), QSize(340, 180)) << c.what;
        EXPECT_EQ(window.maximumSize(), QSize(340, 180)) << c.what;
    }
}

// The Edit menu goes into a menu bar that lacks one, after its first menu.
class EditMenuInstallTest : public test::TempHomeTest {
protected:
    ThemeManager theme{QGuiApplication::palette()};
    AppEvents events;
    AppDelegate delegate{theme, events};
};

TEST_F(EditMenuInstallTest, GoesAfterTheApplicationMenu)
{
    auto engine = test::makeQmlEngine();
    // A Menu assigned to a Component property is kept as a component and not created as a menu.
    // The bar therefore starts with just its two menus, and installEditMenu gets something to
    // create the third from.
    auto window = test::createFromText(*engine, R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            menuBar: MenuBar { Menu { title: "Quillora" } Menu { title: "File" } }
            property Component edit: Menu { title: "Edit" }
        })");
    QObject *bar = window->property("menuBar").value<QObject *>();
    EXPECT_TRUE(delegate.installEditMenu(bar, window->property("edit").value<QQmlComponent *>()));
    ASSERT_EQ(bar->property("count").toInt(), 3);
    QObject *second = nullptr;
    // QQuickMenu is a private Qt class, so the return type is given by name. If the name did not
    // match, the call would fail and second would stay null, which the assertion below catches.
    QMetaObject::invokeMethod(bar, "menuAt", QGenericReturnArgument("QQuickMenu*", &second), Q_ARG(int, 1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->property("title").toString(), QStringLiteral("Edit"));
}

TEST_F(EditMenuInstallTest, AnExistingEditMenuIsLeftAlone)
{
    auto engine = test::makeQmlEngine();
    auto window = test::createFromText(*engine, R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            menuBar: MenuBar { Menu { title: "Quillora" } Menu { title: "Edit" } }
            property Component edit: Menu { title: "Edit" }
        })");
    QObject *bar = window->property("menuBar").value<QObject *>();
    EXPECT_FALSE(delegate.installEditMenu(bar, window->property("edit").value<QQmlComponent *>()));
    EXPECT_EQ(bar->property("count").toInt(), 2);
}

// There is no first menu to go after, so the new one becomes the only entry and the call still
// reports true.
TEST_F(EditMenuInstallTest, AnEmptyMenuBarGetsTheEditMenuFirst)
{
    auto engine = test::makeQmlEngine();
    auto window = test::createFromText(*engine, R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            menuBar: MenuBar {}
            property Component edit: Menu { title: "Edit" }
        })");
    QObject *bar = window->property("menuBar").value<QObject *>();
    EXPECT_TRUE(delegate.installEditMenu(bar, window->property("edit").value<QQmlComponent *>()));
    EXPECT_EQ(bar->property("count").toInt(), 1);
}

} // namespace
} // namespace quillora
