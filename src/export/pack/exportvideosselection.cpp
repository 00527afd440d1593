/*
 * Holds the state behind the export sheet. present fills the checklist and shows the sheet, the
 * checklist's signals are passed on so that titles and canExport are read again, and confirm hides
 * the sheet before it emits the request.
 */
#include "export/pack/exportvideosselection.h"

#include "export/checklisttext.h"
#include "export/pack/packmessages.h"

#include <QTimer>

namespace quillora {

ExportVideosSelection::ExportVideosSelection(QObject *parent) : QObject(parent)
{
    connect(&m_videos, &VideoChecklist::countChanged, this, &ExportVideosSelection::videosChanged);
    connect(&m_videos, &VideoChecklist::selectionChanged, this, &ExportVideosSelection::selectionChanged);
}

void ExportVideosSelection::setPresented(bool presented)
{
    if (m_presented == presented)
        return;
    m_presented = presented;
    emit presentedChanged();
}

QString ExportVideosSelection::title() const
{
    return PackMessages::sheetTitle();
}

QString ExportVideosSelection::note() const
{
    return PackMessages::sheetNote();
}

QString ExportVideosSelection::selectAllTitle() const
{
    return quillora::selectAllTitle(m_videos.count());
}

QString ExportVideosSelection::exportButtonTitle() const
{
    return PackMessages::exportButtonTitle(m_videos.selectedCount());
}

void ExportVideosSelection::present(const std::vector<Video> &videos, const QString &suggestedName)
{
    std::vector<VideoChecklist::Row> rows;
    rows.reserve(videos.size());
    for (const Video &video : videos)
        rows.push_back({video.id, video.title, {}, {}});
    // Rows and name are set before the sheet is shown, so whoever handles presentedChanged finds
    // both ready.
    m_videos.setRows(std::move(rows));
    m_suggestedName = suggestedName;
    setPresented(true);
}

void ExportVideosSelection::confirm()
{
    // confirm itself clears m_presented, so a second click before the request goes out does
    // nothing.
    if (!m_presented || !canExport())
        return;
    // Copied now, because a new present could replace rows and name before the timer fires.
    const QStringList ids = m_videos.selectedIds();
    const QString name = m_suggestedName;
    setPresented(false);
    // With this as the timer's context, the request is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, ids, name] { emit exportRequested(ids, name); });
}

} // namespace quillora
