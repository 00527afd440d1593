/*
 * Shows what models, captures and the database take on disk, and runs the clean-ups. Each action
 * goes through runJob, which queues the removal and a new measurement as one job on the single
 * worker and awaits the result. apply() then replaces the measurement and both removable lists
 * before it emits measured(). Labels, messages and visibility flags are computed from that state
 * at each read, so until the first result the sizes are 0 and the lists empty.
 */
#include "settingswindow/storagemodel.h"

#include "ai/providers/providersetup.h"
#include "settingswindow/bytecount.h"
#include "transcription/parakeettranscriber.h"

#include <QDir>
#include <QPointer>

#include <QCoroFuture>

#include <numeric>

// NOTE: every awaited future below is a named local: GCC 12 destroys the
// temporaries of a co_await operand twice.

namespace quillora {
namespace {

std::vector<StorageEntry> removable(const std::vector<StorageEntry> &entries)
{
    std::vector<StorageEntry> out;
    for (const StorageEntry &entry : entries) {
        if (entry.removable())
            out.push_back(entry);
    }
    return out;
}

std::int64_t totalSize(const std::vector<StorageEntry> &entries)
{
    // The 64-bit start value sets the type of the running sum; a plain 0 would keep it in an int,
    // which ends near 2 GB.
    return std::accumulate(entries.begin(), entries.end(), std::int64_t{0},
                           [](std::int64_t sum, const StorageEntry &entry) { return sum + entry.size; });
}

// The transducer engine's folder went, so nothing may keep a manager over it.
void removeParakeetModels(const QString &folder)
{
    // Called from within a job, so it runs on the worker, and the manager is let go before that
    // job measures.
    removeWithinQuilloraFolders(folder);
    ParakeetTranscriber::shared().setManager(std::nullopt);
}

} // namespace

// The places are read once, here; ActiveModels::saved is passed as a function so that each job
// asks for the choices anew.
StorageModel::StorageModel(QObject *parent) : StorageModel(StoragePlaces::current(), &ActiveModels::saved, parent) {}

StorageModel::StorageModel(StoragePlaces places, std::function<ActiveModels()> savedChoices, QObject *parent)
    : QObject(parent), m_places(std::move(places)), m_savedChoices(std::move(savedChoices))
{
}

QString StorageModel::mlxSizeText() const { return formatByteCount(m_measurement.mlxSize); }

QString StorageModel::whisperSizeText() const { return formatByteCount(m_measurement.whisperSize); }

QString StorageModel::capturesSizeText() const { return formatByteCount(m_measurement.capturesSize); }

QString StorageModel::databaseSizeText() const { return formatByteCount(m_measurement.databaseSize); }

QString StorageModel::legacyCacheSizeText() const { return formatByteCount(m_measurement.legacyCacheSize); }

bool StorageModel::showsCleanup() const
{
    return !removableMlxEntries().empty() || !removableWhisperEntries().empty() || m_measurement.legacyCacheSize > 0;
}

QString StorageModel::removeUnusedMlxLabel() const
{
    // Sums only the offered entries: with a 900 MB active model and a 500 MB unused one it counts
    // 500 MB, whereas wipeMlxLabel gives the size of the whole cache.
    return QStringLiteral("Remove unused Local AI models (%1)").arg(formatByteCount(totalSize(removableMlxEntries())));
}

QString StorageModel::removeUnusedWhisperLabel() const
{
    return QStringLiteral("Remove unused Transcription models (%1)")
        .arg(formatByteCount(totalSize(removableWhisperEntries())));
}

QString StorageModel::deleteLegacyCacheLabel() const
{
    return QStringLiteral("Delete old MLX cache (%1)").arg(legacyCacheSizeText());
}

QString StorageModel::wipeWhisperLabel() const
{
    return QStringLiteral("Remove all Transcription models (%1)").arg(whisperSizeText());
}

QString StorageModel::wipeMlxLabel() const
{
    return QStringLiteral("Remove all Local AI models (%1)").arg(mlxSizeText());
}

QString StorageModel::wipeWhisperMessage() const
{
    return QStringLiteral("This will reclaim %1 but the next transcription will re-download the active model.")
        .arg(whisperSizeText());
}

QString StorageModel::wipeMlxMessage() const
{
    return QStringLiteral("This will reclaim %1 but the next AI brief will re-download the active model.")
        .arg(mlxSizeText());
}

void StorageModel::setShowWipeWhisperConfirm(bool show)
{
    // Signals only a real change, so a dialog that writes back the value it was given starts no
    // further round.
    if (show == m_showWipeWhisperConfirm)
        return;
    m_showWipeWhisperConfirm = show;
    emit confirmationsChanged();
}

void StorageModel::setShowWipeMLXConfirm(bool show)
{
    if (show == m_showWipeMLXConfirm)
        return;
    m_showWipeMLXConfirm = show;
    emit confirmationsChanged();
}

void StorageModel::refresh()
{
    // An empty function makes runJob measure only and announce no provider change.
    runJob({});
}

void StorageModel::removeUnusedMLXModels()
{
    // Copied now, on the calling thread, because an earlier job's result may replace the list
    // before this one runs.
    std::vector<StorageEntry> onScreen = removableMlxEntries();
    runJob([modelCache = m_places.modelCache, onScreen = std::move(onScreen)] {
        QDir().mkpath(modelCache);
        for (const StorageEntry &entry : onScreen)
            removeWithinQuilloraFolders(entry.folder);
    });
}

void StorageModel::removeUnusedWhisperModels()
{
    std::vector<StorageEntry> onScreen = removableWhisperEntries();
    runJob([onScreen = std::move(onScreen)] {
        for (const StorageEntry &entry : onScreen) {
            // The transducer's entry needs its manager dropped as well as its folder removed.
            if (entry.name == QLatin1String("parakeet"))
                removeParakeetModels(entry.folder);
            else
                removeWithinQuilloraFolders(entry.folder);
        }
    });
}

void StorageModel::wipeWhisperModels()
{
    // The places are copied into the job, which may still be queued when this object is gone and
    // so must not use its members.
    runJob([places = m_places] {
        removeWithinQuilloraFolders(places.whisperModels);
        removeParakeetModels(places.parakeetModels);
    });
}

void StorageModel::wipeFolder(Folder folder)
{
    const QString path = folder == Folder::ModelCache ? m_places.modelCache : m_places.legacyCache;
    runJob([path] { removeWithinQuilloraFolders(path); });
}

// Callers ignore the returned task: a QCoro task starts at once and runs on without it. `clean` is
// taken by value so that it lives in the coroutine.
QCoro::Task<> StorageModel::runJob(std::function<void()> clean)
{
    QPointer<StorageModel> self(this);
    // Noted before `clean` is moved into the job, after which it can no longer be tested here.
    const bool removes = bool(clean);
    // A count rather than a flag, as jobs can overlap: two of them take it through 0, 1, 2, 1, 0,
    // and isBusyChanged fires only on leaving 0 and on returning to it.
    if (m_runningJobs++ == 0)
        emit isBusyChanged();
    // The capture calls m_savedChoices() here, on the calling thread, when the job is queued; the
    // worker gets copies only.
    const QFuture<StorageMeasurement> running =
        m_jobs.run([clean = std::move(clean), places = m_places, active = m_savedChoices()] {
            // Removal and measurement share one job, so the figures include this clean-up and no
            // other job of this model comes between.
            if (clean)
                clean();
            return measureStorage(places, active);
        });
    StorageMeasurement measurement = co_await running;
    // A clean-up may have taken the on-device model's files.
    if (removes)
        ProviderSetup::shared().announceChange();
    // The announcement above needs no member, so it is made even when the section has closed
    // meanwhile; everything below needs the object alive.
    if (!self)
        co_return;
    // Applied before the count falls, so whoever hears isBusyChanged already finds the new
    // figures.
    apply(std::move(measurement));
    if (--m_runningJobs == 0)
        emit isBusyChanged();
}

void StorageModel::apply(StorageMeasurement measurement)
{
    m_measurement = std::move(measurement);
    // Both lists are filled before measured() goes out, because showsCleanup and the "unused"
    // labels read them and have that signal as their notifier.
    m_removableMlx.setEntries(removable(m_measurement.mlxModels));
    m_removableWhisper.setEntries(removable(m_measurement.whisperModels));
    emit measured();
}

} // namespace quillora
