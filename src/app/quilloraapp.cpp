/*
 * Carries out the application-wide actions: quitting, switching out of onboarding, opening files
 * in the player, and bringing windows forward. Opening a file and the frame-capture hot key both
 * go through player(), which looks the model up once and keeps it. The quit callback lives in
 * SessionWindowController, so the constructor installs it and the destructor clears it.
 */
#include "app/quilloraapp.h"

#include "app/appdelegate.h"
#include "app/appevents.h"
#include "app/globalhotkeys.h"
#include "app/librarytransfercommands.h"
#include "live/livepagemodel.h"
#include "settings/appupdater.h"
#include "settings/globalhotkeyservice.h"
#include "recording/session/sessionwindowcontroller.h"

#include <QGuiApplication>
#include <QSettings>
#include <QWindow>

namespace quillora {

QuilloraApp::QuilloraApp()
{
    // Ctrl+Q in the session window quits as the menu does.
    SessionWindowController::setApplicationQuit([this] { requestQuit(); });
}

// The installed callback captures this object, so it must not outlive it.
QuilloraApp::~QuilloraApp() { SessionWindowController::setApplicationQuit({}); }

void QuilloraApp::setOnboardingComplete(bool complete)
{
    // An equal value emits nothing, so bindings run only on a real change.
    if (m_onboardingComplete == complete)
        return;
    m_onboardingComplete = complete;
    emit onboardingCompleteChanged();
}

void QuilloraApp::requestQuit()
{
    // A meeting being recorded asks first, then a live monitor with streams running.
    SessionWindowController::requestQuit([] { LivePageModel::requestQuit([] { QCoreApplication::quit(); }); });
}

void QuilloraApp::completeOnboarding()
{
    QSettings settings;
    settings.setValue(QStringLiteral("onboardingComplete"), true);
    settings.sync();
    setOnboardingComplete(true);
}

PlayerViewModel &QuilloraApp::player()
{
    // A model given earlier through setPlayer() is kept, and the shared one is then never asked
    // for here.
    if (!m_player)
        m_player = &PlayerViewModel::shared();
    return *m_player;
}

void QuilloraApp::openInPlayer(const QUrl &file)
{
    player().openLocalFile(file);
    emit openedInPlayer(file);
}

void QuilloraApp::registerGlobalHotkeys()
{
    if (!m_hotkeyService)
        return;
    // The namespace is spelled out to reach the free function; the bare name would find this
    // method.
    quillora::registerGlobalHotkeys(
        *m_hotkeyService, [this] { activateApplication(); }, [this] { player().captureFrame(); });
}

void QuilloraApp::activateApplication()
{
    QWindow *main = nullptr;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        // A minimized window comes back in the state it had before, maximized or not.
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        // The first visible window is the fallback until "mainWindow" turns up: a session window
        // listed first is replaced by it, but not the other way round.
        if (!main || window->objectName() == QLatin1String("mainWindow"))
            main = window;
    }
    if (main)
        main->requestActivate();
}

} // namespace quillora
