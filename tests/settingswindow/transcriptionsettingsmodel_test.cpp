/*
 * Checks TranscriptionSettingsModel without a window, in two set-ups. The first puts it over a
 * fake service whose state the tests set by hand, which covers the status line, the model choice
 * and the language list with its free code entry. The second puts it over the real
 * TranscriptionService, with a recogniser factory that holds a load open until the test lets it
 * go, so that the loading state can be observed. Model and language choices are read back from the
 * settings file in the test's home, which outlives a reopened model.
 */
#include "faketranscriptioncontrol.h"
#include "settingsviewfixture.h"

#include "settingswindow/transcriptioncontrol.h"
#include "settingswindow/transcriptionsettingsmodel.h"
#include "store/appdatabase.h"
#include "support/heldrecognizerfactory.h"
#include "support/waitceiling.h"
#include "transcription/transcriptionservice.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Status = TranscriptionSettingsModel::Status;

// These are the names the service reports for a loaded model. They stand for picker entries 0, 1
// and 2, labelled Fast, Balanced and High Quality.
const QString smallName = QStringLiteral("openai_whisper-small");
const QString mediumName = QStringLiteral("openai_whisper-medium");
const QString largeName = QStringLiteral("openai_whisper-large-v3_turbo");

// The two transcription sections over a service whose state the test sets.
class TranscriptionSettingsTest : public test::SettingsWindowTest {
protected:
    // Calling this again stands for closing and reopening the window: the model is new, while the
    // service and the settings file carry on.
    void open() { model = std::make_unique<TranscriptionSettingsModel>(service); }
    // The stored language as the settings file holds it.
    static QString storedLanguage()
    {
        return QString::fromUtf8(QSettings().value(QStringLiteral("whisperLanguage")).toByteArray());
    }
    // Looks rows up by label because their numbers shift by one while a typed code has its own
    // entry. An unknown label fails the test and gives -1.
    int rowLabelled(const QString &label)
    {
        QAbstractItemModel &rows = *model->languages();
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.data(rows.index(row, 0), LanguageEntryListModel::LabelRole).toString() == label)
                return row;
        }
        // The function returns a value, so an ASSERT, which returns nothing, cannot be used here.
        ADD_FAILURE() << "no entry " << label.toStdString();
        return -1;
    }
    QStringList labels()
    {
        QStringList out;
        QAbstractItemModel &rows = *model->languages();
        for (int row = 0; row < rows.rowCount(); ++row) {
            // Separators become "---" so that one list comparison checks their position along with
            // the labels.
            const bool separator = rows.data(rows.index(row, 0), LanguageEntryListModel::IsSeparatorRole).toBool();
            out.append(separator ? QStringLiteral("---") : rows.data(rows.index(row, 0), LanguageEntryListModel::LabelRole).toString());
        }
        return out;
    }
    void choose(const QString &label) { model->chooseLanguage(rowLabelled(label)); }

    test::FakeTranscriptionControl service;
    std::unique_ptr<TranscriptionSettingsModel> model;
};

TEST_F(TranscriptionSettingsTest, TheSavedModelIsSelectedAndOpeningLoadsNothing)
{
    // The choice has to be stored before open(), so that the new model finds it.
    WhisperModel::save(WhisperModel::Size::Medium);

    open();

    EXPECT_EQ(model->modelLabels(),
              (QStringList{"Fast (~970 MB)", "Balanced (~3.1 GB)", "High Quality (~1.6 GB)"}));
    EXPECT_EQ(model->selectedModelIndex(), 1);
    EXPECT_EQ(model->selectedModelDescription(), QStringLiteral("Good balance of accuracy and download size."));
    EXPECT_EQ(model->status(), Status::None);
    EXPECT_EQ(model->statusText(), QString());
    EXPECT_TRUE(model->isModelPickerEnabled());
    // Medium is saved but not loaded. Opening the section must not start a download just to bring
    // the two into line.
    EXPECT_TRUE(service.switches.isEmpty());
}

TEST_F(TranscriptionSettingsTest, TheStatusLineIsTheFirstOfItsCasesThatApplies)
{
    struct Case {
        const char *name;
        bool loading;
        bool transcribing;
        const char *error;
        QString loaded;
        Status status;
        const char *text;
        bool pickerEnabled;
    };
    // Each of the first four rows takes away the state that won in the row before: loading, then
    // transcribing, then the error, until the loaded model counts. The loading text names the
    // selected model, which is Fast because nothing is saved. The active text names the loaded
    // one, so High Quality appears while Fast is still selected. A loaded model that is not in the
    // picker gives no line.
    const Case cases[] = {
        {"loading", true, true, "Model failed: x", smallName, Status::Loading, "Downloading Fast model (~970 MB)", false},
        {"transcribing", false, true, "Model failed: x", smallName, Status::Transcribing,
         "Wait for the current transcription to finish before switching models.", false},
        {"failed", false, false, "Model failed: no space", smallName, Status::Failed, "Model failed: no space", true},
        {"active", false, false, "", largeName, Status::Active, "Active: High Quality", true},
        {"a model of no picker entry", false, false, "", QStringLiteral("openai_whisper-tiny"), Status::None, "", true},
        {"nothing loaded", false, false, "", QString(), Status::None, "", true},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are set silently and announced once at the end, so the model sees each row's
        // state as a whole and not a mixture with the row before.
        service.loading = c.loading;
        service.transcribing = c.transcribing;
        service.errorMessage = QString::fromUtf8(c.error);
        service.loadedName = c.loaded;
        emit service.stateChanged();

        EXPECT_EQ(model->status(), c.status);
        EXPECT_EQ(model->statusText(), QString::fromUtf8(c.text));
        EXPECT_EQ(model->isModelPickerEnabled(), c.pickerEnabled);
    }
}

TEST_F(TranscriptionSettingsTest, ChoosingAModelSwitchesAndTheLineFollowsTheLoad)
{
    open();

    model->setSelectedModelIndex(2);

    // The comparison is with a list of one, so a second switch for the same choice would fail as
    // well.
    ASSERT_EQ(service.switches, QList<WhisperModel>{WhisperModel::Size::Large});
    EXPECT_EQ(model->statusText(), QStringLiteral("Downloading High Quality model (~1.6 GB)"));
    EXPECT_FALSE(model->isModelPickerEnabled());
    // The choice is saved when the switch starts, not when the load succeeds.
    EXPECT_EQ(WhisperModel::loadSaved(), WhisperModel::Size::Large);

    service.finishLoad(largeName);
    EXPECT_EQ(model->status(), Status::Active);
    EXPECT_EQ(model->statusText(), QStringLiteral("Active: High Quality"));
    EXPECT_TRUE(model->isModelPickerEnabled());
}

TEST_F(TranscriptionSettingsTest, AfterAFailedLoadChoosingTheEarlierModelSwitchesAgain)
{
    WhisperModel::save(WhisperModel::Size::Small);
    // Small is both saved and loaded at the start, so the later return to it would need no switch
    // if the failed load had left it in memory.
    service.loadedName = smallName;
    open();
    model->setSelectedModelIndex(1);
    service.failLoad(QStringLiteral("Model failed: HTTP 503"));
    EXPECT_EQ(model->status(), Status::Failed);
    EXPECT_EQ(model->statusText(), QStringLiteral("Model failed: HTTP 503"));
    EXPECT_TRUE(model->isModelPickerEnabled());

    model->setSelectedModelIndex(0);

    EXPECT_EQ(service.switches, (QList<WhisperModel>{WhisperModel::Size::Medium, WhisperModel::Size::Small}))
        << "after the failure nothing is loaded, so going back switches too";
}

TEST_F(TranscriptionSettingsTest, ChoosingTheLoadedModelStartsNoSwitch)
{
    // Saved and loaded differ on purpose: what decides about a switch is the model in memory, not
    // the saved choice. Index 1 is already loaded, so choosing it only changes the line to the
    // active one.
    WhisperModel::save(WhisperModel::Size::Small);
    service.loadedName = mediumName; // loaded elsewhere, say by a transcription
    open();

    model->setSelectedModelIndex(1);

    EXPECT_TRUE(service.switches.isEmpty());
    EXPECT_EQ(model->statusText(), QStringLiteral("Active: Balanced"));
}

TEST_F(TranscriptionSettingsTest, TheLanguageEntriesAreThePresetsThenTheCodeEntry)
{
    open();

    EXPECT_EQ(labels(), (QStringList{"Auto-detect", "English", "Spanish", "Mandarin", "Japanese", "Korean", "Hindi",
                                     "Urdu", "Arabic", "French", "German", "Portuguese", "Russian", "Vietnamese",
                                     "Indonesian", "Malay", "---", "Other (enter ISO 639-1 code)\u2026"}));
    EXPECT_EQ(model->selectedLanguageIndex(), 0) << "nothing stored is auto";
    EXPECT_FALSE(model->showsCustomCode());
    // There are 16 presets in rows 0 to 15, Auto-detect included, which puts the separator in row
    // 16 and the code entry in row 17.
    EXPECT_EQ(model->languageSeparatorRow(), 16);

    model->chooseLanguage(16);
    EXPECT_EQ(model->selectedLanguageIndex(), 0) << "the separator cannot be chosen";
}

TEST_F(TranscriptionSettingsTest, TheCodeEntryOpensAnEmptyFieldAndStoresNothing)
{
    // A stored language other than the default is needed here, or a choice that was wrongly reset
    // to automatic would go unnoticed.
    WhisperLanguage::save(WhisperLanguage::named(QStringLiteral("fr"), QStringLiteral("French")));
    const QString before = storedLanguage();
    open();
    // Text from an earlier attempt must not be there when the field opens, so some is left on
    // purpose before the entry is chosen.
    model->setCustomLanguageCode(QStringLiteral("left over"));

    choose(QStringLiteral("Other (enter ISO 639-1 code)\u2026"));

    EXPECT_TRUE(model->showsCustomCode());
    EXPECT_EQ(model->customLanguageCode(), QString());
    EXPECT_FALSE(model->canApplyCustomCode());
    // The raw stored text is compared, so even rewriting the same language in another form would
    // fail.
    EXPECT_EQ(storedLanguage(), before);

    // Closed without a code: the next window shows what is stored.
    open();
    EXPECT_EQ(model->selectedLanguageIndex(), rowLabelled(QStringLiteral("French")));
    EXPECT_FALSE(model->showsCustomCode());
}

TEST_F(TranscriptionSettingsTest, ATypedCodeIsTrimmedLowerCasedStoredAndShownAsItsOwnEntry)
{
    open();
    choose(QStringLiteral("Other (enter ISO 639-1 code)\u2026"));

    model->setCustomLanguageCode(QStringLiteral(" TL "));
    ASSERT_TRUE(model->canApplyCustomCode());
    model->applyCustomLanguageCode();

    // A typed code is stored as JSON with the code inside an "other" object, already trimmed and
    // in lower case.
    EXPECT_EQ(storedLanguage(), QStringLiteral(R"({"other":{"code":"tl"}})"));
    EXPECT_EQ(model->selectedLanguage(), WhisperLanguage::other(QStringLiteral("tl")));
    EXPECT_EQ(model->selectedLanguageIndex(), rowLabelled(QStringLiteral("Other (tl)")));
    // The new entry takes row 16 after Malay and pushes the separator to 17 and the code entry to
    // 18.
    EXPECT_EQ(labels().mid(15), (QStringList{"Malay", "Other (tl)", "---", "Other (enter ISO 639-1 code)\u2026"}));
    EXPECT_EQ(model->customLanguageCode(), QStringLiteral(" TL ")) << "the typed text stays";
    EXPECT_TRUE(model->showsCustomCode());

    // A named language afterwards hides the field and is stored by its code.
    choose(QStringLiteral("Japanese"));
    EXPECT_FALSE(model->showsCustomCode());
    EXPECT_EQ(WhisperLanguage::loadSaved(), WhisperLanguage::named(QStringLiteral("ja"), QStringLiteral("Japanese")));
    // The entry for a typed code exists only while that code is selected, so choosing a preset
    // takes it off the list again.
    EXPECT_FALSE(labels().contains(QStringLiteral("Other (tl)")));
}

TEST_F(TranscriptionSettingsTest, OnlyATwoCharacterCodeCanBeApplied)
{
    struct Case {
        const char *typed;
        bool applies;
    };
    // The length is counted in characters as a reader sees them, after spaces and tabs at the ends
    // are gone. " fa\t" leaves two and applies, "t l" keeps its inner space and counts three. The
    // last row is three code points, but the accent joins the e, so it counts two.
    const Case cases[] = {
        {"sw", true},       {" fa\t", true},  {"tgl", false}, {"t", false},      {"", false},
        {"t l", false},     {"tl\n", false}, // a line break is not trimmed
        {"e\u0301s", true}, // a letter with a combining mark counts as one
    };
    open();
    choose(QStringLiteral("Other (enter ISO 639-1 code)\u2026"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Puts the stored language back to automatic, so that a code applied in an earlier row
        // cannot pass for this row's result.
        WhisperLanguage::save(WhisperLanguage::automatic());
        // Choosing the entry again empties the field. Its row is looked up each time because a
        // code applied in the row before may have moved it from 17 to 18.
        model->chooseLanguage(rowLabelled(QStringLiteral("Other (enter ISO 639-1 code)\u2026")));
        model->setCustomLanguageCode(QString::fromUtf8(c.typed));

        EXPECT_EQ(model->canApplyCustomCode(), c.applies);
        // Called for refused codes too: applying must then store nothing and leave the automatic
        // setting in place.
        model->applyCustomLanguageCode();
        EXPECT_EQ(WhisperLanguage::loadSaved().kind() == WhisperLanguage::Kind::Other, c.applies);
    }
}

// The real service, whose load the test holds open.
class TranscriptionSettingsServiceTest : public test::SettingsWindowTest {
protected:
    // Builds the chain from the bottom up, each part referring to the one before: database,
    // service, the control that wraps it, and the settings model. The members are declared in that
    // order too, so they are destroyed from the model down.
    void SetUp() override
    {
        auto opened = AppDatabase::open(home.path() + QStringLiteral("/quillora.sqlite"));
        ASSERT_TRUE(opened.ok());
        database = std::move(*opened);
        transcription = std::make_unique<TranscriptionService>(*database, factory);
        control = std::make_unique<ServiceTranscriptionControl>(*transcription);
        model = std::make_unique<TranscriptionSettingsModel>(*control);
    }
    void TearDown() override
    {
        // A load may still be held when a test ends. It is let go and waited for while the service
        // still exists.
        factory->release();
        waitUntil([this] { return !transcription->isLoadingModel(); });
    }

    // The test keeps its own pointer to the factory it gives the service, so it can hold, release
    // and inspect loads from outside.
    std::shared_ptr<test::HeldRecognizerFactory> factory = std::make_shared<test::HeldRecognizerFactory>();
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<TranscriptionService> transcription;
    std::unique_ptr<ServiceTranscriptionControl> control;
    std::unique_ptr<TranscriptionSettingsModel> model;
};

TEST_F(TranscriptionSettingsServiceTest, TheStatusLineFollowsTheRunningSwitch)
{
    model->setSelectedModelIndex(2);

    // The loading state is waited for because the real service may reach it only after the event
    // loop has run, unlike the fake.
    ASSERT_TRUE(waitUntil([this] { return model->status() == Status::Loading; }));
    EXPECT_EQ(model->statusText(), QStringLiteral("Downloading High Quality model (~1.6 GB)"));
    EXPECT_FALSE(model->isModelPickerEnabled());
    // The factory still holds the load at this point, so the choice was saved without waiting for
    // its outcome.
    EXPECT_EQ(WhisperModel::loadSaved(), WhisperModel::Size::Large);

    factory->releaseLoaded();
    ASSERT_TRUE(waitUntil([this] { return model->status() == Status::Active; }));
    EXPECT_EQ(model->statusText(), QStringLiteral("Active: High Quality"));
    EXPECT_TRUE(model->isModelPickerEnabled());
    // One choice must lead to one recogniser; a second creation would mean that the model was
    // loaded twice.
    EXPECT_EQ(factory->creations(), 1);
}

TEST_F(TranscriptionSettingsServiceTest, TheDownloadShowsItsPercentageAndCancelLeavesTheSectionIdle)
{
    model->setSelectedModelIndex(2);
    ASSERT_TRUE(waitUntil([this] { return model->status() == Status::Loading; }, test::waitCeiling()));

    factory->reportDownload(0.42);

    // The progress also arrives through the event loop. It starts at 0, so the first value above
    // that is the reported one.
    ASSERT_TRUE(waitUntil([this] { return model->downloadProgress() > 0; }, test::waitCeiling()));
    EXPECT_DOUBLE_EQ(model->downloadProgress(), 0.42);
    // The fraction 0.42 is shown as a whole percentage, 42%, after the loading text.
    EXPECT_EQ(model->statusText(), QStringLiteral("Downloading High Quality model (~1.6 GB) — 42%"));

    model->cancelModelLoad();

    // None of these checks waits: cancelling has to reach the factory and free the picker at once,
    // although the load itself is still held.
    EXPECT_TRUE(factory->cancelAsked());
    EXPECT_EQ(model->status(), Status::None);
    EXPECT_EQ(model->downloadProgress(), 0.0);
    EXPECT_TRUE(model->isModelPickerEnabled());
    // The service has a message about the cancellation, but the section treats it as neither
    // failed nor loading.
    EXPECT_EQ(transcription->statusMessage(), QStringLiteral("Model download cancelled"));

    // What the stopped load brings later is dropped; choosing again loads afresh.
    factory->releaseLoaded();
    // The factory is already released when this second load starts, so it runs to its end without
    // another call.
    model->setSelectedModelIndex(1);
    ASSERT_TRUE(waitUntil([this] { return model->status() == Status::Active; }, test::waitCeiling()));
    // The High Quality load was let go first. Had its late result been accepted, the loaded name
    // or the number of creations would not match.
    EXPECT_EQ(transcription->loadedModelName(), mediumName);
    EXPECT_EQ(factory->creations(), 2);
}

} // namespace
} // namespace quillora
