#include "app/quilloraapp.h"
#include "app/startup.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/temphome.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Quillora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace quillora {
namespace {

QObject *menuAt(QObject *bar, int index)
{
    QObject *menu = nullptr;
    QMetaObject::invokeMethod(bar, "menuAt", QGenericReturnArgument("QQuickMenu*", &menu), Q_ARG(int, index));
    return menu;
}

QQuickItem *menuItemAt(QObject *menu, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

// The main window as start-up and Main.qml make it, in a fresh home.
class MainWindowTest : public test::TempHomeTest {
protected:
    void launch()
    {
        auto started = Startup::run();
        ASSERT_TRUE(started);
        app = std::move(*started);
        window = test::createFromUrl(*engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillora/App/qml/Main.qml")),
                                     {{QStringLiteral("app"), QVariant::fromValue(app.get())}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(mainWindow()));
    }
    QQuickWindow &mainWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    QQuickWindow *settingsWindow() { return window->property("settingsWindow").value<QQuickWindow *>(); }
    QObject *menuBar() { return window->property("menuBar").value<QObject *>(); }
    QString contentType()
    {
        auto *loader = window->findChild<QQuickItem *>(QStringLiteral("windowContent"));
        auto *item = loader ? loader->property("item").value<QObject *>() : nullptr;
        return item ? QString::fromLatin1(item->metaObject()->className()) : QString();
    }
    // The menu `title` and the item `text` in it.
    QObject *findMenu(const QString &title)
    {
        for (int i = 0; i < menuBar()->property("count").toInt(); ++i) {
            if (menuAt(menuBar(), i)->property("title").toString() == title)
                return menuAt(menuBar(), i);
        }
        return nullptr;
    }
    QQuickItem *findItem(QObject *menu, const QString &text)
    {
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *item = menuItemAt(menu, i);
            if (item && item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }

    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<QuilloraApp> app;
    std::unique_ptr<QObject> window;
};

TEST_F(MainWindowTest, TheFirstRunShowsTheOnboardingAndTheStoredFlagTheMainView)
{
    launch();
    EXPECT_EQ(mainWindow().title(), QStringLiteral("Quillora"));
    EXPECT_EQ(mainWindow().size(), QSize(1200, 750));
    EXPECT_TRUE(contentType().startsWith(QLatin1String("OnboardingView"))) << contentType().toStdString();

    window.reset();
    QSettings().setValue(QStringLiteral("onboardingComplete"), true);
    launch();
    EXPECT_TRUE(contentType().startsWith(QLatin1String("ContentView"))) << contentType().toStdString();
}

TEST_F(MainWindowTest, MenusHoldTheApplicationFileAndEditCommands)
{
    launch();
    struct Item {
        const char *menu;
        const char *text;
        const char *shortcut;
        bool enabled;
    };
    const Item items[] = {
        {"Quillora", "About Quillora", "", true},
        {"Quillora", "Check for Updates…", "", false},
        {"Quillora", "Settings…", "Ctrl+,", true},
        {"Quillora", "Quit Quillora", "Ctrl+Q", true},
        {"File", "Open Quillora Pack…", "Ctrl+Shift+O", false},
        {"File", "Import Library from App Store Version…", "", false},
        {"Edit", "Undo", "Ctrl+Z", true},
        {"Edit", "Redo", "Ctrl+Shift+Z", true},
        {"Edit", "Cut", "Ctrl+X", true},
        {"Edit", "Copy", "Ctrl+C", true},
        {"Edit", "Paste", "Ctrl+V", true},
        {"Edit", "Delete", "", true},
        {"Edit", "Select All", "Ctrl+A", true},
    };
    EXPECT_EQ(menuAt(menuBar(), 1)->property("title").toString(), QStringLiteral("Edit"));
    int editMenus = 0;
    for (int i = 0; i < menuBar()->property("count").toInt(); ++i)
        editMenus += menuAt(menuBar(), i)->property("title").toString() == QLatin1String("Edit");
    EXPECT_EQ(editMenus, 1);
    for (const Item &expected : items) {
        SCOPED_TRACE(expected.text);
        QObject *menu = findMenu(QString::fromUtf8(expected.menu));
        ASSERT_TRUE(menu);
        QQuickItem *item = findItem(menu, QString::fromUtf8(expected.text));
        ASSERT_TRUE(item);
        auto *action = item->property("action").value<QObject *>();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->property("shortcut").toString(), QString::fromUtf8(expected.shortcut));
        EXPECT_EQ(item->isEnabled(), expected.enabled);
    }
    // The Edit menu's order, separators included.
    QObject *edit = findMenu(QStringLiteral("Edit"));
    EXPECT_EQ(edit->property("count").toInt(), 9);
    EXPECT_EQ(menuItemAt(edit, 2)->property("text"), QVariant()) << "a separator after Redo";
    EXPECT_EQ(menuItemAt(edit, 7)->property("text"), QVariant()) << "a separator before Select All";
}

// Types "hello world" into a text field laid over the main window and focuses it.
QQuickItem *addFocusedTextField(QQmlEngine &engine, QQuickWindow &window, std::unique_ptr<QObject> &holder)
{
    holder = test::createFromText(engine, "import QtQuick.Controls\nTextField { x: 400; y: 100; width: 300 }");
    auto *field = qobject_cast<QQuickItem *>(holder.get());
    field->setParentItem(window.contentItem());
    field->forceActiveFocus();
    for (QChar c : QStringLiteral("hello world"))
        QTest::keyClick(&window, c.toLatin1());
    return field;
}

TEST_F(MainWindowTest, EditItemsActOnTheFocusedTextField)
{
    launch();
    std::unique_ptr<QObject> holder;
    QQuickItem *field = addFocusedTextField(*engine, mainWindow(), holder);
    ASSERT_EQ(field->property("text").toString(), QStringLiteral("hello world"));

    // WHEN the user picks Edit ▸ Select All with the mouse
    QObject *edit = findMenu(QStringLiteral("Edit"));
    QMetaObject::invokeMethod(edit, "open");
    QQuickItem *selectAll = findItem(edit, QStringLiteral("Select All"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectAll->isVisible() && selectAll->height() > 0; }));
    test::saveScreenshot(mainWindow(), QStringLiteral("main-window-edit-menu"));
    const QPointF centre = selectAll->mapToScene(QPointF(selectAll->width() / 2, selectAll->height() / 2));
    QTest::mouseClick(&mainWindow(), Qt::LeftButton, Qt::KeyboardModifiers(), centre.toPoint());

    // THEN the field that had the focus selected all its text
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->property("selectedText").toString() == "hello world"; }, 2000));

    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000)) << "the focus came back to the field";

    // Copy, then Delete removes the selection, then Paste brings it back.
    for (const char *text : {"Copy", "Delete"}) {
        QQuickItem *item = findItem(edit, QString::fromUtf8(text));
        QMetaObject::invokeMethod(item->property("action").value<QObject *>(), "trigger");
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello world"));
    EXPECT_EQ(field->property("text").toString(), QString());
    QMetaObject::invokeMethod(findItem(edit, QStringLiteral("Paste"))->property("action").value<QObject *>(), "trigger");
    QCoreApplication::processEvents();
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("hello world"));
}

TEST_F(MainWindowTest, AFocusedTextFieldKeepsItsOwnKeys)
{
    launch();
    std::unique_ptr<QObject> holder;
    QQuickItem *field = addFocusedTextField(*engine, mainWindow(), holder);
    auto *selectAll = findItem(findMenu(QStringLiteral("Edit")), QStringLiteral("Select All"))
                          ->property("action")
                          .value<QObject *>();
    QSignalSpy triggered(selectAll, SIGNAL(triggered(QObject *)));

    QTest::keyClick(&mainWindow(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("hello world"));
    EXPECT_TRUE(triggered.isEmpty()) << "the menu did not take the field's key";
}

TEST_F(MainWindowTest, SettingsOpenFromTheirItemAndOutliveTheMainWindow)
{
    launch();
    EXPECT_FALSE(settingsWindow());

    QQuickItem *item = findItem(findMenu(QStringLiteral("Quillora")), QStringLiteral("Settings…"));
    QMetaObject::invokeMethod(item->property("action").value<QObject *>(), "trigger");
    QQuickWindow *settings = settingsWindow();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    EXPECT_EQ(settings->transientParent(), nullptr);
    QTest::qWait(100);
    test::saveScreenshot(*settings, QStringLiteral("settings-window"));

    // The application decides to end only inside its event loop, so the windows are
    // closed from there; a second timer stops a loop that would otherwise run on.
    bool runningAfterMainClosed = false;
    QTimer closeMain, closeSettings, giveUp;
    for (QTimer *timer : {&closeMain, &closeSettings, &giveUp})
        timer->setSingleShot(true);
    QObject::connect(&closeMain, &QTimer::timeout, [&] { mainWindow().close(); });
    QObject::connect(&closeSettings, &QTimer::timeout, [&] {
        runningAfterMainClosed = true;
        settings->close();
    });
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    closeMain.start(0);
    closeSettings.start(300);
    giveUp.start(3000);
    const int code = QCoreApplication::exec();
    EXPECT_TRUE(runningAfterMainClosed) << "the settings window keeps the application running";
    EXPECT_EQ(code, 0) << "closing the last window ends the application";
}

} // namespace
} // namespace quillora
