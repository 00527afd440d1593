#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// The two file dialogs of the pack commands, built by the area's file-dialog
// helper. Both are modal.
namespace quillora::PackPanels {

// Where to write a pack, and whether its recordings go along.
struct ExportChoice {
    QString path;
    bool includeRecordings = false;
};

// One existing ".quillora" file; nothing when cancelled.
std::optional<QString> openPackPanel(QWidget *parent = nullptr);

// The save dialog of a pack export. The "Include recordings" checkbox, on at
// first, is offered only when the recordings have a size above 0; without it the
// choice never includes them. Nothing when cancelled.
std::optional<ExportChoice> exportPackPanel(const QString &suggestedName, std::int64_t recordingsBytes,
                                            QWidget *parent = nullptr);

// The dialogs as the pack commands run them, so tests can answer in their place.
struct Panels {
    std::function<std::optional<QString>()> open = [] { return openPackPanel(); };
    std::function<std::optional<ExportChoice>(const QString &suggestedName, std::int64_t recordingsBytes)> save =
        [](const QString &name, std::int64_t bytes) { return exportPackPanel(name, bytes); };
};

} // namespace quillora::PackPanels
