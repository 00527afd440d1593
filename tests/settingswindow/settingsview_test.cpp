#include "settingsviewfixture.h"

#include "ai/providers/memorykeystore.h"
#include "settingswindow/providerkeysmodel.h"
#include "ui/systemcolors.h"
#include "ui/thememanager.h"
#include "support/waitceiling.h"

#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Quillora_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Quillora_ExportPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_SettingsWindowPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace quillora {
namespace {

// The whole settings page in a window the size of the settings window, over key
// blocks that keep their keys in memory.
class SettingsPageTest : public test::SettingsViewTest {
protected:
    void showPage()
    {
        keys = std::make_unique<ProviderKeysModel>(store);
        show(R"(
            import QtQuick
            import Quillora.SettingsWindow
            Window {
                id: host
                required property ProviderKeysModel keys
                width: 800
                height: 560
                SettingsView {
                    objectName: "settingsView"
                    anchors.fill: parent
                    keys: host.keys
                }
            }
        )",
             {{QStringLiteral("keys"), QVariant::fromValue(keys.get())}});
        ASSERT_TRUE(waitUntil([this] { return !keys->isBusy(); }));
    }
    QQuickItem *inBlock(const char *block, const char *name)
    {
        return item(QString::fromLatin1(name), item(QString::fromLatin1(block)));
    }
    // The item's top edge in the page's column.
    double topOf(const QString &name)
    {
        QQuickItem *found = item(name);
        return found ? found->mapToItem(item(QStringLiteral("settingsView")), QPointF(0, 0)).y() : -1;
    }

    MemoryKeyStore store;
    std::unique_ptr<ProviderKeysModel> keys;
};

TEST_F(SettingsPageTest, TheSectionsComeInTheirOrder)
{
    showPage();
    const QString order[] = {
        "appearanceSection",      "keyboardShortcutsSection", "subjectSection",   "transcriptionSection",
        "transcriptionLanguageSection", "openaiKeyBlock",     "anthropicKeyBlock", "geminiKeyBlock",
        "localModelSection",      "preferredProviderSection", "youtubeKeyBlock",  "keyringNote",
        "storageSection",         "exportFolderSection",      "dataManagementSection",
    };
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(topOf(order[i - 1]), topOf(order[i])) << order[i - 1].toStdString() << " before " << order[i].toStdString();
    EXPECT_EQ(textOf(QStringLiteral("keyringNote")),
              QStringLiteral("Keys are stored securely in your desktop keyring. They never leave your machine except "
                             "when making API calls directly to the provider."));
}

TEST_F(SettingsPageTest, AStoredAnthropicKeyShowsAsConfiguredAtTheTop)
{
    ASSERT_TRUE(store.saveAPIKey(QStringLiteral("anthropic-api-key"), QStringLiteral("sk-ant-secret")).ok());

    showPage();

    const SystemColors colors;
    EXPECT_EQ(inBlock("anthropicKeyBlock", "keyIcon")->property("color").value<QColor>(), colors.green());
    EXPECT_TRUE(inBlock("anthropicKeyBlock", "keyCheckMark")->isVisible());
    EXPECT_EQ(inBlock("anthropicKeyBlock", "saveKeyButton")->property("text").toString(), QStringLiteral("Update"));
    EXPECT_TRUE(inBlock("anthropicKeyBlock", "saveKeyButton")->isEnabled());
    EXPECT_TRUE(inBlock("anthropicKeyBlock", "clearKeyButton")->isVisible());
    // "Clear" follows "Update", beside the field and not over it.
    QQuickItem *field = inBlock("anthropicKeyBlock", "keyField");
    QQuickItem *update = inBlock("anthropicKeyBlock", "saveKeyButton");
    QQuickItem *clear = inBlock("anthropicKeyBlock", "clearKeyButton");
    QCoreApplication::processEvents();
    EXPECT_GE(update->mapToScene({0, 0}).x(), field->mapToScene({field->width(), 0}).x());
    EXPECT_GE(clear->mapToScene({0, 0}).x(), update->mapToScene({update->width(), 0}).x());
    EXPECT_NE(inBlock("openaiKeyBlock", "keyIcon")->property("color").value<QColor>(), colors.green());
    EXPECT_FALSE(inBlock("openaiKeyBlock", "keyCheckMark")->isVisible());
    EXPECT_EQ(inBlock("openaiKeyBlock", "saveKeyButton")->property("text").toString(), QStringLiteral("Save"));
    EXPECT_FALSE(inBlock("openaiKeyBlock", "saveKeyButton")->isEnabled());
    EXPECT_FALSE(inBlock("openaiKeyBlock", "clearKeyButton")->isVisible());
    EXPECT_FALSE(isShown(QStringLiteral("savedMessage")));
    scrollIntoView(item(QStringLiteral("openaiKeyBlock")));
    screenshot(QStringLiteral("settings-keys-anthropic-stored"));
}

// Return in a key field saves exactly as the button does; until then the header
// and the button tell that nothing is stored.
TEST_F(SettingsPageTest, ATypedKeyIsSavedByReturnAsByItsButtonThenShowsThePlaceholder)
{
    struct Case {
        const char *block;
        const char *account;
        const char *typed;
        const char *placeholder;
        bool byReturn;
    };
    const Case cases[] = {
        {"geminiKeyBlock", "gemini-api-key", "AIza-typed", "AI...configured", false},
        {"anthropicKeyBlock", "anthropic-api-key", "sk-ant-returned", "sk-ant-...configured", true},
    };
    showPage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block);
        QQuickItem *field = inBlock(c.block, "keyField");
        click(field);
        ASSERT_TRUE(field->hasActiveFocus());

        type(QString::fromLatin1(c.typed));
        QCoreApplication::processEvents();
        EXPECT_FALSE(inBlock(c.block, "keyCheckMark")->isVisible()) << "typed is not stored";
        EXPECT_EQ(inBlock(c.block, "saveKeyButton")->property("text").toString(), QStringLiteral("Save"));
        EXPECT_FALSE(inBlock(c.block, "clearKeyButton")->isVisible());

        if (c.byReturn)
            QTest::keyClick(&quickWindow(), Qt::Key_Return);
        else
            click(inBlock(c.block, "saveKeyButton"));
        ASSERT_TRUE(waitUntil([&] { return store.loadAPIKey(QString::fromLatin1(c.account)).has_value(); }));
        ASSERT_TRUE(waitUntil([this] { return !keys->isBusy(); }));

        EXPECT_EQ(store.loadAPIKey(QString::fromLatin1(c.account)), QString::fromLatin1(c.typed));
        EXPECT_EQ(field->property("text").toString(), QString::fromLatin1(c.placeholder));
        EXPECT_TRUE(inBlock(c.block, "keyCheckMark")->isVisible());
        EXPECT_EQ(inBlock(c.block, "saveKeyButton")->property("text").toString(), QStringLiteral("Update"));
        EXPECT_EQ(textOf(QStringLiteral("savedMessage")), QStringLiteral("Key saved to keyring"));
        EXPECT_TRUE(isShown(QStringLiteral("savedMessage")));
    }
}

TEST_F(SettingsPageTest, TheShortcutsSwitchStoresABooleanOnly)
{
    showPage();
    QQuickItem *toggle = item(QStringLiteral("globalShortcutsSwitch"));
    ASSERT_TRUE(toggle->property("checked").toBool()) << "nothing stored counts as on";
    EXPECT_EQ(textOf(QStringLiteral("shortcutKeysLine")),
              QStringLiteral("Ctrl+Alt+Meta+N — bring Quillora to the front   ·   Ctrl+Alt+Meta+S — capture the "
                             "current frame"));

    click(toggle);
    EXPECT_TRUE(settingsFileText().contains(QStringLiteral("globalHotkeysEnabled=false")));
    click(toggle);
    EXPECT_TRUE(settingsFileText().contains(QStringLiteral("globalHotkeysEnabled=true")));
}

TEST_F(SettingsPageTest, TheBottomOffersTheUninstallScript)
{
    showPage();
    QQuickItem *button = item(QStringLiteral("uninstallScriptButton"));
    scrollIntoView(button);
    screenshot(QStringLiteral("settings-bottom-data-management"));

    click(button);

    auto *sheet = window->findChild<QQuickWindow *>(QStringLiteral("uninstallSheet"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet, test::waitCeiling()));
    EXPECT_EQ(sheet->transientParent(), &quickWindow());
}

// The whole page, one screen at a time from the top, in a light and a dark theme,
// for a person to read through.
TEST_F(SettingsPageTest, ScreenshotsOfTheWholePageUnderStandardAndMidnight)
{
    ASSERT_TRUE(store.saveAPIKey(QStringLiteral("anthropic-api-key"), QStringLiteral("sk-ant-secret")).ok());
    showPage();
    QQuickItem *scroll = item(QStringLiteral("settingsScroll"));
    auto *flickable = scroll->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(flickable);
    for (const auto &[theme, name] : {std::pair{AppTheme::Standard, "standard"}, std::pair{AppTheme::Midnight, "midnight"}}) {
        ThemeManager::shared().setCurrentTheme(theme);
        QTest::qWait(400); // the colours come in over 0.3 s
        const double viewport = flickable->height();
        const double maxY = std::max(0.0, flickable->property("contentHeight").toDouble() - viewport);
        int screen = 1;
        for (double top = 0;; top += viewport) {
            flickable->setProperty("contentY", std::min(top, maxY));
            screenshot(QStringLiteral("settings-page-%1-%2").arg(QString::fromLatin1(name)).arg(screen++));
            if (top >= maxY)
                break;
        }
    }
    ThemeManager::shared().setCurrentTheme(AppTheme::Standard);
}

} // namespace
} // namespace quillora
