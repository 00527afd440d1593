#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "app/appdelegate.h"
#include "app/appevents.h"
#include "app/librarytransfercommands.h"
#include "export/exportfeedback.h"
#include "export/libraryimport/apprelaunch.h"
#include "export/libraryimport/libraryimportcommand.h"
#include "export/pack/packcommands.h"
#include "player/playerviewmodel.h"
#include "settings/appupdater.h"
#include "settings/globalhotkeyservice.h"

namespace quillora {

// The application value: what start-up made, for the windows to use. It lives for
// the whole process, on the GUI thread; the windows get it as their `app`.
class QuilloraApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by start-up")
    Q_PROPERTY(bool onboardingComplete READ onboardingComplete WRITE setOnboardingComplete NOTIFY
                   onboardingCompleteChanged)
    Q_PROPERTY(quillora::AppEvents *events READ events CONSTANT)
    Q_PROPERTY(quillora::AppDelegate *delegate READ delegate CONSTANT)
    Q_PROPERTY(quillora::AppUpdater *updater READ updater CONSTANT)
    Q_PROPERTY(quillora::LibraryTransferCommands *transfer READ transfer CONSTANT)
    Q_PROPERTY(quillora::PackCommands *packs READ packs CONSTANT)
    Q_PROPERTY(quillora::PlayerViewModel *player READ playerObject CONSTANT)
public:
    // Start-up builds it in its order (see startup.h); the parts are set one by one.
    QuilloraApp();
    ~QuilloraApp() override;

    bool onboardingComplete() const { return m_onboardingComplete; }
    // The window's switch between the onboarding and the main view; it does not
    // store the flag (the onboarding stores it before it sets this).
    void setOnboardingComplete(bool complete);

    AppEvents *events() const { return m_events.get(); }
    AppDelegate *delegate() const { return m_delegate.get(); }
    AppUpdater *updater() const { return m_updater; }
    LibraryTransferCommands *transfer() const { return m_transfer.get(); }
    PackCommands *packs() const { return m_packs.get(); }
    LibraryImportCommand *libraryImport() const { return m_libraryImport.get(); }
    // Asked for by the library import; main() starts the new instance once this one has shut down.
    AppRelaunch &relaunch() { return m_relaunch; }
    GlobalHotkeyService *hotkeyService() const { return m_hotkeyService.get(); }
    // The one player model, made the first time it is asked for.
    PlayerViewModel &player();
    // Start-up leaves the model to be made on first use; a test gives its own first.
    void setPlayer(PlayerViewModel *model) { m_player = model; }

    // "Get Started": stores "onboardingComplete" first, then switches the window to
    // the main view, so a relaunch starts there too.
    Q_INVOKABLE void completeOnboarding();
    // Opens a local media file in the player, making the player on first use.
    Q_INVOKABLE void openInPlayer(const QUrl &file);
    // "Quit Quillora": a live meeting session is saved or discarded first, after the
    // session window's closing question; "Keep Recording" or "Cancel" cancels the quit.
    // Live streams still watched are stopped once the live monitor's question is
    // answered with "Stop Watching"; "Keep Watching" cancels it.
    Q_INVOKABLE void requestQuit();
    // The main view's appearance: Ctrl+Alt+Meta+N activates the application and
    // Ctrl+Alt+Meta+S captures a frame of the open video, unless turned off in the
    // settings; a showing after the first is refused and changes nothing.
    Q_INVOKABLE void registerGlobalHotkeys();
    // Raises the application's windows and asks for the main window to be made
    // active; a window manager may refuse the activation.
    void activateApplication();

signals:
    void onboardingCompleteChanged();
    // A file went to the player.
    void openedInPlayer(const QUrl &file);

private:
    friend class Startup;

    PlayerViewModel *playerObject() { return &player(); }

    std::unique_ptr<AppEvents> m_events;
    std::unique_ptr<AppDelegate> m_delegate;
    bool m_onboardingComplete = false;
    std::unique_ptr<GlobalHotkeyService> m_hotkeyService;
    AppUpdater *m_updater = nullptr;
    std::unique_ptr<ExportFeedback> m_feedback;
    std::unique_ptr<PackCommands> m_packs;
    AppRelaunch m_relaunch;
    std::unique_ptr<LibraryImportCommand> m_libraryImport;
    std::unique_ptr<LibraryTransferCommands> m_transfer;
    PlayerViewModel *m_player = nullptr;
};

} // namespace quillora
