/*
 * Turns the other library's videos into checklist rows and ends the picker with a single choice.
 * The constructor fills the checklist and relays its selection signal, which makes QML read the
 * import button's title again. Both accept and cancel end in finish, which stores the outcome and
 * then emits finished.
 */
#include "export/libraryimport/libraryimportpickermodel.h"

#include "export/checklisttext.h"
#include "export/libraryimport/libraryimportmessages.h"

namespace quillora {

LibraryImportPickerModel::LibraryImportPickerModel(const std::vector<LibraryImporter::SourceVideo> &videos,
                                                   QObject *parent)
    : QObject(parent)
{
    std::vector<VideoChecklist::Row> rows;
    rows.reserve(videos.size());
    for (const LibraryImporter::SourceVideo &video : videos)
        rows.push_back({video.id, video.title, LibraryImportMessages::rowSymbol(video),
                        LibraryImportMessages::rowDetails(video)});
    m_videos.setRows(std::move(rows));
    connect(&m_videos, &VideoChecklist::selectionChanged, this, &LibraryImportPickerModel::selectionChanged);
}

QString LibraryImportPickerModel::windowTitle() const
{
    return LibraryImportMessages::pickerTitle();
}

QString LibraryImportPickerModel::heading() const
{
    return LibraryImportMessages::pickerHeading();
}

QString LibraryImportPickerModel::explanation() const
{
    return LibraryImportMessages::pickerExplanation();
}

QString LibraryImportPickerModel::selectAllTitle() const
{
    // The qualifier is needed: inside the class the bare name finds this member, which takes no
    // argument, and hides the free function.
    return quillora::selectAllTitle(m_videos.count());
}

QString LibraryImportPickerModel::importButtonTitle() const
{
    return LibraryImportMessages::importButtonTitle(m_videos.selectedCount());
}

void LibraryImportPickerModel::accept()
{
    // With nothing selected the picker stays open, so a stored choice is never an empty set.
    if (m_videos.selectedCount() > 0)
        finish(m_videos.selection());
}

void LibraryImportPickerModel::cancel()
{
    finish(std::nullopt);
}

void LibraryImportPickerModel::finish(std::optional<QSet<QString>> choice)
{
    // The first outcome wins: a cancel that arrives after accept, as when the window closes,
    // cannot wipe the chosen ids.
    if (m_finished)
        return;
    // Flag and choice are set before the signal, so a slot that runs directly reads the final
    // values and a nested call returns above.
    m_finished = true;
    m_choice = std::move(choice);
    emit finished();
}

} // namespace quillora
