/*
 * Runs the real start-up on Qt's offscreen platform and checks that Main.qml comes up on the main
 * view although no global hot key is accepted there. The onboarding flag is stored before
 * Startup::run() so that the window opens on ContentView.
 */
#include "app/quilloraapp.h"
#include "app/startup.h"
#include "settings/globalhotkeyservice.h"
#include "support/qmltesting.h"
#include "support/temphome.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// A static QML plugin has to be imported by name, or its types stay unknown to the engine.
Q_IMPORT_QML_PLUGIN(Quillora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Quillora_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace quillora {
namespace {

class OffscreenStartupTest : public test::TempHomeTest {};

TEST_F(OffscreenStartupTest, EveryHotKeyIsRefusedAndTheMainViewShows)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QSettings().setValue(QStringLiteral("onboardingComplete"), true);
    auto started = Startup::run();
    ASSERT_TRUE(started);
    std::unique_ptr<QuilloraApp> app = std::move(*started);

    auto engine = test::makeQmlEngine();
    auto window = test::createFromUrl(*engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillora/App/qml/Main.qml")),
                                      {{QStringLiteral("app"), QVariant::fromValue(app.get())}});
    auto *shown = qobject_cast<QQuickWindow *>(window.get());
    ASSERT_TRUE(shown && test::showAndWait(*shown));

    auto *loader = window->findChild<QQuickItem *>(QStringLiteral("windowContent"));
    auto *content = loader ? loader->property("item").value<QObject *>() : nullptr;
    ASSERT_TRUE(content);
    EXPECT_TRUE(QString::fromLatin1(content->metaObject()->className()).startsWith(QLatin1String("ContentView")));
    EXPECT_EQ(app->hotkeyService()->acceptedCount(), 0);
    // An accepted count of 0 would also hold if nothing had been registered. Getting id 3 here
    // shows that two requests came before.
    EXPECT_EQ(app->hotkeyService()->registerHotkey(2, 0x1900, [] {}), 3u)
        << "the main view registered both keys, each refused and its id used up";
}

} // namespace
} // namespace quillora
