#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quillora {

// The system's open panel for one file, run modally. The main window asks it for
// the media file to open; tests answer in its place.
class OpenFilePanel {
public:
    virtual ~OpenFilePanel() = default;
    // The chosen file; none when the user cancels.
    virtual std::optional<QUrl> chooseFile(const QString &title, const QStringList &nameFilters) = 0;
};

// The panel as a file dialog of the desktop.
class DialogOpenFilePanel final : public OpenFilePanel {
public:
    std::optional<QUrl> chooseFile(const QString &title, const QStringList &nameFilters) override;
};

} // namespace quillora
