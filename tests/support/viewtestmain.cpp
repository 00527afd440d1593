#include <QApplication>
#include <QFile>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every view test binary runs with a QApplication in a throw-away home, in the style
// and with the alpha buffer the application itself uses, on the X server when
// there is one (screenshots of video need it) and offscreen otherwise.
int main(int argc, char **argv)
{
    QTemporaryDir processHome;
    qputenv("HOME", QFile::encodeName(processHome.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(processHome.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(processHome.path() + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(processHome.path() + "/cache"));
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QCoreApplication::setOrganizationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
    QQuickWindow::setDefaultAlphaBuffer(true);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
