#include "app/appdelegate.h"
#include "app/appevents.h"
#include "app/quilloraapp.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "base/processexit.h"
#include "export/temporaryfolders.h"
#include "graphpages/graphpagescheme.h"
#include "recording/recorder/recordingfiles.h"

#include <QApplication>
#include <QMessageBox>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(Quillora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Quillora_ExportPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_GraphPagesPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_LivePlugin)
Q_IMPORT_QML_PLUGIN(Quillora_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_RecordingPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_SettingsWindowPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Files arrive as arguments; there are no options, and only the first counts.
std::optional<QUrl> fileFromArguments(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    return quillora::AppEvents::localFileFromArgument(arguments.at(1));
}

int runQuillora(int argc, char *argv[])
{
    if (!hasDisplay()) {
        std::fprintf(stderr, "Quillora needs a graphical desktop, and none was found (DISPLAY and WAYLAND_DISPLAY "
                             "are not set). — Start it from a desktop session, or under Xvfb.\n");
        return 1;
    }

    // The embedded video player needs the web engine set up before the application
    // object, and the graph page its scheme registered.
    quillora::registerGraphPageScheme();
    // On Linux the web engine leaves its pages out of the accessibility tree unless
    // this is set, so a screen reader could not reach the graph's nodes. The tree is
    // built only while assistive technology is listening.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    QtWebEngineQuick::initialize();
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // A window can only turn transparent (the Glass theme) when it has an alpha
    // buffer from the start.
    QQuickWindow::setDefaultAlphaBuffer(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication::setOrganizationName(QStringLiteral("Quillora"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORA_VERSION));

    // One process per user: a later start hands its file to the running one and
    // ends here, before it could open the database.
    const std::optional<QUrl> file = fileFromArguments(QApplication::arguments());
    auto instance = std::make_unique<quillora::SingleInstance>(quillora::SingleInstance::defaultSocketPath());
    const auto role = instance->start(file ? file->toLocalFile() : QString());
    if (role == quillora::SingleInstance::Role::HandedOver)
        return 0;
    if (role == quillora::SingleInstance::Role::AlreadyRunning) {
        const QString text =
            QStringLiteral("Quillora is already running, but isn't answering right now. Try again in a moment.");
        std::fprintf(stderr, "%s\n", qPrintable(text));
        QMessageBox::information(nullptr, QStringLiteral("Quillora"), text);
        return 1;
    }
    // The one running process: no import of ours can still be using its temporary
    // folders, and no recording is being written.
    quillora::TemporaryFolders::removeLeftovers();
    quillora::RecordingFiles::removePartialFiles();

    auto started = quillora::Startup::run();
    if (!started) {
        std::fprintf(stderr, "%s\n", qPrintable(started.error()));
        QMessageBox::critical(nullptr, QStringLiteral("Quillora"), started.error());
        return 1;
    }
    quillora::QuilloraApp &quillora = **started;
    quillora::AppDelegate &delegate = *quillora.delegate();

    // A second start hands its file or its wish over; the running window comes forward.
    QObject::connect(instance.get(), &quillora::SingleInstance::openRequested, &delegate, [&](const QString &path) {
        delegate.openURLs({QUrl::fromLocalFile(path)});
        quillora.activateApplication();
    });
    QObject::connect(instance.get(), &quillora::SingleInstance::activationRequested, &app,
                     [&quillora] { quillora.activateApplication(); });
    if (file)
        delegate.openURLs({*file});

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Made through the component, in its own context: the window's components are
    // bound to it.
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillora/App/qml/Main.qml")));
    const std::unique_ptr<QObject> window(
        component.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&quillora)}}));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    delegate.applicationDidFinishLaunching();
    const int exitCode = app.exec();
    // A new start would only hand over to this process while it still listens.
    instance.reset();
    quillora.relaunch().launchIfRequested();
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    quillora::exitWithoutLibraryTeardown(runQuillora(argc, argv));
}
