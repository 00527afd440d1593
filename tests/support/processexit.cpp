#include "support/processexit.h"

#include <cstdio>
#include <cstdlib>

namespace quillora::test {

void exitTestProcess(int result)
{
    // _Exit writes out no stdio buffers: the last lines of the test log are in them.
    std::fflush(nullptr);
    std::_Exit(result);
}

} // namespace quillora::test
