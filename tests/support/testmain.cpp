#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/processexit.h"
#include "support/temphome.h"

namespace {

// Every test binary runs with a Qt application object and, until a test sets up
// its own TempHome, a throw-away home of its own.
int runTests(int argc, char **argv)
{
    QTemporaryDir processHome;
    quillora::test::enterTestProcess(processHome);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char **argv)
{
    quillora::exitWithoutLibraryTeardown(runTests(argc, argv));
}
