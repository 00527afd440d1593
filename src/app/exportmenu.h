#pragma once

#include "app/videoexporters.h"
#include "player/playerviewmodel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillora {

// The toolbar's Export menu on the open video: which entries it offers and what
// each one writes. The brief of every entry is the one the window shows. GUI thread.
class ExportMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the main window")
    // The whole menu, and so Ctrl+E, needs an open video.
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY changed)
    Q_PROPERTY(bool canExportTranscript READ canExportTranscript NOTIFY changed)
    Q_PROPERTY(bool canExportChat READ canExportChat NOTIFY changed)
    // "Recording File…" is there only for the application's own recordings.
    Q_PROPERTY(bool showsRecordingFile READ showsRecordingFile NOTIFY changed)

public:
    ExportMenu(std::unique_ptr<VideoExporters> exporters, ExportMenuDialogs dialogs,
               std::function<std::optional<Brief>()> displayedBrief, QObject *parent = nullptr);
    ~ExportMenu() override;

    // The model whose open video the entries export; none leaves the menu disabled.
    void setViewModel(PlayerViewModel *viewModel);
    // Where the menu's alerts go; the main window's other alerts go there too.
    ExportFeedback &feedback() const { return *m_dialogs.feedback; }

    bool isEnabled() const;
    bool canExportTranscript() const;
    bool canExportChat() const;
    bool showsRecordingFile() const;

    // "Markdown (.md)": the notes file in the playlist's folder (else "Unsorted"),
    // then the file shown in the file manager.
    Q_INVOKABLE void exportMarkdownNotes();
    // "Obsidian (.md)": the research note, saved as "<title> - Obsidian.md".
    Q_INVOKABLE void exportObsidianNote();
    // "Anki Flashcards (.txt)": nothing without flashcards in the brief.
    Q_INVOKABLE void exportAnkiFlashcards();
    Q_INVOKABLE void exportTranscript();
    Q_INVOKABLE void exportChat();
    Q_INVOKABLE void exportRecordingFile();

    // The research note's brief when the video has none: empty, made now.
    static Brief emptyBrief(const QString &videoId, std::int64_t createdAt);

signals:
    void changed();

private:
    const std::optional<Video> &video() const;

    std::unique_ptr<VideoExporters> m_exporters;
    ExportMenuDialogs m_dialogs;
    std::function<std::optional<Brief>()> m_displayedBrief;
    QPointer<PlayerViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace quillora
