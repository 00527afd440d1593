/*
 * Stretches the tests' waits by a factor from the environment, read afresh each time.
 */
#include "support/waitceiling.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <climits>

namespace quillora::test {

double timeFactor()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("QUILLORA_TEST_TIME_FACTOR").toDouble(&ok);
    return ok ? std::max(1.0, factor) : 1.0;
}

int waitCeiling(int ms)
{
    // Capped before the cast, so it fits an int.
    return int(std::min(double(INT_MAX), ms * timeFactor()));
}

} // namespace quillora::test
