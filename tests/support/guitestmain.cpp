#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The main of a test binary that draws (fonts, QPainter text) or shows views: the
// same process set-up as testmain.cpp, with a QGuiApplication on the offscreen
// platform unless the environment names another. A binary lists this file among
// its sources, and the linker then leaves the support library's main out.
int main(int argc, char **argv)
{
    QTemporaryDir processHome;
    qputenv("HOME", QFile::encodeName(processHome.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(processHome.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(processHome.path() + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(processHome.path() + "/cache"));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setOrganizationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
