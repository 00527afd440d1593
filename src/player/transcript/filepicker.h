#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quillora {

// The desktop's open panel for one file, run modally. The transcript pane asks it
// for subtitle and media files; tests answer in its place.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen file; none when the user cancels.
    virtual std::optional<QUrl> chooseFile(const QString &message, const QStringList &nameFilters) = 0;
};

// The panel as a file dialog of the desktop.
class DialogFilePicker final : public FilePicker {
public:
    std::optional<QUrl> chooseFile(const QString &message, const QStringList &nameFilters) override;
};

} // namespace quillora
