#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test binary runs with a Qt application object and, until a test sets up
// its own TempHome, a throw-away home of its own.
int main(int argc, char **argv)
{
    QTemporaryDir processHome;
    qputenv("HOME", QFile::encodeName(processHome.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(processHome.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(processHome.path() + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(processHome.path() + "/cache"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
