#pragma once

#include <chrono>

namespace quillora {

// Whether the sound server the local player plays through (PulseAudio, or PipeWire
// speaking its protocol, wherever the environment names it) takes a connection
// within `deadline`. Never starts a server. Blocking: run it off the GUI thread.
bool soundServerAnswers(std::chrono::milliseconds deadline);

} // namespace quillora
