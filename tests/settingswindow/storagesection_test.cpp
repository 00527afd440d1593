/*
 * Drives the StorageSection QML component in a real window over files planted in a temporary home,
 * and checks what is visible and what a click does on disk. showSection() builds the model, hands
 * it to the window and waits until measuring is done. The tests then find items by object name,
 * and after a removal they wait for the model again before they look at items or folders.
 */
#include "storagefixture.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The Storage section over this test's folders, as the page shows it.
class StorageSectionTest : public test::SettingsViewTest {
protected:
    // No refresh() is called here, unlike in StorageTest::open(), so the first measurement has to
    // come from creating the model or showing the section. Files must be planted before this call
    // to appear in it.
    void showSection()
    {
        model = std::make_unique<StorageModel>(StoragePlaces::current(), &ActiveModels::saved);
        show(R"(
            import QtQuick
            import QtQuick.Controls
            import Quillora.SettingsWindow
            Window {
                id: host
                required property StorageModel model
                width: 640
                height: 520
                color: palette.window
                StorageSection {
                    x: 16
                    y: 16
                    width: parent.width - 32
                    model: host.model
                }
            }
        )",
             {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
        settle();
    }
    void settle() { ASSERT_TRUE(waitUntil([this] { return !model->isBusy(); })); }

    // Owned here; the QML side only gets a pointer. The base class's TearDown() drops the window
    // first, so the view is gone before its model.
    std::unique_ptr<StorageModel> model;
};

TEST_F(StorageSectionTest, NothingDownloadedShowsOnlyTheSizes)
{
    showSection();

    // Both rows call their size label storageRowSize, so the search has to start at the row and
    // not at the window.
    EXPECT_EQ(textOf(QStringLiteral("storageRowSize"), item(QStringLiteral("localModelsRow"))), QStringLiteral("Zero KB"));
    EXPECT_EQ(textOf(QStringLiteral("storageRowSize"), item(QStringLiteral("transcriptionModelsRow"))),
              QStringLiteral("Zero KB"));
    EXPECT_FALSE(isShown(QStringLiteral("legacyCacheRow")));
    EXPECT_FALSE(isShown(QStringLiteral("storageCleanup")));
    EXPECT_FALSE(isShown(QStringLiteral("storageReset")));
    screenshot(QStringLiteral("settings-storage-nothing-downloaded"));
}

TEST_F(StorageSectionTest, TwoLocalModelsAndAnOldCacheOfferTheirCleanUpsAndRemoveAllAsksFirst)
{
    test::plantHubModel(test::llama3BFolder, 2'000'000);
    test::plantHubModel(test::qwen7BFolder, 4'500'000);
    test::plant(cachesHuggingFaceDirectory() + QStringLiteral("/hub/old/blob"), 700'000);
    showSection();
    EXPECT_TRUE(isShown(QStringLiteral("legacyCacheRow")));
    EXPECT_TRUE(isShown(QStringLiteral("removeUnusedLocalModelsButton")));
    EXPECT_FALSE(isShown(QStringLiteral("removeUnusedTranscriptionModelsButton")));
    EXPECT_TRUE(isShown(QStringLiteral("deleteLegacyCacheButton")));
    // The 3B model is the saved one by default, so only the 7B model is named as removable.
    EXPECT_EQ(textOf(QStringLiteral("removableModelName")), QStringLiteral("• High Quality (~4.3 GB)"));
    EXPECT_TRUE(isShown(QStringLiteral("wipeLocalModelsButton")));
    EXPECT_FALSE(isShown(QStringLiteral("wipeTranscriptionModelsButton")));
    screenshot(QStringLiteral("settings-storage-two-models-and-old-cache"));

    // "Remove all" asks first; Cancel keeps everything.
    click(item(QStringLiteral("wipeLocalModelsButton")));
    // The dialog is a QObject but not a visual item, so it is looked up in the object tree and not
    // with item().
    auto *confirm = window->findChild<QObject *>(QStringLiteral("wipeLocalModelsConfirm"));
    ASSERT_TRUE(confirm);
    // The property turns true only when the opening transition has ended, so the key press below
    // meets a dialog that is fully open.
    ASSERT_TRUE(waitUntil([&] { return confirm->property("opened").toBool(); }));
    EXPECT_EQ(confirm->property("title").toString(), QStringLiteral("Remove all Local AI models?"));
    screenshot(QStringLiteral("settings-storage-remove-all-confirmation"));
    QTest::keyClick(&quickWindow(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !confirm->property("visible").toBool(); }));
    EXPECT_FALSE(model->showWipeMLXConfirm());
    EXPECT_TRUE(QFileInfo::exists(modelCacheDirectory() + QLatin1Char('/') + QLatin1String(test::qwen7BFolder)));

    click(item(QStringLiteral("wipeLocalModelsButton")));
    ASSERT_TRUE(waitUntil([&] { return confirm->property("opened").toBool(); }));
    // The footer is a visual item, so findItem() can start there although the dialog itself is
    // none.
    QQuickItem *removeAll = findItem(confirm->property("footer").value<QQuickItem *>(), QStringLiteral("confirmRemoveAllButton"));
    ASSERT_TRUE(removeAll);
    click(removeAll);
    settle();

    EXPECT_FALSE(QFileInfo::exists(modelCacheDirectory() + QLatin1Char('/') + QLatin1String(test::llama3BFolder)));
    EXPECT_FALSE(isShown(QStringLiteral("storageReset")));
    // The old cache lies in a folder of its own, so wiping the local models leaves it and its
    // button in place.
    EXPECT_TRUE(isShown(QStringLiteral("deleteLegacyCacheButton")));
}

} // namespace
} // namespace quillora
