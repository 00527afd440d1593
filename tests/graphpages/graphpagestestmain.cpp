#include "graphpages/graphpagescheme.h"
#include "support/temphome.h"

#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Quillora_GraphPagesPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

// The graph and synthesis pages' views show real windows on the test X server, as
// the application does: the graph's scheme registered and the web engine set up
// before the application object, a QApplication in the application's style, and a
// throw-away home of its own.
int main(int argc, char **argv)
{
    QTemporaryDir processHome;
    quillora::test::enterTestProcess(processHome);
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    quillora::registerGraphPageScheme();
    QtWebEngineQuick::initialize();
    QQuickWindow::setDefaultAlphaBuffer(true);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
