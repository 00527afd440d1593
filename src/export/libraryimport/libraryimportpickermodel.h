#pragma once

#include "export/libraryimport/libraryimporter.h"
#include "export/videochecklist.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quillora {

// The library import's picker: which of the other library's videos to bring
// over. It opens with every video selected and finishes once, with the selection
// (Import) or with nothing (Cancel, or the window closed). GUI thread.
class LibraryImportPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library import command")
    Q_PROPERTY(quillora::VideoChecklist *videos READ videos CONSTANT)
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString selectAllTitle READ selectAllTitle CONSTANT)
    Q_PROPERTY(QString importButtonTitle READ importButtonTitle NOTIFY selectionChanged)
public:
    explicit LibraryImportPickerModel(const std::vector<LibraryImporter::SourceVideo> &videos,
                                      QObject *parent = nullptr);

    VideoChecklist *videos() { return &m_videos; }
    QString windowTitle() const;
    QString heading() const;
    QString explanation() const;
    QString selectAllTitle() const;
    QString importButtonTitle() const;

    bool isFinished() const { return m_finished; }
    // The chosen ids after Import; nothing after Cancel or before the end.
    const std::optional<QSet<QString>> &choice() const { return m_choice; }

    // "Import": finishes with the selection; nothing while none is selected.
    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();

signals:
    void selectionChanged();
    void finished();

private:
    void finish(std::optional<QSet<QString>> choice);

    VideoChecklist m_videos;
    std::optional<QSet<QString>> m_choice;
    bool m_finished = false;
};

} // namespace quillora
