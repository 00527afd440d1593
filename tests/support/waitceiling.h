#pragma once

namespace quillora::test {

// How long a test waits for something a busy machine can delay (a web engine's answer,
// a window's first frame, a child process, a file from another thread): a minute. A
// wait returns as soon as its condition holds, so only a failing test spends it.
inline constexpr int kWaitCeilingMs = 60'000;

// How much slower than usual the machine is said to be: QUILLORA_TEST_TIME_FACTOR,
// 1 when unset or not a number, never below 1.
double timeFactor();

// `ms` milliseconds scaled by timeFactor(): the ceiling of every conditional wait.
int waitCeiling(int ms = kWaitCeilingMs);

} // namespace quillora::test
