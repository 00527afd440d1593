#pragma once

#include "export/videochecklist.h"
#include "store/video.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quillora {

// The pack export sheet: which of a list's videos go into the pack. Each showing
// starts with every video selected. GUI thread, owned by the pack commands.
class ExportVideosSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pack commands")
    Q_PROPERTY(bool presented READ presented WRITE setPresented NOTIFY presentedChanged)
    Q_PROPERTY(quillora::VideoChecklist *videos READ videos CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
    Q_PROPERTY(QString selectAllTitle READ selectAllTitle NOTIFY videosChanged)
    Q_PROPERTY(QString exportButtonTitle READ exportButtonTitle NOTIFY selectionChanged)
    Q_PROPERTY(bool canExport READ canExport NOTIFY selectionChanged)
public:
    explicit ExportVideosSelection(QObject *parent = nullptr);

    bool presented() const { return m_presented; }
    // The sheet's own closing (Escape) clears it.
    void setPresented(bool presented);
    VideoChecklist *videos() { return &m_videos; }
    const QString &suggestedName() const { return m_suggestedName; }

    QString title() const;
    QString note() const;
    QString selectAllTitle() const;
    QString exportButtonTitle() const;
    bool canExport() const { return m_videos.selectedCount() > 0; }

    // Shows the sheet for `videos`, all selected; the pack is named after `suggestedName`.
    void present(const std::vector<Video> &videos, const QString &suggestedName);

    // "Export": closes the sheet with the selection and asks for the export on the
    // next turn of the event loop, once the sheet is gone. Nothing while none is selected.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel() { setPresented(false); }

signals:
    void presentedChanged();
    void videosChanged();
    void selectionChanged();
    void exportRequested(const QStringList &videoIds, const QString &suggestedName);

private:
    VideoChecklist m_videos;
    QString m_suggestedName;
    bool m_presented = false;
};

} // namespace quillora
