#pragma once

#include "export/formatcontroller.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace quillora {

// The save dialog of the transcript and chat exports: where to save, in which of
// the offered formats, and whether with time stamps, in one modal step. What to
// write is the caller's business.
namespace ExportSavePanel {

struct Choice {
    QString path;
    // An index into the formats passed to `present`.
    int formatIndex = 0;
    bool timestamps = true;
};

// Modal; nothing when the user cancels. `formats` must not be empty. Without a
// timestamp option the "Include timestamps" checkbox is hidden.
std::optional<Choice> present(const QString &title, const QString &suggestedName,
                              const std::vector<FormatOffer> &formats, const TimestampOption &timestampOption = {},
                              QWidget *parent = nullptr);

// `present` as the exports call it, so tests can answer in its place.
using Presenter = std::function<std::optional<Choice>(const QString &title, const QString &suggestedName,
                                                      const std::vector<FormatOffer> &formats,
                                                      const TimestampOption &timestampOption)>;

} // namespace ExportSavePanel

} // namespace quillora
