#pragma once

#include "ui/thememanager.h"
#include "ui/windowstyle.h"

#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

#include <QQmlComponent>

namespace quillora {

class AppEvents;

// Answers the application's own events: at launch it adds the Edit menu when the
// menu bar has none and styles every window half a second later; it styles them
// again each time the application becomes active; it passes opened files on to
// AppEvents; and the application ends when its last window closes. GUI thread.
class AppDelegate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application")
public:
    // Runs `work` after `delay` on the GUI thread; tests pass a clock of their own.
    using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    static constexpr std::chrono::milliseconds kStyleDelay{500};
    static constexpr QSize kMinimumWindowSize{800, 500};

    AppDelegate(ThemeManager &theme, AppEvents &events, Schedule schedule = {}, QObject *parent = nullptr);

    // What this pass gives a window under `theme`: only Glass is told apart.
    WindowStyle windowStyle(AppTheme theme) const;

    // Every window now: resizable, at least 800 × 500, and the style of the theme.
    void applyWindowAppearance();

    // Adds the Edit menu, built from `editMenu`, to `menuBar` (a MenuBar of Qt Quick
    // Controls) after its first menu, unless one titled "Edit" is there already.
    // Returns whether it added one.
    Q_INVOKABLE bool installEditMenu(QObject *menuBar, QQmlComponent *editMenu);

    // Launching has finished: the windows are styled after kStyleDelay.
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    // Files opened with the application: the first one goes on to AppEvents.
    void openURLs(const QList<QUrl> &urls);

private:
    ThemeManager &m_theme;
    AppEvents &m_events;
    Schedule m_schedule;
};

} // namespace quillora
