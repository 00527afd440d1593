#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/processexit.h"
#include "support/temphome.h"

namespace {

// Every view test binary runs with a QApplication in a throw-away home, in the style
// and with the alpha buffer the application itself uses, on the X server when
// there is one (screenshots of video need it) and offscreen otherwise.
int runTests(int argc, char **argv)
{
    QTemporaryDir processHome;
    quillora::test::enterTestProcess(processHome);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QQuickWindow::setDefaultAlphaBuffer(true);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char **argv)
{
    quillora::exitWithoutLibraryTeardown(runTests(argc, argv));
}
