#pragma once

#include "export/filetypes.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillora {

// One entry of a save dialog's format list.
struct FormatOffer {
    QString label;
    FileType type;
};

// Which formats take the "Include timestamps" checkbox, by format index. An empty
// function means the dialog has no checkbox.
using TimestampOption = std::function<bool(int formatIndex)>;

// The rules of the format choice in the export save dialog, without the dialog:
// how a format change rewrites the typed name and sets the checkbox, and what
// the checkbox means at the end. One per dialog run.
class FormatController {
public:
    struct Change {
        QString fileName;
        // Whether the checkbox is enabled; nothing when there is no checkbox.
        std::optional<bool> checkboxEnabled;
    };

    FormatController(std::vector<FormatOffer> formats, TimestampOption timestampOption);

    bool hasCheckbox() const { return static_cast<bool>(m_timestampOption); }
    // `index` must be a valid index into the formats.
    Change formatChanged(int index, const QString &currentName) const;
    // True without a checkbox and while it is disabled; otherwise whether it is on.
    bool timestamps(int index, bool checkboxOn) const;

    // `name` with its extension, when shared-mime-info knows it as one, replaced by
    // "." + `suffix`. A dot elsewhere ("Lecture v1.2") is part of the name.
    static QString withSuffix(const QString &name, const QString &suffix);

private:
    std::vector<FormatOffer> m_formats;
    TimestampOption m_timestampOption;
};

} // namespace quillora
