/*
 * Tests the onboarding on screen, first as a view alone and then inside the real application
 * window. OnboardingViewTest shows OnboardingView over the fixture's model, moves it by model
 * calls, clicks or keys, and reads the items back by object name. OnboardingWindowTest goes
 * through Startup::run() and Main.qml, and closes and launches again to see what the settings
 * carry over. Changes made by a download arrive later and are waited for. Several tests also save
 * screenshots along the way.
 */
#include "app/onboardingmodel.h"
#include "app/quilloraapp.h"
#include "app/startup.h"
#include "emptysharedstore.h"
#include "settings/globalhotkeyservice.h"
#include "onboardingfixture.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The items below `root` with that objectName, in the order the scene draws them.
void collectNamed(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    // A parent comes before its children, and siblings keep their order. The walk follows visual
    // children, so it also reaches items that a repeater made, whose QObject parent may be another
    // object.
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        collectNamed(child, name, found);
}

QList<QQuickItem *> itemsNamed(QQuickWindow &window, const QString &name)
{
    QList<QQuickItem *> found;
    collectNamed(window.contentItem(), name, found);
    return found;
}

// The one shown when several are (each step has its title), else the first.
QQuickItem *itemNamed(QQuickWindow &window, const QString &name)
{
    const QList<QQuickItem *> found = itemsNamed(window, name);
    for (QQuickItem *item : found) {
        // An item counts as visible only if its ancestors are too, so the titles of the hidden
        // steps are passed over.
        if (item->isVisible())
            return item;
    }
    return found.isEmpty() ? nullptr : found.first();
}

// A name that does not exist counts as not shown, so a check for false cannot tell a hidden item
// from a missing one.
bool isShown(QQuickWindow &window, const QString &name)
{
    QQuickItem *item = itemNamed(window, name);
    return item && item->isVisible();
}

// The onboarding view alone in a window the size of the main window, over the
// fixture's model and an application of its own.
class OnboardingViewTest : public test::OnboardingFixture {
protected:
    void show()
    {
        // Get Started needs an application to switch, so the model gets it before the window can
        // take a key.
        model->setApp(&app);
        holder = test::createFromText(*engine, R"(
import QtQuick
import Quillora.App

Window {
    id: host
    required property OnboardingModel model
    width: 1200
    height: 750
    OnboardingView {
        anchors.fill: parent
        model: host.model
    }
}
)",
                                      {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
        ASSERT_TRUE(holder);
        ASSERT_TRUE(test::showAndWait(window()));
    }
    // Usable only after show() has succeeded, since the pointer is followed unchecked.
    QQuickWindow &window() { return *qobject_cast<QQuickWindow *>(holder.get()); }
    QString textOf(const QString &name)
    {
        QQuickItem *item = itemNamed(window(), name);
        // The marker tells a missing item from one with empty text when a comparison fails.
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    void screenshot(const QString &name)
    {
        // The picture is taken after a new frame, so that it shows the latest changes.
        EXPECT_TRUE(test::waitForNextFrame(window()));
        test::saveScreenshot(window(), name);
    }

    // Members go in reverse order: the window first, then the engine that made it, then the
    // application.
    QuilloraApp app;
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<QObject> holder;
};

TEST_F(OnboardingViewTest, EachStepShowsItsTitleAndNavigation)
{
    // The medium model is stored because its ~3.1 GB differs from the ~970 MB shown when nothing
    // is stored, so the text on step 1 proves that the setting is read.
    QSettings().setValue(QStringLiteral("whisperModel"), QStringLiteral("openai_whisper-medium"));
    show();
    struct Case {
        const char *title;
        bool back;
        const char *primary;
    };
    const Case cases[] = {
        {"Welcome to Quillora", false, "Next"},
        {"Local Transcription", true, "Next"},
        {"Local AI", true, "Next"},
        {"You're Ready", true, "Get Started"},
    };
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        goToStep(step);
        // Handles what the step change left in the event queue before the items are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(textOf(QStringLiteral("stepTitle")), QString::fromUtf8(cases[step].title));
        EXPECT_EQ(isShown(window(), QStringLiteral("backButton")), cases[step].back);
        EXPECT_EQ(textOf(QStringLiteral("primaryButton")), QString::fromUtf8(cases[step].primary));
        screenshot(QStringLiteral("onboarding-step-%1").arg(step));
        if (step == 1) {
            EXPECT_EQ(textOf(QStringLiteral("transcriptionText")),
                      QStringLiteral("Quillora transcribes your videos on your computer with Whisper, an on-device "
                                     "speech recognizer.\nNothing leaves your machine — the model downloads on "
                                     "first use (~3.1 GB)."));
        }
    }
}

TEST_F(OnboardingViewTest, TheShortcutBoxWritesTheKeysOfThisKeyboard)
{
    show();
    goToStep(3);
    QCoreApplication::processEvents();

    QStringList keys;
    // The labels come in scene order, so the two lists pair up by position: the first key,
    // "Space", belongs to "Play / Pause".
    for (QQuickItem *label : itemsNamed(window(), QStringLiteral("shortcutKeys")))
        keys.append(label->property("text").toString());
    QStringList descriptions;
    for (QQuickItem *label : itemsNamed(window(), QStringLiteral("shortcutDescription")))
        descriptions.append(label->property("text").toString());

    EXPECT_EQ(keys, (QStringList{"Space", "Enter", "Ctrl+F", "Ctrl+E", "←/→", "Ctrl+Alt+Meta+S"}));
    EXPECT_EQ(descriptions, (QStringList{"Play / Pause", "Save note at current timestamp", "Search all notes",
                                         "Export to Markdown", "Seek ±5 seconds", "Capture frame"}));
}

TEST_F(OnboardingViewTest, StepTwoShowsTheOfferTheRunningDownloadAndTheReadyModel)
{
    // With the load held at 0.42, the running download stays on screen until the test lets it go.
    runtime->progressSteps = {0.42};
    runtime->setHoldLoads(true);
    show();
    goToStep(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(isShown(window(), QStringLiteral("modelOffer")));
    EXPECT_FALSE(isShown(window(), QStringLiteral("modelDownloading")));
    screenshot(QStringLiteral("onboarding-step-2-offer"));

    // WHEN the user clicks "Download Model"
    QQuickItem *download = itemNamed(window(), QStringLiteral("downloadButton"));
    ASSERT_TRUE(download);
    // The click goes through the window at the button's centre, in scene coordinates, so it also
    // tests that the button is wired to the model.
    QTest::mouseClick(&window(), Qt::LeftButton, {}, download->mapToScene(download->boundingRect().center()).toPoint());

    // THEN the progress shows while it runs, then "Model ready"
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("downloadPercent")) == QLatin1String("42%"); }));
    EXPECT_TRUE(isShown(window(), QStringLiteral("modelDownloading")));
    EXPECT_FALSE(isShown(window(), QStringLiteral("modelOffer")));
    EXPECT_EQ(textOf(QStringLiteral("downloadStatus")), QStringLiteral("Downloading Balanced model…"));
    // The bar takes the plain fraction, while the label beside it shows the same value as "42%".
    EXPECT_DOUBLE_EQ(itemNamed(window(), QStringLiteral("downloadProgress"))->property("value").toDouble(), 0.42);
    screenshot(QStringLiteral("onboarding-step-2-downloading"));

    runtime->setHoldLoads(false);
    ASSERT_TRUE(waitUntil([this] { return isShown(window(), QStringLiteral("modelReady")); }));
    EXPECT_FALSE(isShown(window(), QStringLiteral("modelDownloading")));
    screenshot(QStringLiteral("onboarding-step-2-ready"));
}

TEST_F(OnboardingViewTest, AFailedDownloadSaysWhyAndOffersToTryAgain)
{
    runtime->failLoadsWith = "No space left on device";
    show();
    goToStep(2);
    // Nothing has been tried yet, so there is no failure to tell.
    EXPECT_FALSE(isShown(window(), QStringLiteral("downloadFailure")));

    // The download starts through the model here, not by a click. What the view shows afterwards
    // comes from the model's state alone.
    ASSERT_TRUE(downloadToTheEnd());
    QCoreApplication::processEvents();

    EXPECT_TRUE(isShown(window(), QStringLiteral("modelOffer")));
    // The failure text takes the place of the status line.
    EXPECT_FALSE(isShown(window(), QStringLiteral("downloadStatus")));
    ASSERT_TRUE(isShown(window(), QStringLiteral("downloadFailure")));
    // The text is checked in two parts, its opening and the runtime's reason, which leaves open
    // what stands between them.
    EXPECT_TRUE(textOf(QStringLiteral("downloadFailure")).startsWith(QLatin1String("Download failed: ")));
    EXPECT_TRUE(textOf(QStringLiteral("downloadFailure")).contains(QLatin1String("No space left on device")));
    EXPECT_EQ(itemNamed(window(), QStringLiteral("downloadButton"))->property("text").toString(),
              QStringLiteral("Try Again"));
    screenshot(QStringLiteral("onboarding-step-2-failed"));
}

TEST_F(OnboardingViewTest, ReturnGoesOnAndEscapeGoesBackOnlyWhereBackShows)
{
    show();
    struct Case {
        Qt::Key key;
        int stepAfter;
    };
    // The presses build on each other: every row starts at the step where the one before it ended,
    // so the steps run 0, 1, 0, 1, 2, 3, 2, 3.
    const Case presses[] = {
        {Qt::Key_Escape, 0}, // the welcome has no Back
        {Qt::Key_Return, 1}, {Qt::Key_Escape, 0}, {Qt::Key_Return, 1}, {Qt::Key_Return, 2},
        {Qt::Key_Return, 3}, {Qt::Key_Escape, 2}, {Qt::Key_Return, 3},
    };
    for (const Case &press : presses) {
        QTest::keyClick(&window(), press.key);
        ASSERT_EQ(model->step(), press.stepAfter) << "after " << QTest::toString(press.key);
    }
    // Reaching the last step does not complete the onboarding; it takes one more Return there.
    EXPECT_FALSE(app.onboardingComplete());

    QTest::keyClick(&window(), Qt::Key_Return);
    EXPECT_TRUE(app.onboardingComplete()) << "Return is Get Started on the last step";
}

// The whole window as start-up and Main.qml make it.
class OnboardingWindowTest : public test::TempHomeTest {
protected:
    // The wrapper turns a fatal failure inside the helper into one of SetUp(), and then the test
    // body does not run.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(test::useEmptySharedStore()); }
    QQuickWindow *launch()
    {
        auto started = Startup::run();
        // An ASSERT cannot stand in a function that returns a value, so the failure is recorded
        // here and the return follows by hand.
        EXPECT_TRUE(started);
        if (!started)
            return nullptr;
        // Kept in a member because the window is given a plain pointer to it.
        app = std::move(*started);
        window = test::createFromUrl(*engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillora/App/qml/Main.qml")),
                                     {{QStringLiteral("app"), QVariant::fromValue(app.get())}});
        auto *shown = qobject_cast<QQuickWindow *>(window.get());
        EXPECT_TRUE(shown && test::showAndWait(*shown));
        return shown;
    }
    QString contentType()
    {
        auto *loader = window->findChild<QQuickItem *>(QStringLiteral("windowContent"));
        auto *item = loader ? loader->property("item").value<QObject *>() : nullptr;
        // The engine adds a suffix of its own to the class name of a QML type, so callers compare
        // only the beginning. The result is empty while nothing is loaded.
        return item ? QString::fromLatin1(item->metaObject()->className()) : QString();
    }

    // Declared so that the window goes first at the end, before the application it points to and
    // the engine that made it.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<QuilloraApp> app;
    std::unique_ptr<QObject> window;
};

TEST_F(OnboardingWindowTest, GetStartedSwitchesToTheMainViewAndTheNextLaunchStartsThere)
{
    QQuickWindow *first = launch();
    ASSERT_TRUE(first);
    ASSERT_TRUE(contentType().startsWith(QLatin1String("OnboardingView")));

    // Three Returns lead from step 0 to step 3; the fourth, below, is Get Started.
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(app->hotkeyService()->acceptedCount(), 0) << "no global hot key while the onboarding shows";
    QTest::keyClick(first, Qt::Key_Return);

    // The content may change after the key press has returned, so the new view is waited for.
    EXPECT_TRUE(QTest::qWaitFor([this] { return contentType().startsWith(QLatin1String("ContentView")); }, test::waitCeiling()))
        << contentType().toStdString();
    EXPECT_EQ(QSettings().value(QStringLiteral("onboardingComplete")), QVariant(true));
    EXPECT_EQ(app->hotkeyService()->acceptedCount(), 2) << "the main view registered both on coming on screen";

    // The window goes before the application it uses, and both go before the next launch, since
    // launch() runs the start-up before it replaces the old application. The settings stay, and
    // they are what the second launch finds.
    window.reset();
    app.reset();
    ASSERT_TRUE(launch());
    EXPECT_TRUE(contentType().startsWith(QLatin1String("ContentView"))) << contentType().toStdString();
}

TEST_F(OnboardingWindowTest, AnOnboardingLeftUnfinishedStartsAgainAtTheWelcome)
{
    QQuickWindow *first = launch();
    ASSERT_TRUE(first);
    // Two Returns leave the onboarding on step 2, so a remembered step would show below as 2 and
    // not 0.
    QTest::keyClick(first, Qt::Key_Return);
    QTest::keyClick(first, Qt::Key_Return);

    // The window goes, as at the end of the application.
    window.reset();
    app.reset();

    EXPECT_FALSE(QSettings().contains(QStringLiteral("onboardingComplete")));
    ASSERT_TRUE(launch());
    EXPECT_TRUE(contentType().startsWith(QLatin1String("OnboardingView")));
    auto *view = window->findChild<QQuickItem *>(QStringLiteral("onboardingView"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("model").value<OnboardingModel *>()->step(), 0) << "the next launch starts at the welcome";
}

} // namespace
} // namespace quillora
