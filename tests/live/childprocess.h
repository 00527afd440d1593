#pragma once

#include <QtGlobal>

#include <signal.h>

namespace quillora::test {

// Whether a process with that id exists, a zombie included: a child that ended and
// was reaped is gone.
inline bool processExists(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace quillora::test
