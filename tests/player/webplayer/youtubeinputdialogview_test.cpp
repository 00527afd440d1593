/*
 * Drives the YouTube dialog's QML in a real window with synthetic key presses and checks that the
 * text field, the default button and the model agree. Each test gets a fresh model and view, and
 * the model's import callback awaits a promise the fixture owns, so an import stays pending for as
 * long as the test needs. Teardown ends that promise before anything it could resume into is
 * destroyed.
 */
#include "player/webplayer/youtubeinputdialogmodel.h"
#include "player/playerfixture.h"
#include "support/waitceiling.h"

#include <QCoroFuture>
#include <QDir>
#include <QPromise>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace quillora {
namespace {

using Import = QPromise<std::optional<Playlist>>;

// The pointer is taken by value so the coroutine's frame keeps the promise alive while it is
// suspended. A result has to be added before the promise finishes, because result() reads the
// first one.
QCoro::Task<std::optional<Playlist>> awaitImport(std::shared_ptr<Import> import)
{
    const QFuture<std::optional<Playlist>> done = import->future();
    co_await done;
    co_return done.result();
}

void typeText(QWindow &window, const QString &text)
{
    // Characters outside Latin-1 turn into 0 here, so the text must be Latin-1.
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

const QUrl dialogFile(QStringLiteral("qrc:/qt/qml/Quillora/Player/webplayer/qml/YouTubeInputDialog.qml"));

// The dialog shown over its model; imports wait until the test ends them.
class YouTubeInputDialogViewTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        import->start();
        dialog = std::make_unique<YouTubeInputDialogModel>(*model, *db,
                                                           [this](QString) { return awaitImport(import); });
        dialog->setShowYouTubeInput(true);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Initial properties are applied while the root object is created, so this has to come
        // before setSource.
        view->setInitialProperties({{"model", QVariant::fromValue(dialog.get())}});
        // The window follows the size the dialog asks for, as its sheet does.
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        view->setSource(dialogFile);
        for (const QQmlError &error : view->errors())
            ADD_FAILURE() << error.toString().toStdString();
        view->show();
        view->requestActivate();
        // Key presses reach the focused item only in an active window, so no test may type before
        // this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), test::waitCeiling()));
    }

    void TearDown() override
    {
        // An empty playlist result lets a waiting import end normally; without it the coroutine
        // would stay suspended.
        if (!import->future().isFinished()) {
            import->addResult(std::nullopt);
            import->finish();
        }
        // Lets a resumed import run to its end while the model still exists. The view then goes
        // before the model its QML points at, and the model before the fixture objects it was
        // built on.
        drainEvents();
        view.reset();
        dialog.reset();
        PlayerTest::TearDown();
    }

    QQuickItem *child(const char *name)
    {
        auto *found = view->rootObject()->findChild<QQuickItem *>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void screenshot(const QString &name)
    {
        QTest::qWait(150);
        QDir().mkpath(QStringLiteral(QUILLORA_SCREENSHOT_DIR));
        EXPECT_TRUE(view->grabWindow().save(QStringLiteral(QUILLORA_SCREENSHOT_DIR "/") + name + ".png"));
    }

    std::shared_ptr<Import> import = std::make_shared<Import>();
    std::unique_ptr<YouTubeInputDialogModel> dialog;
    std::unique_ptr<QQuickView> view;
};

TEST_F(YouTubeInputDialogViewTest, TypedTextDrivesTheDefaultButton)
{
    EXPECT_EQ(view->width(), 450);
    QQuickItem *button = child("defaultButton");
    EXPECT_FALSE(button->isEnabled());

    typeText(*view, QStringLiteral("not a video"));
    EXPECT_EQ(dialog->youtubeURLInput(), QStringLiteral("not a video"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Open"));
    // Return on text that is not a video must leave the dialog open.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog->showYouTubeInput());

    // Set through the model instead of typed, to check that the field follows the model even after
    // the user has edited it.
    dialog->setYoutubeURLInput(QStringLiteral("https://www.youtube.com/playlist?list=PLabcdefghijk"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Import Playlist"));
    EXPECT_TRUE(child("playlistDetected")->isVisible());
    EXPECT_EQ(child("input")->property("text").toString(), dialog->youtubeURLInput());
    screenshot(QStringLiteral("youtube-dialog-playlist"));

    // Return imports; the button waits and the progress shows until the import ends.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isImportingPlaylist());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(child("importing")->isVisible());
    screenshot(QStringLiteral("youtube-dialog-importing"));
}

TEST_F(YouTubeInputDialogViewTest, EscapeClearsTheTextAndCloses)
{
    // A bare eleven-character id, without a URL around it, is enough to enable the button.
    typeText(*view, QStringLiteral("dQw4w9WgXcQ"));
    EXPECT_TRUE(child("defaultButton")->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->showYouTubeInput());
    EXPECT_EQ(dialog->youtubeURLInput(), QString());
    EXPECT_FALSE(model->currentVideo().has_value());
}

} // namespace
} // namespace quillora
