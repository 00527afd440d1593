#include <QDir>
#include <QFile>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The export tests lay out Word and PDF text with real fonts and build widget
// dialogs, which needs a QApplication; the offscreen platform gives one without a display. This main
// replaces the shared one, with the same throw-away home.
int main(int argc, char **argv)
{
    QTemporaryDir processHome;
    qputenv("HOME", QFile::encodeName(processHome.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(processHome.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(processHome.path() + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(processHome.path() + "/cache"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setOrganizationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
