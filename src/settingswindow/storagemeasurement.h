#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace quillora {

// Where the Storage section looks: the folders it measures and may clear.
struct StoragePlaces {
    QString modelCache;     // the local AI models' hub cache
    QString whisperModels;  // one folder per Whisper variant
    QString parakeetModels; // the transducer engine's models
    QString captures;       // captured frames
    QString legacyCache;    // the hub cache an older build left in Quillora's cache folder
    QString database;       // "quillora.sqlite"

    // This user's folders.
    static StoragePlaces current();
};

// The saved choices whose models are never offered for removal.
struct ActiveModels {
    QString localModelId;
    QString whisperName;
    bool parakeet = false; // the saved engine is the transducer

    // As the settings hold them now.
    static ActiveModels saved();
};

// One downloadable model and the space its folder takes.
struct StorageEntry {
    QString name; // the hub id, the Whisper variant or "parakeet"
    QString displayName;
    QString folder;
    std::int64_t size = 0;
    bool active = false;

    // Taking space and not a saved choice.
    bool removable() const { return size > 0 && !active; }
};

struct StorageMeasurement {
    std::int64_t mlxSize = 0;
    std::int64_t whisperSize = 0; // the Whisper and the transducer folders together
    std::int64_t capturesSize = 0;
    std::int64_t legacyCacheSize = 0;
    std::int64_t databaseSize = 0;
    std::vector<StorageEntry> mlxModels;     // in the order of the local models
    std::vector<StorageEntry> whisperModels; // the Whisper sizes, then "parakeet"
};

// Walks every place; blocks, so it runs on a worker.
StorageMeasurement measureStorage(const StoragePlaces &places, const ActiveModels &active);

// Removes `folder` when it lies within Quillora's folders, and only then; a link is
// removed as a link. Logs what was freed or why nothing was. Blocks; a worker's.
void removeWithinQuilloraFolders(const QString &folder);

} // namespace quillora
