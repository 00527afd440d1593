#include "base/storagefolders.h"
#include "store/appdatabase.h"
#include "transcription/hubrecognizerfactory.h"
#include "transcription/transcriptionengine.h"

#include <QApplication>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

#include <cstdio>

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char *argv[])
{
    if (!hasDisplay()) {
        std::fprintf(stderr, "Quillora needs a graphical desktop, and none was found (DISPLAY and WAYLAND_DISPLAY "
                             "are not set). — Start it from a desktop session, or under Xvfb.\n");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication::setOrganizationName(QStringLiteral("Quillora"));

    // Model code reads these when it starts, so they are set before anything else.
    quillora::configureModelCacheEnvironment();
    // Before the transcription service exists: variants download on first use, then load.
    quillora::WhisperRecognizerFactory::installShared(std::make_shared<quillora::HubRecognizerFactory>());
    quillora::TranscriptionEngine::migrateSetting();

    if (auto opened = quillora::AppDatabase::openShared(); !opened) {
        const QString text = QStringLiteral("Quillora couldn’t open its library at “%1”: %2\n\nThe file was left as it "
                                            "is. — Check that the folder can be written to and that the disk is not "
                                            "full, then start Quillora again.")
                                 .arg(quillora::AppDatabase::defaultPath(), opened.error().description());
        std::fprintf(stderr, "%s\n", qPrintable(text));
        QMessageBox::critical(nullptr, QStringLiteral("Quillora"), text);
        return 1;
    }

    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quillora/App/qml/Main.qml")));
    return app.exec();
}
