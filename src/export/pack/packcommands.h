#pragma once

#include "export/exportfeedback.h"
#include "export/pack/exportvideosselection.h"
#include "export/pack/packpanels.h"
#include "export/pack/quillorapack.h"
#include "library/librarymodel.h"

#include <QFutureWatcherBase>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quillora {

class AppDatabase;

// What the user does with packs: opening one (from the File menu, the library
// page or a file opened with the application) and exporting a playlist or chosen
// videos. Dialogs and alerts are modal and come in their fixed order; the pack
// is written or read on a worker thread meanwhile, with the busy cursor showing,
// because packs with recordings take seconds and the window must keep serving
// playback. One operation runs at a time: while one runs, `isBusy` disables the
// entries, and packs opened with the application wait their turn. GUI thread.
class PackCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application")
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(quillora::ExportVideosSelection *exportSelection READ exportSelection CONSTANT)
public:
    PackCommands(AppDatabase &database, ExportFeedback &feedback, PackPanels::Panels panels = {},
                 QObject *parent = nullptr);
    ~PackCommands() override;

    bool isBusy() const { return m_busy; }
    ExportVideosSelection *exportSelection() { return &m_exportSelection; }

    // The open dialog; a chosen file is imported.
    Q_INVOKABLE void openPackPanel();
    // Imports the pack, tells the library it changed, then sums up the import.
    // While another operation runs, the pack waits for its turn.
    void importPackFile(const QString &path);
    // The save dialog, then the pack of these videos, then the file shown.
    Q_INVOKABLE void exportVideosAsPack(const QStringList &videoIds, const QString &suggestedName);
    // As exportVideosAsPack, for the playlist's videos, carrying the playlist.
    Q_INVOKABLE void exportPlaylistAsPack(const QString &playlistId, const QString &name);

    // Connects a library page's pack entries to these commands; the page's export
    // sheet shows `exportSelection`.
    Q_INVOKABLE void serveLibrary(quillora::LibraryModel *library);

signals:
    void isBusyChanged();
    // A pack was imported: the library page reloads. Sent before the summary
    // alert, also when nothing was added, never after a failure.
    void libraryDidChange();

private:
    void exportPack(const QSet<QString> &videoIds, const std::optional<QString> &playlistId,
                    const QString &suggestedName);
    void showPackError(const QuilloraPack::PackFailure &failure);
    // Runs `work` on a worker thread and hands its result to `done` on this thread.
    template <typename Work, typename Done>
    void runInBackground(Work work, Done done);
    // Every operation starts with `begin` (false while another one runs) and ends
    // with `finish`, which then starts the next waiting import.
    bool begin();
    void finish();

    AppDatabase &m_database;
    ExportFeedback &m_feedback;
    PackPanels::Panels m_panels;
    ExportVideosSelection m_exportSelection;
    bool m_busy = false;
    QPointer<QFutureWatcherBase> m_running;
    QStringList m_waitingImports;
};

} // namespace quillora
