#pragma once

#include <QString>

#include <optional>

namespace quillora {

// Reads a position in a video from an AI reply's clock text: a plain number
// ("90", "1.5e2") or minutes:seconds ("1:30") or hours:minutes:seconds ("1:02:03").
// Numbers are read in the C locale whatever the user's locale, so "1.5" means the
// same on every desktop and "1,5" is no number. Absent when the text is none of
// these forms, or when the result is not finite ("inf", "1e999", "1e308:0"): such
// a value could never be written to a brief's JSON.
std::optional<double> parseTimestampSeconds(const QString &text);

} // namespace quillora
