#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Quillora_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

// The player's tests show real windows: the video surface draws only on a real X
// server (the offscreen platform leaves it blank), so they run under the test X
// server when there is one. As in every test binary, the process starts in a
// throw-away home of its own.
int main(int argc, char **argv)
{
    QTemporaryDir processHome;
    qputenv("HOME", QFile::encodeName(processHome.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(processHome.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(processHome.path() + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(processHome.path() + "/cache"));
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setOrganizationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
