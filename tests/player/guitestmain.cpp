#include <QApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#ifdef QUILLORA_TEST_WEB_ENGINE
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

#include <gtest/gtest.h>

#include "support/temphome.h"

Q_IMPORT_QML_PLUGIN(Quillora_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

// The player's tests show real windows: the video surface draws only on a real X
// server (the offscreen platform leaves it blank), so they run under the test X
// server when there is one. As in every test binary, the process starts in a
// throw-away home of its own. The web player's binary also sets up the web engine,
// which has to come before the application object, as in the application.
// The application object is a QApplication, like the application's: the player links
// the widgets (its file picker), and QtTest then reaches qApp as a QApplication.
int main(int argc, char **argv)
{
    QTemporaryDir processHome;
    quillora::test::enterTestProcess(processHome);
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
#ifdef QUILLORA_TEST_WEB_ENGINE
    QtWebEngineQuick::initialize();
#endif
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
