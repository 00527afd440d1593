#pragma once

#include "recording/hostclock.h"
#include "recording/mirror/leftmovie.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quillora {

// Saves the window's movie of a session a killed run left, with the sound saved of
// that session: laid over `sound` as one movie beside it (named as the sound, which
// then goes), placed by `soundStart`, what the sound's time 0 stands for (none when
// unknown: then both begin together). When that fails, or without sound, the movie
// is kept apart in the recordings folder as "<prefix> <date> (video).mov". The file
// that holds the session afterwards: the new movie, else `sound` as it was.
QCoro::Task<QString> saveLeftMovie(LeftMovie movie, QString sound, std::optional<HostTime> soundStart, QString prefix,
                                   QDateTime date);

} // namespace quillora
