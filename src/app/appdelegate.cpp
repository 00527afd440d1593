#include "app/appdelegate.h"

#include "app/appevents.h"
#include "ui/systemcolors.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <QWindow>

namespace quillora {
namespace {

const QString kEditTitle = QStringLiteral("Edit");
// Qt's own bound for a window side, the maximum of a window that can grow freely.
constexpr int kLargestWindowSide = (1 << 24) - 1;

AppDelegate::Schedule timerSchedule()
{
    return [](std::chrono::milliseconds delay, std::function<void()> work) {
        QTimer::singleShot(delay, qApp, std::move(work));
    };
}

void makeResizable(QWindow &window)
{
    // Only the application's own windows: a dialog, a message box or a floating panel
    // (the compact recorder) keeps the size it is made for, which a minimum of a main
    // window's size would blow up at the next activation.
    if (window.type() != Qt::Window)
        return;
    // A window cannot be resized when its minimum and maximum sizes are equal.
    if (window.minimumSize() == window.maximumSize())
        window.setMaximumSize(QSize(kLargestWindowSide, kLargestWindowSide));
    window.setMinimumSize(AppDelegate::kMinimumWindowSize);
}

// The menu bar's invokables take and give its private menu type; they are called
// by that type's name, with the object pointer they carry.
constexpr char kMenuType[] = "QQuickMenu*";

QString menuTitle(QObject *menuBar, int index)
{
    QObject *menu = nullptr;
    QMetaObject::invokeMethod(menuBar, "menuAt", QGenericReturnArgument(kMenuType, &menu), Q_ARG(int, index));
    return menu ? menu->property("title").toString() : QString();
}

} // namespace

AppDelegate::AppDelegate(ThemeManager &theme, AppEvents &events, Schedule schedule, QObject *parent)
    : QObject(parent), m_theme(theme), m_events(events), m_schedule(schedule ? std::move(schedule) : timerSchedule())
{
    QGuiApplication::setQuitOnLastWindowClosed(true);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
}

WindowStyle AppDelegate::windowStyle(AppTheme theme) const
{
    if (theme == AppTheme::Glass)
        return {false, QColor(Qt::transparent), true};
    return {true, SystemColors::color(SystemColors::Name::WindowBackground, QGuiApplication::palette()), false};
}

void AppDelegate::applyWindowAppearance()
{
    const WindowStyle style = windowStyle(m_theme.currentTheme());
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        makeResizable(*window);
        applyWindowStyle(*window, style);
    }
}

bool AppDelegate::installEditMenu(QObject *menuBar, QQmlComponent *editMenu)
{
    if (!menuBar || !editMenu)
        return false;
    const int count = menuBar->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        if (menuTitle(menuBar, i) == kEditTitle)
            return false;
    }
    QObject *menu = editMenu->create();
    if (!menu)
        return false;
    menu->setParent(menuBar);
    // After the application menu, or first when the bar is empty.
    const int index = count == 0 ? 0 : 1;
    return QMetaObject::invokeMethod(menuBar, "insertMenu", Q_ARG(int, index), QGenericArgument(kMenuType, &menu));
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_schedule(kStyleDelay, [self = QPointer(this)] {
        if (self)
            self->applyWindowAppearance();
    });
}

void AppDelegate::applicationDidBecomeActive() { applyWindowAppearance(); }

void AppDelegate::openURLs(const QList<QUrl> &urls) { m_events.openURLs(urls); }

} // namespace quillora
