/*
 * Drives the two transcription sections in a real window with mouse and keyboard, over a fake
 * service, so no model is loaded. A click or key goes through the QML into
 * TranscriptionSettingsModel and from there to the fake or the settings file; the fake's state
 * changes come back the same way and show up in the items. Within a test the steps build on each
 * other: each one starts from the state the last one left, so their order matters.
 */
#include "faketranscriptioncontrol.h"
#include "settingsviewfixture.h"

#include "settingswindow/transcriptionsettingsmodel.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The two transcription sections as the page shows them, over a service whose
// state the test sets.
class TranscriptionSectionsTest : public test::SettingsViewTest {
protected:
    void SetUp() override
    {
        model = std::make_unique<TranscriptionSettingsModel>(service);
        show(R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Layouts
            import Quillora.SettingsWindow
            import Quillora.Ui
            Window {
                id: host
                required property TranscriptionSettingsModel model
                width: 640
                height: 460
                color: palette.window
                ColumnLayout {
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 20
                    TranscriptionSection { model: host.model }
                    TranscriptionLanguageSection { model: host.model }
                }
            }
        )",
             {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
    }

    // The model is built on this object by reference. It is declared first so that it is destroyed
    // after the model.
    test::FakeTranscriptionControl service;
    std::unique_ptr<TranscriptionSettingsModel> model;
};

TEST_F(TranscriptionSectionsTest, TheModelStatesEachShowTheirLine)
{
    EXPECT_TRUE(item(QStringLiteral("whisperModelPicker"))->isEnabled());
    EXPECT_FALSE(isShown(QStringLiteral("modelLoadingBox")));
    EXPECT_FALSE(isShown(QStringLiteral("modelStatusLine")));

    // Segments count from 0, so segment2 is the third choice, High Quality. The search starts at
    // the picker to stay among its own segments.
    click(item(QStringLiteral("segment2"), item(QStringLiteral("whisperModelPicker"))));
    ASSERT_EQ(service.switches.size(), 1);
    EXPECT_TRUE(isShown(QStringLiteral("modelLoadingBox")));
    EXPECT_EQ(textOf(QStringLiteral("modelLoadingText")), QStringLiteral("Downloading High Quality model (~1.6 GB)"));
    EXPECT_FALSE(item(QStringLiteral("whisperModelPicker"))->isEnabled());
    screenshot(QStringLiteral("settings-transcription-downloading"));

    service.failLoad(QStringLiteral("Model failed: The transcription model could not be downloaded: HTTP 503 from the "
                                    "model hub"));
    EXPECT_FALSE(isShown(QStringLiteral("modelLoadingBox")));
    EXPECT_TRUE(isShown(QStringLiteral("modelStatusLine")));
    EXPECT_TRUE(item(QStringLiteral("whisperModelPicker"))->isEnabled());
    screenshot(QStringLiteral("settings-transcription-failed"));

    // The failure message has not been cleared yet. A running transcription ranks above it, so the
    // line must now tell the user to wait.
    service.setTranscribing(true);
    EXPECT_EQ(textOf(QStringLiteral("statusText"), item(QStringLiteral("modelStatusLine"))),
              QStringLiteral("Wait for the current transcription to finish before switching models."));
    EXPECT_FALSE(item(QStringLiteral("whisperModelPicker"))->isEnabled());
    screenshot(QStringLiteral("settings-transcription-busy"));

    service.setTranscribing(false);
    // A message left in place ranks above the active line and would hide it. Assigning the field
    // announces nothing; the finishLoad() call that follows brings the view up to date.
    service.errorMessage.clear();
    service.finishLoad(QStringLiteral("openai_whisper-large-v3_turbo"));
    EXPECT_EQ(textOf(QStringLiteral("statusText"), item(QStringLiteral("modelStatusLine"))),
              QStringLiteral("Active: High Quality"));
    screenshot(QStringLiteral("settings-transcription-active"));
}

TEST_F(TranscriptionSectionsTest, TheCodeEntryOpensTheFieldAndReturnAppliesTheCode)
{
    QQuickItem *picker = item(QStringLiteral("languagePicker"));
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("Auto-detect"));
    EXPECT_FALSE(isShown(QStringLiteral("languageCodeField")));

    // From the last preset, one press of Down steps over the separator.
    model->chooseLanguage(15);
    // Key presses go to the focused item. Rows 0 to 15 are the presets, 16 is the separator and 17
    // the code entry, so one press has to move from 15 to 17.
    picker->forceActiveFocus();
    QTest::keyClick(&quickWindow(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("Other (enter ISO 639-1 code)\u2026"));
    ASSERT_TRUE(isShown(QStringLiteral("languageCodeField")));
    EXPECT_TRUE(isShown(QStringLiteral("languageCodeHint")));
    // The field opens empty, and an empty code cannot be applied.
    EXPECT_FALSE(item(QStringLiteral("setLanguageCodeButton"))->isEnabled());

    // The click moves the focus from the picker to the field; type() sends its keys to whatever
    // has the focus.
    click(item(QStringLiteral("languageCodeField")));
    // Without the two spaces this leaves two characters, which is the length a code needs, so the
    // button becomes enabled.
    type(QStringLiteral(" TL "));
    EXPECT_TRUE(item(QStringLiteral("setLanguageCodeButton"))->isEnabled());
    screenshot(QStringLiteral("settings-transcription-language-code"));
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    QCoreApplication::processEvents();

    // Return stores the trimmed, lower-cased code, while the field keeps the text exactly as it
    // was typed.
    EXPECT_EQ(WhisperLanguage::loadSaved(), WhisperLanguage::other(QStringLiteral("tl")));
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("Other (tl)"));
    EXPECT_EQ(textOf(QStringLiteral("languageCodeField")), QStringLiteral(" TL "));
}

} // namespace
} // namespace quillora
