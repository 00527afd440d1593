#pragma once

#include <QString>

#include <optional>

namespace quillora {

// What a vision reply holds: its "TEXT:" part and its "LATEX:" part, each absent
// when the reply gave it no line.
struct FrameContent {
    std::optional<QString> text;
    std::optional<QString> latex;

    bool operator==(const FrameContent &) const = default;
};

// Reads the "TEXT:" / "LATEX:" reply format. Headers count only in exact case at
// the very start of a line; lines before the first header are dropped; each line is
// trimmed of horizontal white space and blank lines are skipped. "none" is dropped
// only on the LaTeX header line. Markup such as "$$" or code fences stays.
FrameContent parseTextAndLatex(const QString &reply);

} // namespace quillora
