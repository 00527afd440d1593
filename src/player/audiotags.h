#pragma once

#include <QString>

#include <optional>

namespace quillora {

// The title, artist and album a media file names in its own tags.
struct AudioTags {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
};

// Reads the container's tags, then each stream's, in order; for each of the three,
// the last tag with a value wins. A file that cannot be opened has none. Blocks:
// call it off the GUI thread.
AudioTags readAudioTags(const QString &path);

} // namespace quillora
