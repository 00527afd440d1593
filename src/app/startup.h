#pragma once

#include "base/result.h"

#include <QString>

#include <functional>
#include <memory>

namespace quillora {

class QuilloraApp;

// The steps of start-up, in the order they run.
enum class StartupStep {
    InstallDelegate,
    DeclarePlayerViewModel,
    ReadOnboardingFlag,
    CreateHotkeyService,
    ConfigureModelCache,
    MigrateTranscriptionEngine,
    OpenDatabase,
    StartUpdater,
};

// Told of each step once it has run.
using StartupRecorder = std::function<void(StartupStep)>;

// Prepares the process, in this order: the application delegate; the player model,
// made on first use; the stored "onboardingComplete"; the global hot-key service;
// the model-cache environment, before any model code can run; the transcription
// engine default; the database, opened and migrated before any window reads it;
// the updater. A database that cannot be opened ends start-up with its message.
class Startup {
public:
    static Result<std::unique_ptr<QuilloraApp>, QString> run(const StartupRecorder &record = {});
};

} // namespace quillora
