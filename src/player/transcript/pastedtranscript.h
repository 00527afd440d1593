#pragma once

#include <QString>

#include <vector>

namespace quillora {

// One entry of a pasted transcript, before it becomes a stored segment.
struct PastedTranscriptEntry {
    double startSeconds = 0;
    double endSeconds = 0;
    QString text;

    bool operator==(const PastedTranscriptEntry &) const = default;
};

// Reads a transcript pasted from the video site's transcript panel or anywhere else.
// A line that starts with "m:ss" or "h:mm:ss" opens an entry lasting 5 s (or until the
// next timed entry); a timestamp alone on its line takes the next line as its text;
// every other line joins the entry before it after one space, and text before the
// first timestamp opens an entry from 0 to 10 s. Entries are kept in the order given,
// never sorted or checked.
std::vector<PastedTranscriptEntry> parsePastedTranscript(const QString &text);

} // namespace quillora
