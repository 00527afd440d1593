/*
 * Measures the disk space of models, captures, the old cache and the database, and removes folders
 * that lie within Quillora's own. measureStorage takes the paths and saved choices as arguments,
 * so a caller can collect them on one thread and measure on another. Its result holds the totals
 * and one entry per known model, whose size and active mark decide whether it may be offered for
 * removal.
 */
#include "settingswindow/storagemeasurement.h"

#include "ai/providers/localaimodel.h"
#include "base/storagefolders.h"
#include "hub/hubrepository.h"
#include "settingswindow/settingslogging.h"
#include "transcription/transcriptionengine.h"
#include "transcription/whispermodel.h"

#include <QFileInfo>

namespace quillora {
namespace {

// "Fast" with "~970 MB" gives "Fast (~970 MB)".
QString withSize(const QString &label, const QString &size) { return label + QStringLiteral(" (") + size + QLatin1Char(')'); }

// "models--org--name" inside the hub cache.
QString hubFolder(const QString &modelCache, const QString &id)
{
    // When no repository can be made from the id, the empty path tells measureStorage that there
    // is no folder.
    const auto repository = HubRepository::make(id, QStringLiteral("main"));
    return repository ? modelCache + QLatin1Char('/') + repository->cacheFolderName() : QString();
}

} // namespace

StoragePlaces StoragePlaces::current()
{
    const QString application = applicationSupportDirectory();
    return {modelCacheDirectory(),
            whisperModelsDirectory(),
            parakeetModelsDirectory(),
            application + QStringLiteral("/captures"),
            cachesHuggingFaceDirectory(),
            application + QStringLiteral("/quillora.sqlite")};
}

ActiveModels ActiveModels::saved()
{
    return {rawValue(loadSavedLocalAIModel()), WhisperModel::loadSaved().rawValue(),
            TranscriptionEngine::loadSaved() == TranscriptionEngine::Kind::Parakeet};
}

StorageMeasurement measureStorage(const StoragePlaces &places, const ActiveModels &active)
{
    StorageMeasurement measured;
    // Kept in a local because it is used twice: in the whisperSize total and as the size of the
    // "parakeet" entry.
    const std::int64_t parakeetSize = measureDirectorySize(places.parakeetModels);
    measured.mlxSize = measureDirectorySize(places.modelCache);
    measured.whisperSize = measureDirectorySize(places.whisperModels) + parakeetSize;
    measured.capturesSize = measureDirectorySize(places.captures);
    measured.legacyCacheSize = measureDirectorySize(places.legacyCache);
    // Counts this one file; QFileInfo gives 0 when it does not exist.
    measured.databaseSize = QFileInfo(places.database).size();

    // These entries cover the known models only, while mlxSize covers the whole cache folder, so
    // the total need not equal their sum.
    for (LocalAIModel model : allLocalAIModels) {
        StorageEntry entry{rawValue(model), withSize(displayName(model), approximateDownloadSize(model)),
                           hubFolder(places.modelCache, rawValue(model))};
        // Size 0 also makes removable() false, so an entry without a folder is never offered.
        entry.size = entry.folder.isEmpty() ? 0 : measureDirectorySize(entry.folder);
        entry.active = entry.name == active.localModelId;
        measured.mlxModels.push_back(entry);
    }
    for (WhisperModel::Size size : WhisperModel::allSizes) {
        const WhisperModel model(size);
        StorageEntry entry{model.rawValue(), withSize(model.displayName(), model.sizeLabel()),
                           places.whisperModels + QLatin1Char('/') + model.rawValue()};
        entry.size = measureDirectorySize(entry.folder);
        entry.active = entry.name == active.whisperName;
        measured.whisperModels.push_back(entry);
    }
    // Filled by position: name, displayName, folder, size, active. The clean-up in StorageModel
    // looks for the name "parakeet", so the two must match.
    measured.whisperModels.push_back({QStringLiteral("parakeet"), QStringLiteral("Parakeet (~500 MB)"),
                                      places.parakeetModels, parakeetSize, active.parakeet});
    return measured;
}

void removeWithinQuilloraFolders(const QString &folder)
{
    const QFileInfo place(folder);
    // exists() follows links, so a link whose target is gone looks missing; isSymLink() lets such
    // a link go on to removal.
    if (!place.exists() && !place.isSymLink())
        return;
    if (!liesWithinQuilloraFolders(folder)) {
        qCWarning(lcSettings).noquote() << "Refused to remove" << folder << "- it lies outside Quillora's folders";
        return;
    }
    const Result<std::int64_t, QString> removed = removeDirectoryMeasuringSize(folder);
    if (removed)
        qCInfo(lcSettings).noquote() << "Removed" << folder << "-" << *removed << "bytes freed";
    else
        qCWarning(lcSettings).noquote() << "Could not remove" << folder << "-" << removed.error();
}

} // namespace quillora
