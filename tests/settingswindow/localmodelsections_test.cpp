/*
 * Takes the local-model and preferred-provider sections through a first run: nothing downloaded, a
 * download under way, then a ready model chosen as the preferred provider. A fake runtime holds
 * the load until the test releases it, so the middle state can be checked without racing the
 * download. Clicks on the QML items go through the two settings models to the managers, and the
 * results are read from the items and from the AI manager.
 */
#include "localmodelfixture.h"
#include "settingsviewfixture.h"

#include "ai/providers/aimanager.h"
#include "ai/providers/memorykeystore.h"
#include "settingswindow/localmodelsettingsmodel.h"
#include "settingswindow/preferredprovidermodel.h"
#include "ui/systemcolors.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The Local AI and Preferred AI Provider sections as the page shows them, over a
// local-model manager and an AI manager of their own.
class LocalModelSectionsTest : public test::SettingsViewTest {
protected:
    void SetUp() override
    {
        // The window declares both models as required properties, so they have to be handed over
        // as it is created; setting them afterwards would be too late.
        show(R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Layouts
            import Quillora.SettingsWindow
            Window {
                id: host
                required property LocalModelSettingsModel localModel
                required property PreferredProviderModel preferred
                width: 640
                height: 360
                color: palette.window
                ColumnLayout {
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 20
                    LocalModelSection { model: host.localModel }
                    PreferredProviderSection { model: host.preferred }
                }
            }
        )",
             {{QStringLiteral("localModel"), QVariant::fromValue(&localModel)},
              {QStringLiteral("preferred"), QVariant::fromValue(&preferred)}});
    }

    // The order of these members matters: localModel refers to world's manager, preferred to ai,
    // and ai to keys. They are destroyed in reverse, so each goes before what it refers to.
    test::LocalModelWorld world;
    MemoryKeyStore keys;
    // Has a fake runtime of its own, apart from the one in world, so the download below doesn't
    // run through this manager.
    AIManager ai{keys, std::make_unique<test::FakeLocalModelRuntime>()};
    LocalModelSettingsModel localModel{*world.manager};
    PreferredProviderModel preferred{ai};
};

TEST_F(LocalModelSectionsTest, FirstRunThenADownloadThenReadyWithTheLocalModelPreferred)
{
    const SystemColors colors;
    // Green marks the ready state checked further down, so the symbol must not have it yet.
    EXPECT_NE(item(QStringLiteral("localModelSymbol"))->property("color").value<QColor>(), colors.green());
    EXPECT_FALSE(isShown(QStringLiteral("localModelReadyBadge")));
    EXPECT_FALSE(isShown(QStringLiteral("localModelProgress")));
    EXPECT_FALSE(isShown(QStringLiteral("localModelStatus")));
    EXPECT_EQ(textOf(QStringLiteral("localModelDownloadButton")), QStringLiteral("Download Model"));
    screenshot(QStringLiteral("settings-local-model-first-run"));

    // Both settings come before the click: the load reports 0.4 and is then held, so the section
    // stays at 40% instead of running on to ready.
    world.runtime->progressSteps = {0.4};
    world.runtime->setHoldLoads(true);
    click(item(QStringLiteral("localModelDownloadButton")));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("localModelPercent")) == QLatin1String("40%"); }));
    EXPECT_TRUE(isShown(QStringLiteral("localModelProgress")));
    EXPECT_FALSE(item(QStringLiteral("localModelPicker"))->isEnabled());
    EXPECT_FALSE(item(QStringLiteral("localModelDownloadButton"))->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("localModelStatus")), QStringLiteral("Downloading Balanced model…"));
    screenshot(QStringLiteral("settings-local-model-downloading"));

    world.runtime->setHoldLoads(false);
    ASSERT_TRUE(waitUntil([this] { return isShown(QStringLiteral("localModelReadyBadge")); }));
    EXPECT_EQ(item(QStringLiteral("localModelSymbol"))->property("color").value<QColor>(), colors.green());
    EXPECT_EQ(textOf(QStringLiteral("localModelDownloadButton")), QStringLiteral("Redownload Model"));
    EXPECT_FALSE(isShown(QStringLiteral("localModelProgress")));
    // segment3 is looked up inside the preferred-provider picker; it is the local model's entry,
    // as the routing check that follows shows.
    click(item(QStringLiteral("segment3"), item(QStringLiteral("preferredProviderPicker"))));
    EXPECT_EQ(ai.routing().synthesis, AIProviderType::Local);
    EXPECT_TRUE(item(QStringLiteral("segment3"), item(QStringLiteral("preferredProviderPicker")))->property("checked").toBool());
    screenshot(QStringLiteral("settings-local-model-ready-local-preferred"));
}

} // namespace
} // namespace quillora
