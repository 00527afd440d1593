#pragma once

#include "settingswindow/serialjobs.h"
#include "settingswindow/storageentrylistmodel.h"
#include "settingswindow/storagemeasurement.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace quillora {

// The Storage section: what the downloaded models, the captured frames and the
// database take on disk, and the clean-ups of models that are not the saved
// choices, of the old cache and of every model. Nothing is removed outside
// Quillora's own folders. Measuring and removing run on a worker, one job at a
// time, and each result reaches the GUI thread in order; every action ends with a
// fresh measurement. A model already loaded stays loaded: the runtimes map their
// weight files, which stay readable after removal. Made afresh with each view.
class StorageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mlxSizeText READ mlxSizeText NOTIFY measured)
    Q_PROPERTY(QString whisperSizeText READ whisperSizeText NOTIFY measured)
    Q_PROPERTY(QString capturesSizeText READ capturesSizeText NOTIFY measured)
    Q_PROPERTY(QString databaseSizeText READ databaseSizeText NOTIFY measured)
    Q_PROPERTY(QString legacyCacheSizeText READ legacyCacheSizeText NOTIFY measured)
    Q_PROPERTY(bool showsLegacyCache READ showsLegacyCache NOTIFY measured)
    Q_PROPERTY(bool showsCleanup READ showsCleanup NOTIFY measured)
    Q_PROPERTY(bool showsReset READ showsReset NOTIFY measured)
    Q_PROPERTY(bool hasRemovableMlxModels READ hasRemovableMlxModels NOTIFY measured)
    Q_PROPERTY(bool hasRemovableWhisperModels READ hasRemovableWhisperModels NOTIFY measured)
    Q_PROPERTY(bool showsWipeWhisper READ showsWipeWhisper NOTIFY measured)
    Q_PROPERTY(bool showsWipeMlx READ showsWipeMlx NOTIFY measured)
    Q_PROPERTY(QAbstractItemModel *removableMlxModels READ removableMlxModels CONSTANT)
    Q_PROPERTY(QAbstractItemModel *removableWhisperModels READ removableWhisperModels CONSTANT)
    Q_PROPERTY(QString removeUnusedMlxLabel READ removeUnusedMlxLabel NOTIFY measured)
    Q_PROPERTY(QString removeUnusedWhisperLabel READ removeUnusedWhisperLabel NOTIFY measured)
    Q_PROPERTY(QString deleteLegacyCacheLabel READ deleteLegacyCacheLabel NOTIFY measured)
    Q_PROPERTY(QString wipeWhisperLabel READ wipeWhisperLabel NOTIFY measured)
    Q_PROPERTY(QString wipeMlxLabel READ wipeMlxLabel NOTIFY measured)
    Q_PROPERTY(QString wipeWhisperMessage READ wipeWhisperMessage NOTIFY measured)
    Q_PROPERTY(QString wipeMlxMessage READ wipeMlxMessage NOTIFY measured)
    Q_PROPERTY(bool showWipeWhisperConfirm READ showWipeWhisperConfirm WRITE setShowWipeWhisperConfirm NOTIFY
                   confirmationsChanged)
    Q_PROPERTY(bool showWipeMLXConfirm READ showWipeMLXConfirm WRITE setShowWipeMLXConfirm NOTIFY confirmationsChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
public:
    // What wipeFolder clears.
    enum class Folder {
        ModelCache,  // every local AI model
        LegacyCache, // the old cache
    };
    Q_ENUM(Folder)

    // Over this user's folders and saved choices.
    explicit StorageModel(QObject *parent = nullptr);
    // `savedChoices` is asked on the GUI thread before each measurement.
    StorageModel(StoragePlaces places, std::function<ActiveModels()> savedChoices, QObject *parent = nullptr);

    const StorageMeasurement &measurement() const { return m_measurement; }
    const std::vector<StorageEntry> &removableMlxEntries() const { return m_removableMlx.entries(); }
    const std::vector<StorageEntry> &removableWhisperEntries() const { return m_removableWhisper.entries(); }

    QString mlxSizeText() const;
    QString whisperSizeText() const;
    QString capturesSizeText() const;
    QString databaseSizeText() const;
    QString legacyCacheSizeText() const;
    // The old cache holds at least one byte.
    bool showsLegacyCache() const { return m_measurement.legacyCacheSize >= 1; }
    // Something can be cleaned up: a model that is not a saved choice, or the old cache.
    bool showsCleanup() const;
    // Some model takes space.
    bool showsReset() const { return m_measurement.whisperSize > 0 || m_measurement.mlxSize > 0; }
    bool hasRemovableMlxModels() const { return !removableMlxEntries().empty(); }
    bool hasRemovableWhisperModels() const { return !removableWhisperEntries().empty(); }
    bool showsWipeWhisper() const { return m_measurement.whisperSize > 0; }
    bool showsWipeMlx() const { return m_measurement.mlxSize > 0; }
    QAbstractItemModel *removableMlxModels() { return &m_removableMlx; }
    QAbstractItemModel *removableWhisperModels() { return &m_removableWhisper; }
    QString removeUnusedMlxLabel() const;
    QString removeUnusedWhisperLabel() const;
    QString deleteLegacyCacheLabel() const;
    QString wipeWhisperLabel() const;
    QString wipeMlxLabel() const;
    QString wipeWhisperMessage() const;
    QString wipeMlxMessage() const;

    bool showWipeWhisperConfirm() const { return m_showWipeWhisperConfirm; }
    void setShowWipeWhisperConfirm(bool show);
    bool showWipeMLXConfirm() const { return m_showWipeMLXConfirm; }
    void setShowWipeMLXConfirm(bool show);
    // A measurement or clean-up is running; the section's buttons wait for it.
    bool isBusy() const { return m_runningJobs > 0; }

    // "Refresh", and when the section shows.
    Q_INVOKABLE void refresh();
    // The "Cleanup" buttons, acting on the lists as they are on screen.
    Q_INVOKABLE void removeUnusedMLXModels();
    Q_INVOKABLE void removeUnusedWhisperModels();
    // "Remove All" of the transcription-model confirmation: the Whisper and the
    // transducer folders.
    Q_INVOKABLE void wipeWhisperModels();
    Q_INVOKABLE void wipeFolder(quillora::StorageModel::Folder folder);

signals:
    void measured();
    void confirmationsChanged();
    void isBusyChanged();

private:
    // Runs `clean` on the worker, then measures; the result replaces what is shown.
    QCoro::Task<> runJob(std::function<void()> clean);
    void apply(StorageMeasurement measurement);

    StoragePlaces m_places;
    std::function<ActiveModels()> m_savedChoices;
    SerialJobs m_jobs;
    StorageMeasurement m_measurement;
    StorageEntryListModel m_removableMlx;
    StorageEntryListModel m_removableWhisper;
    bool m_showWipeWhisperConfirm = false;
    bool m_showWipeMLXConfirm = false;
    int m_runningJobs = 0;
};

} // namespace quillora
