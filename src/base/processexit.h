#pragma once

#include <cstdio>
#include <cstdlib>

namespace quillora {

// Ends the process with `code` once main's own objects are gone, without the
// libraries' teardown after main. Qt Multimedia closes its sound-server connection
// there without holding that connection's lock while the connection's thread still
// runs, and PulseAudio now and then aborts the process over it: after every test
// passed, or after the application saved everything.
[[noreturn]] inline void exitWithoutLibraryTeardown(int code)
{
    // _Exit writes out no stdio buffers: the last lines of a log may be in them.
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace quillora
