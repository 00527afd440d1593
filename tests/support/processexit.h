#pragma once

namespace quillora::test {

// Ends a test process with `result` once main's own objects are gone, without the
// libraries' teardown after main. Qt Multimedia closes its sound-server connection
// there without holding that connection's lock while the connection's thread still
// runs: now and then PulseAudio then aborts the process after every test passed.
[[noreturn]] void exitTestProcess(int result);

} // namespace quillora::test
