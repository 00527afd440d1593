/*
 * Fills a list with the lister's windows for each showing and empties it when the showing ends.
 * Holding an observer is what counts as being shown, so the list and the observer are set and
 * cleared together. `pick` and `cancel` both take the observer out through `hide` before calling
 * it, so one showing gives at most one answer.
 */
#include "recording/mirror/windowpickermodel.h"

#include "recording/recordingtexts.h"
#include "recording/x11/pickablewindows.h"

namespace quillora {

WindowPickerModel::WindowPickerModel(WindowLister lister, QObject *parent)
    : QAbstractListModel(parent), m_lister(lister ? std::move(lister) : WindowLister(listWindowsToMirror))
{
}

void WindowPickerModel::present(std::shared_ptr<const PickerObserver> observer)
{
    // A request made while the list is shown drops the earlier observer unanswered.
    hide();
    auto windows = m_lister();
    if (!windows) {
        observer->failed(windows.error());
        return;
    }
    beginResetModel();
    m_windows = std::move(*windows);
    m_observer = std::move(observer);
    endResetModel();
    emit shownChanged();
}

void WindowPickerModel::dismiss() { hide(); }

void WindowPickerModel::pick(int row)
{
    // With three windows, rows 0 to 2 pass; -1 or 3 is ignored and the list stays shown.
    if (!isShown() || row < 0 || row >= m_windows.size())
        return;
    const X11Window &window = m_windows.at(row);
    // Copied out first, because `hide` clears the list that `window` refers into.
    const WindowTarget target{window.id, window.size};
    // The observer is called once the model is already hidden, so its callback may present the
    // picker again.
    hide()->picked(target);
}

void WindowPickerModel::cancel()
{
    if (isShown())
        hide()->cancelled();
}

std::shared_ptr<const PickerObserver> WindowPickerModel::hide()
{
    if (!isShown())
        return nullptr;
    beginResetModel();
    m_windows.clear();
    std::shared_ptr<const PickerObserver> observer = std::move(m_observer);
    m_observer.reset();
    endResetModel();
    emit shownChanged();
    return observer;
}

QString WindowPickerModel::windowTitle() const { return RecordingTexts::windowPickerTitle(); }
QString WindowPickerModel::heading() const { return RecordingTexts::windowPickerHeading(); }
QString WindowPickerModel::emptyNote() const { return RecordingTexts::noWindowsToPick(); }

int WindowPickerModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_windows.size()); }

QVariant WindowPickerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const X11Window &window = m_windows.at(index.row());
    switch (role) {
    case TitleRole:
        return window.title.isEmpty() ? window.application : window.title;
    case ApplicationRole:
        return window.title.isEmpty() ? QString() : window.application;
    default:
        return {};
    }
}

QHash<int, QByteArray> WindowPickerModel::roleNames() const
{
    return {{TitleRole, "title"}, {ApplicationRole, "application"}};
}

} // namespace quillora
