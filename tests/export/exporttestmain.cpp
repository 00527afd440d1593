#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/temphome.h"

// The export tests lay out Word and PDF text with real fonts and build widget
// dialogs, which needs a QApplication; the offscreen platform gives one without a display. This main
// replaces the shared one, with the same throw-away home.
int main(int argc, char **argv)
{
    QTemporaryDir processHome;
    quillora::test::enterTestProcess(processHome);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
