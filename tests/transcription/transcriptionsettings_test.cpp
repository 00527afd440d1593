/*
 * Checks how the chosen speech model, spoken language and recognition engine are stored in
 * QSettings and read back, and what loading gives when the stored value is absent, unknown or
 * damaged. The tests write either through save or straight to the settings key, so they pin the
 * stored text as well as the round trip. Tests that look at a default first need to begin with
 * nothing stored, which is why they run on a TempHomeTest fixture. The last test leaves settings
 * aside and looks at the one shared ParakeetTranscriber.
 */
#include "support/temphome.h"
#include "transcription/parakeettranscriber.h"
#include "transcription/transcriptionengine.h"
#include "transcription/whisperlanguage.h"
#include "transcription/whispermodel.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <thread>

namespace quillora {
namespace {

using test::TempHomeTest;

class WhisperModelSettingTest : public TempHomeTest {};

// "~970 MB" or "~1.6 GB" read back as bytes.
double bytesOfLabel(const QString &label)
{
    // Dropping the first character removes the tilde, so "~1.6 GB" splits into "1.6" and "GB" and
    // gives 1.6e9. Units are decimal, and whatever is not "GB" counts as megabytes. value() yields
    // an empty string for a missing part, so a label without a space still cannot index out of
    // range.
    const QStringList parts = label.mid(1).split(u' ');
    return parts.value(0).toDouble() * (parts.value(1) == QLatin1String("GB") ? 1e9 : 1e6);
}

TEST_F(WhisperModelSettingTest, MissingOrUnknownTextLoadsSmall)
{
    // This has to run before the loop stores anything, as it covers the case of no value at all.
    EXPECT_EQ(WhisperModel::loadSaved(), WhisperModel::Size::Small);
    // The last text differs from the stored name of Medium only in letter case, so getting Small
    // shows that names are matched exactly.
    for (const QString &stored : {QStringLiteral("openai_whisper-tiny"), QStringLiteral("small"),
                                 QStringLiteral(""), QStringLiteral("OPENAI_WHISPER-MEDIUM")}) {
        QSettings().setValue("whisperModel", stored);
        EXPECT_EQ(WhisperModel::loadSaved(), WhisperModel::Size::Small) << stored.toStdString();
    }
}

TEST_F(WhisperModelSettingTest, SaveStoresTheVariantNameAndLoadsItBack)
{
    struct Case {
        WhisperModel::Size size;
        const char *rawValue;
        const char *displayName;
        const char *sizeLabel;
        // What the hub's weight, tokenizer and configuration files of the model take.
        double storedBytes;
    };
    const Case cases[] = {
        {WhisperModel::Size::Small, "openai_whisper-small", "Fast", "~970 MB", 970.2e6},
        {WhisperModel::Size::Medium, "openai_whisper-medium", "Balanced", "~3.1 GB", 3.06e9},
        {WhisperModel::Size::Large, "openai_whisper-large-v3_turbo", "High Quality", "~1.6 GB", 1.62e9},
    };
    for (const Case &c : cases) {
        const WhisperModel model(c.size);
        WhisperModel::save(model);
        // Reading the raw key, not only loadSaved, catches a changed key or spelling that save and
        // load would still agree on. Such a change would lose the choice users have already
        // stored.
        EXPECT_EQ(QSettings().value("whisperModel").toString(), QString::fromUtf8(c.rawValue));
        EXPECT_EQ(WhisperModel::loadSaved(), model);
        EXPECT_EQ(WhisperModel::fromRawValue(QString::fromUtf8(c.rawValue)), model);
        EXPECT_EQ(model.id(), QString::fromUtf8(c.rawValue));
        EXPECT_EQ(model.displayName(), QString::fromUtf8(c.displayName));
        EXPECT_EQ(model.sizeLabel(), QString::fromUtf8(c.sizeLabel));
        // The label is rounded, so 5 percent is allowed: for Medium, 3.1e9 against 3.06e9 is off
        // by 40 MB where 153 MB would pass.
        EXPECT_NEAR(bytesOfLabel(model.sizeLabel()), c.storedBytes, 0.05 * c.storedBytes)
            << "the label is what is downloaded and stored";
        EXPECT_FALSE(model.summary().isEmpty());
    }
    // The name of Large without its "-v3_turbo" ending is no match. Here an unknown name is
    // reported as nullopt, while loadSaved turns it into Small.
    EXPECT_EQ(WhisperModel::fromRawValue(QStringLiteral("openai_whisper-large")), std::nullopt);
}

class WhisperLanguageSettingTest : public TempHomeTest {};

TEST_F(WhisperLanguageSettingTest, JsonFormOfEachCase)
{
    struct Case {
        WhisperLanguage language;
        const char *json;
        const char *id;
        const char *label;
        // Empty when the language is to be detected. The code is lower-cased only here: "TL" gives
        // "tl", while the JSON, id and label keep "TL".
        std::optional<QString> recognizerCode;
    };
    const Case cases[] = {
        {WhisperLanguage::automatic(), R"({"auto":{}})", "auto", "Auto-detect", std::nullopt},
        {WhisperLanguage::named("en", "English"), R"({"named":{"code":"en","displayName":"English"}})", "en",
         "English", QStringLiteral("en")},
        {WhisperLanguage::other("TL"), R"({"other":{"code":"TL"}})", "other:TL", "Other (TL)", QStringLiteral("tl")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto encoded = c.language.toJson();
        ASSERT_TRUE(encoded.ok());
        // The comparison is byte for byte, so key order and the absence of spaces are part of the
        // stored form: "code" comes before "displayName".
        EXPECT_EQ(encoded.value(), QByteArray(c.json));
        const auto decoded = WhisperLanguage::fromJson(c.json);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        EXPECT_EQ(decoded.value(), c.language);
        EXPECT_EQ(c.language.id(), QString::fromUtf8(c.id));
        EXPECT_EQ(c.language.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(c.language.recognizerLanguageCode(), c.recognizerCode);
    }
}

TEST_F(WhisperLanguageSettingTest, DecodingNeedsExactlyOneKnownCaseWithItsFields)
{
    struct Case {
        const char *json;
        std::optional<WhisperLanguage> expected; // none: decoding fails
    };
    // Unknown keys are tolerated both beside a case and inside its payload, so only the known case
    // names are counted. A payload must be an object, which is why null fails for "auto", and its
    // fields must be present as strings. The last two rows are an array at the top level and JSON
    // that breaks off.
    const Case cases[] = {
        {R"({"auto":{},"colour":"blue"})", WhisperLanguage::automatic()},
        {R"({"other":{"code":"TL","extra":1}})", WhisperLanguage::other("TL")},
        {R"({"named":{"code":"en"}})", std::nullopt},
        {R"({"named":{"code":"en","displayName":7}})", std::nullopt},
        {R"({"other":{}})", std::nullopt},
        {R"({"auto":null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"auto":{},"other":{"code":"x"}})", std::nullopt},
        {R"(["auto"])", std::nullopt},
        {R"({"auto":)", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto decoded = WhisperLanguage::fromJson(c.json);
        // Stops the test on a mismatch, so that value() below is read only after a successful
        // decode.
        ASSERT_EQ(decoded.ok(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(decoded.value(), *c.expected);
        }
    }
    // No case and two cases give the same message, even though both payloads in the second text
    // would be valid alone.
    EXPECT_EQ(WhisperLanguage::fromJson(R"({})").error(), QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_EQ(WhisperLanguage::fromJson(R"({"auto":{},"other":{"code":"x"}})").error(),
              QStringLiteral("Invalid number of keys found, expected one."));
}

TEST_F(WhisperLanguageSettingTest, StoredValueRoundTripsAndDamageFallsBackToAuto)
{
    // Nothing is stored yet, so this is the default for an absent value.
    EXPECT_EQ(WhisperLanguage::loadSaved(), WhisperLanguage::automatic());

    WhisperLanguage::save(WhisperLanguage::named("ja", "Japanese"));
    EXPECT_EQ(WhisperLanguage::loadSaved(), WhisperLanguage::named("ja", "Japanese"));

    // Written past save, as raw JSON bytes, to show that loading depends on the stored form alone.
    QSettings().setValue("whisperLanguage", QByteArray(R"({"other":{"code":"TL"}})"));
    EXPECT_EQ(WhisperLanguage::loadSaved(), WhisperLanguage::other("TL"));

    // The display name is missing, so decoding fails. Loading then gives automatic, not an error
    // and not the "TL" stored just before.
    QSettings().setValue("whisperLanguage", QByteArray(R"({"named":{"code":"en"}})"));
    EXPECT_EQ(WhisperLanguage::loadSaved(), WhisperLanguage::automatic());
}

TEST(WhisperLanguageTest, ValuesDifferByEveryPayloadText)
{
    EXPECT_NE(WhisperLanguage::named("zh", "Mandarin"), WhisperLanguage::named("zh", "Chinese"));
    // A hash over the code alone would be equal for these two, since both have "zh"; the display
    // name must go into it as well.
    EXPECT_NE(qHash(WhisperLanguage::named("zh", "Mandarin")), qHash(WhisperLanguage::named("zh", "Chinese")));
    // The code is the same, but the kind of case also counts in the comparison.
    EXPECT_NE(WhisperLanguage::other("en"), WhisperLanguage::named("en", ""));

    const auto &presets = WhisperLanguage::presets();
    // The size is asserted first because the checks below index into the list. Order matters too:
    // automatic leads.
    ASSERT_EQ(presets.size(), 16);
    EXPECT_EQ(presets.front(), WhisperLanguage::automatic());
    EXPECT_EQ(presets[3], WhisperLanguage::named("zh", "Mandarin"));
    EXPECT_EQ(presets.back(), WhisperLanguage::named("ms", "Malay"));
}

class TranscriptionEngineSettingTest : public TempHomeTest {};

TEST_F(TranscriptionEngineSettingTest, MigrationWritesWhisperOnlyWhenNothingIsStored)
{
    // The key is absent at this point, the one situation in which migration writes.
    TranscriptionEngine::migrateSetting();
    EXPECT_EQ(QSettings().value("transcriptionEngine").toString(), QStringLiteral("whisper"));

    QSettings().setValue("transcriptionEngine", QStringLiteral("parakeet"));
    TranscriptionEngine::migrateSetting();
    EXPECT_EQ(QSettings().value("transcriptionEngine").toString(), QStringLiteral("parakeet"));
    EXPECT_EQ(TranscriptionEngine::loadSaved(), TranscriptionEngine::Kind::Parakeet);

    // Migration goes by whether a value is present, not by whether it has the expected spelling,
    // so the capital letter survives. Loading still gives the Whisper kind.
    QSettings().setValue("transcriptionEngine", QStringLiteral("Whisper"));
    TranscriptionEngine::migrateSetting();
    EXPECT_EQ(QSettings().value("transcriptionEngine").toString(), QStringLiteral("Whisper"));
    EXPECT_EQ(TranscriptionEngine::loadSaved(), TranscriptionEngine::Kind::Whisper);
}

TEST(ParakeetTranscriberTest, OneSharedEmptyPlaceholderThatCanBeCleared)
{
    ParakeetTranscriber &shared = ParakeetTranscriber::shared();
    EXPECT_EQ(&shared, &ParakeetTranscriber::shared());
    EXPECT_FALSE(shared.hasManager());
    EXPECT_FALSE(shared.hasLoadTask());

    // What the storage page does after deleting the toolkit's models, from any thread.
    std::thread clearing([] { ParakeetTranscriber::shared().setManager(std::nullopt); });
    // Joining first ensures the clearing has finished before the check reads the shared object. A
    // std::thread destroyed while still joinable would end the process.
    clearing.join();
    EXPECT_FALSE(shared.hasManager());
}

} // namespace
} // namespace quillora
