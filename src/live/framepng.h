#pragma once

#include <QByteArray>
#include <QVideoFrame>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillora {

// The frame as PNG bytes of its 8-bit RGB picture, converted and encoded on a worker
// thread and handed back on the caller's thread; none for an invalid frame or when a
// step fails. The caller's thread only passes the frame's shared handle on.
// NOTE: both steps take far longer than the GUI thread may stall while streams play
// (a 1080p PNG costs a tenth of a second or more, and the first conversion under X sets
// up GL on the converting thread), hence the worker.
QCoro::Task<std::optional<QByteArray>> renderFramePng(QVideoFrame frame);

} // namespace quillora
