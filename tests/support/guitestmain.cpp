#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/processexit.h"
#include "support/temphome.h"

namespace {

// The main of a test binary that draws (fonts, QPainter text) or shows views: the
// same process set-up as testmain.cpp, with a QGuiApplication on the offscreen
// platform unless the environment names another. A binary lists this file among
// its sources, and the linker then leaves the support library's main out.
int runTests(int argc, char **argv)
{
    QTemporaryDir processHome;
    quillora::test::enterTestProcess(processHome);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char **argv)
{
    quillora::exitWithoutLibraryTeardown(runTests(argc, argv));
}
