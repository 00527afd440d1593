#pragma once

#include "recording/hostclock.h"

#include <QString>

#include <optional>

class QIODevice;

namespace quillora {

// A window's movie that a recording left unfinished (Quillora was killed or crashed
// while it was written): the fragments written whole, the host time of its first
// frame (its time 0), and how long they play.
struct LeftMovie {
    QString path;
    HostTime firstHostTime = 0;
    double seconds = 0;
};

// The movie at `path`, its unfinished end cut off so it plays to its last whole
// fragment; none when there is no such regular file (a link is left alone), it holds
// no whole fragment of picture, or it does not say when its first frame was taken.
// Blocking; a few reads of the file's box headers and of its index.
std::optional<LeftMovie> readLeftMovie(const QString &path);

// How many bytes at the start of `file` are whole boxes ending with a whole fragment
// (a "moof" with the "mdat" after it), or with the movie's header before any
// fragment: where an unfinished movie is cut.
qint64 wholeFragmentsLength(QIODevice &file);

} // namespace quillora
