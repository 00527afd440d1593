/*
 * Builds the QuilloraApp part by part and returns it, or returns a message for the user when the
 * database cannot be opened. Parts are made after those they take by reference: the events before
 * the delegate, the store and feedback before the pack and import commands, and those two before
 * the transfer. The recorder hears of each step once its work is done, so a failed open is never
 * recorded. That early return also destroys the partly built application.
 */
#include "app/startup.h"

#include "app/appdelegate.h"
#include "app/appevents.h"
#include "app/applogging.h"
#include "app/desktoplibrarytransfer.h"
#include "app/librarytransfercommands.h"
#include "app/quilloraapp.h"
#include "base/storagefolders.h"
#include "settings/appupdater.h"
#include "settings/globalhotkeyservice.h"
#include "settings/x11hotkeybackend.h"
#include "store/appdatabase.h"
#include "transcription/hubrecognizerfactory.h"
#include "transcription/transcriptionengine.h"
#include "ui/thememanager.h"

#include <QSettings>

namespace quillora {

Result<std::unique_ptr<QuilloraApp>, QString> Startup::run(const StartupRecorder &record)
{
    // The recorder is optional, and calling an empty std::function would throw.
    const auto done = [&record](StartupStep step) {
        if (record)
            record(step);
    };
    auto app = std::make_unique<QuilloraApp>();

    app->m_events = std::make_unique<AppEvents>();
    // The delegate gets the events by reference; m_events is declared before m_delegate, so it is
    // also destroyed after it.
    app->m_delegate = std::make_unique<AppDelegate>(ThemeManager::shared(), *app->m_events);
    done(StartupStep::InstallDelegate);

    // The player model is made the first time the main view or a hot key asks for it.
    done(StartupStep::DeclarePlayerViewModel);

    // With nothing stored the value is false, so a first start shows the onboarding.
    app->setOnboardingComplete(QSettings().value(QStringLiteral("onboardingComplete"), false).toBool());
    done(StartupStep::ReadOnboardingFlag);

    app->m_hotkeyService = std::make_unique<GlobalHotkeyService>(makePlatformHotkeyBackend());
    done(StartupStep::CreateHotkeyService);

    configureModelCacheEnvironment();
    // Before the transcription service exists: variants download on first use, then load.
    WhisperRecognizerFactory::installShared(std::make_shared<HubRecognizerFactory>());
    done(StartupStep::ConfigureModelCache);

    TranscriptionEngine::migrateSetting();
    done(StartupStep::MigrateTranscriptionEngine);

    if (auto opened = AppDatabase::openShared(); !opened) {
        // Only a read-only failure gets the permission advice; every other kind gets the folder
        // and disk hint.
        const QString advice = opened.error().kind == StoreError::Kind::ReadOnly
            ? QStringLiteral("Give your user account permission to change the file (for example with "
                             "“chmod u+w”), then start Quillora again.")
            : QStringLiteral("Check that the folder can be written to and that the disk is not full, then start "
                             "Quillora again.");
        // One arg() call fills all three places in a single pass, so a "%2" inside the path is not
        // taken for a placeholder.
        return Failure{QStringLiteral("Quillora couldn’t open its library at “%1”: %2\n\nThe file was left as it "
                                      "is. — %3")
                           .arg(AppDatabase::defaultPath(), opened.error().description(), advice)};
    }
    // Only one process runs (the single instance is settled before this), so every live
    // stream or coverage still marked running was left so by one that is gone.
    if (auto ended = AppDatabase::shared().endLeftoverLiveRecords(); !ended)
        qCWarning(lcApp) << "the streams left running could not be ended:" << ended.error().message;
    else if (ended->sessions > 0 || ended->coverages > 0)
        qCInfo(lcApp) << "ended" << ended->sessions << "streams and" << ended->coverages << "coverages left running";
    // Reached even when ending the leftover records failed, since that is only logged and does not
    // stop start-up.
    done(StartupStep::OpenDatabase);

    // The library transfer writes into the store, so it comes once the store is open.
    app->m_feedback = std::make_unique<DesktopFeedback>();
    app->m_packs = std::make_unique<PackCommands>(AppDatabase::shared(), *app->m_feedback);
    QObject::connect(app->m_packs.get(), &PackCommands::libraryDidChange, app->m_events.get(),
                     &AppEvents::quilloraLibraryDidChange);
    // Captures the address of the member rather than the local pointer, which is moved out on
    // return; the application stays at the same heap address, so the import's callback remains
    // valid.
    AppRelaunch *relaunch = &app->m_relaunch;
    app->m_libraryImport = std::make_unique<LibraryImportCommand>(
        AppDatabase::shared(), *app->m_feedback,
        LibraryImportCommand::Interaction{LibraryImportDialogs::chooseFolder, LibraryImportDialogs::pick,
                                          [relaunch] { LibraryImporter::relaunch(*relaunch); }});
    app->m_transfer = std::make_unique<LibraryTransferCommands>(
        std::make_unique<DesktopLibraryTransfer>(*app->m_packs, *app->m_libraryImport));
    // A pack file announced through the events is imported by the transfer commands, so this
    // connection needs both to exist.
    QObject::connect(app->m_events.get(), &AppEvents::openPackFile, app->m_transfer.get(),
                     &LibraryTransferCommands::importPack);

    // Held as a plain pointer because the updater is shared and not owned by the application.
    app->m_updater = &AppUpdater::shared();
    done(StartupStep::StartUpdater);
    return app;
}

} // namespace quillora
