/*
 * Checks StorageModel against real files planted under a temporary home: what it measures, what it
 * offers for removal and what a removal leaves behind. A test usually plants files, calls open()
 * to measure them and wait, reads sizes and entries, starts a removal, and calls settle() before
 * it looks at the disk again. The wait matters because a removal and the measurement after it are
 * finished only once isBusy() turns false. Saved choices come from the settings in the same home,
 * so a test that stores none runs with the defaults. The byte formatter is tested apart, without
 * files.
 */
#include "storagefixture.h"

#include "settingswindow/bytecount.h"
#include "support/readonlyfile.h"
#include "transcription/whispermodel.h"

#include <QDirIterator>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using StorageModelTest = test::StorageTest;

TEST(ByteCountTest, EachUnitAtItsEdges)
{
    const QLocale english(QLocale::English);
    struct Case {
        std::int64_t bytes;
        const char *text;
    };
    // The value is rounded before the unit is settled: 999'499 bytes are 999.499 KB and stay "999
    // KB", while 999'500 round to 1000 KB and so become "1.0 MB". In the same way 999'950'000
    // bytes would read 1000.0 MB and become "1.0 GB". Kilobytes carry no decimal and the larger
    // units carry one. Past terabytes the number just grows, with the locale's grouping mark.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1.0 MB"},
        {999'999, "1.0 MB"},
        {1'250'000, "1.3 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1.0 GB"},
        {4'500'000'000, "4.5 GB"},
        {999'950'000'000, "1.0 TB"},
        {2'000'000'000'000'000, "2,000.0 TB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatByteCount(c.bytes, english), QString::fromUtf8(c.text));
    }
    // The locale decides the decimal mark: the same 1.25 million bytes round up to 1.3 in English
    // and 1,3 in German.
    EXPECT_EQ(formatByteCount(1'250'000, QLocale(QLocale::German)), QStringLiteral("1,3 MB"));
}

TEST_F(StorageModelTest, NothingDownloadedShowsZeroAndNoCleanUp)
{
    open();

    EXPECT_EQ(model->mlxSizeText(), QStringLiteral("Zero KB"));
    EXPECT_EQ(model->whisperSizeText(), QStringLiteral("Zero KB"));
    EXPECT_FALSE(model->showsLegacyCache());
    EXPECT_FALSE(model->showsCleanup());
    EXPECT_FALSE(model->showsReset());
    // The known models are listed even when nothing is on disk, so an entry alone does not mean
    // that there is something to remove.
    ASSERT_EQ(model->measurement().mlxModels.size(), 3u);
    ASSERT_EQ(model->measurement().whisperModels.size(), 4u);
    // Parakeet shares the list with the three Whisper models and comes last.
    EXPECT_EQ(model->measurement().whisperModels.back().displayName, QStringLiteral("Parakeet (~500 MB)"));
}

TEST_F(StorageModelTest, TheSavedModelsAndEmptyFoldersAreNeverOffered)
{
    // The saved choices: the Balanced local model and the Fast Whisper model, both large.
    const QString balanced = test::plantHubModel(test::llama3BFolder, 300'000);
    // An empty folder has nothing to give back, so this model must stay off the list although its
    // folder exists and it is not the saved one.
    QDir().mkpath(modelCacheDirectory() + QLatin1Char('/') + QLatin1String(test::llama1BFolder)); // empty
    const QString quality = test::plantHubModel(test::qwen7BFolder, 20'000);
    // No setting is written in this test, so the small Whisper model and the 3B model count as
    // saved by default.
    test::plant(whisperModelsDirectory() + QStringLiteral("/openai_whisper-small/model.safetensors"), 400'000);
    test::plant(whisperModelsDirectory() + QStringLiteral("/openai_whisper-medium/model.safetensors"), 30'000);

    open();

    EXPECT_EQ(namesOf(model->removableMlxEntries()), QStringList{"mlx-community/Qwen2.5-7B-Instruct-4bit"});
    EXPECT_EQ(namesOf(model->removableWhisperEntries()), QStringList{"openai_whisper-medium"});
    EXPECT_EQ(model->removableMlxEntries().front().displayName, QStringLiteral("High Quality (~4.3 GB)"));
    EXPECT_EQ(model->removableWhisperEntries().front().displayName, QStringLiteral("Balanced (~3.1 GB)"));
    // A hub snapshot's link names the blob again but counts once.
    EXPECT_EQ(model->removableMlxEntries().front().size, test::allocated(quality + QStringLiteral("/blobs/5f2a")));
    // The expected total comes from the blocks the file system gave the two blobs, not from their
    // lengths of 300'000 and 20'000 bytes. Following the snapshot links would count each blob
    // twice.
    EXPECT_EQ(model->measurement().mlxSize,
              test::allocated(balanced + QStringLiteral("/blobs/5f2a")) + test::allocated(quality + QStringLiteral("/blobs/5f2a")));
    EXPECT_TRUE(model->showsCleanup());
    EXPECT_TRUE(model->showsReset());

    // Removing the unused ones leaves the saved ones.
    model->removeUnusedMLXModels();
    // Both removals start before the single wait, so settle() has to cover the two of them and the
    // measuring that follows.
    model->removeUnusedWhisperModels();
    settle();
    EXPECT_FALSE(QFileInfo::exists(quality));
    EXPECT_TRUE(QFileInfo::exists(balanced));
    EXPECT_FALSE(QFileInfo::exists(whisperModelsDirectory() + QStringLiteral("/openai_whisper-medium")));
    EXPECT_TRUE(QFileInfo::exists(whisperModelsDirectory() + QStringLiteral("/openai_whisper-small")));
    EXPECT_FALSE(model->showsCleanup());
}

TEST_F(StorageModelTest, AnActionRemovesWhatWasOnScreenWhenItsButtonWasPressed)
{
    test::plantHubModel(test::qwen7BFolder, 20'000);
    open();
    // Downloaded after the section measured: not on screen, so not removed.
    const QString fast = test::plantHubModel(test::llama1BFolder, 20'000);

    // The removal works from the entries of the last measurement, which found only the 7B model.
    // The 1B folder is on disk by now and just as unused, so a fresh look at the disk at this
    // point would delete it.
    model->removeUnusedMLXModels();
    settle();

    EXPECT_TRUE(QFileInfo::exists(fast));
    EXPECT_EQ(namesOf(model->removableMlxEntries()), QStringList{"mlx-community/Llama-3.2-1B-Instruct-4bit"})
        << "the measurement after the action finds it";
}

TEST_F(StorageModelTest, AnOldCacheOfOneByteShowsItsRowAndItsCleanUpAlone)
{
    test::plant(cachesHuggingFaceDirectory() + QStringLiteral("/hub/models--x--y/blobs/1"), 1);
    open();

    EXPECT_TRUE(model->showsLegacyCache());
    EXPECT_TRUE(model->showsCleanup());
    EXPECT_TRUE(model->removableMlxEntries().empty());
    EXPECT_TRUE(model->removableWhisperEntries().empty());
    // The old cache has its own delete action and does not bring up the reset part, which is about
    // the model folders.
    EXPECT_FALSE(model->showsReset());
    // The expected label uses the measured size, so the test does not depend on how much disk
    // space a one-byte file takes up.
    EXPECT_EQ(model->deleteLegacyCacheLabel(),
              QStringLiteral("Delete old MLX cache (%1)").arg(formatByteCount(model->measurement().legacyCacheSize)));

    model->wipeFolder(StorageModel::Folder::LegacyCache);
    settle();
    EXPECT_FALSE(QFileInfo::exists(cachesHuggingFaceDirectory()));
    EXPECT_FALSE(model->showsLegacyCache());
    EXPECT_FALSE(model->showsCleanup());
}

TEST_F(StorageModelTest, RemoveAllTakesTheWholeFolders)
{
    test::plantHubModel(test::llama3BFolder, 20'000);
    // This model is none of those the other tests use, and the lock file and the leftover folder
    // are not models at all. The wipe has to take them too, so it cannot go by a list of known
    // names.
    test::plantHubModel("models--someone--unlisted-model", 20'000);
    test::plant(modelCacheDirectory() + QStringLiteral("/.locks/models--someone--unlisted-model/x.lock"), 10);
    test::plant(whisperModelsDirectory() + QStringLiteral("/openai_whisper-small/model.safetensors"), 20'000);
    test::plant(whisperModelsDirectory() + QStringLiteral("/leftover/partial"), 100);
    test::plant(parakeetModelsDirectory() + QStringLiteral("/encoder.bin"), 20'000);
    open();
    // The texts are read before the wipe, while there is still something to reclaim, and must
    // quote the same size text as the rows.
    EXPECT_EQ(model->wipeMlxMessage(),
              QStringLiteral("This will reclaim %1 but the next AI brief will re-download the active model.")
                  .arg(model->mlxSizeText()));
    EXPECT_EQ(model->wipeWhisperLabel(), QStringLiteral("Remove all Transcription models (%1)").arg(model->whisperSizeText()));

    model->wipeFolder(StorageModel::Folder::ModelCache);
    // The transcription wipe covers two separate folders, the Whisper one and the Parakeet one,
    // and both are checked below.
    model->wipeWhisperModels();
    settle();

    EXPECT_FALSE(QFileInfo::exists(modelCacheDirectory() + QStringLiteral("/models--someone--unlisted-model")));
    EXPECT_FALSE(QFileInfo::exists(whisperModelsDirectory()));
    EXPECT_FALSE(QFileInfo::exists(parakeetModelsDirectory()));
    EXPECT_EQ(model->measurement().mlxSize, 0);
    EXPECT_EQ(model->measurement().whisperSize, 0);
    EXPECT_FALSE(model->showsReset());
}

TEST_F(StorageModelTest, ParakeetIsOfferedWhenItHasFilesAndIsNotTheSavedEngine)
{
    test::plant(parakeetModelsDirectory() + QStringLiteral("/encoder.bin"), 20'000);
    struct Case {
        const char *engine; // nothing stored when null
        bool offered;
    };
    // The row without a stored engine has to come first, because the later passes leave their
    // value in the settings. It shows that an unset engine does not count as Parakeet.
    const Case cases[] = {{nullptr, true}, {"whisper", true}, {"parakeet", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.engine ? c.engine : "nothing stored");
        if (c.engine)
            QSettings().setValue(QStringLiteral("transcriptionEngine"), QString::fromLatin1(c.engine));
        // The files stay the same in every pass; a new model is opened so that the engine just
        // stored is the only thing that changes the answer.
        open();
        EXPECT_EQ(namesOf(model->removableWhisperEntries()).contains(QStringLiteral("parakeet")), c.offered);
    }
}

TEST_F(StorageModelTest, AFolderThatCouldNotBeRemovedKeepsItsSize)
{
    const QString medium = whisperModelsDirectory() + QStringLiteral("/openai_whisper-medium");
    test::plant(medium + QStringLiteral("/model.safetensors"), 20'000);
    open();
    const std::int64_t before = model->measurement().whisperSize;
    // With nothing measured, the comparison at the end would be 0 against 0 and prove nothing.
    ASSERT_GT(before, 0);
    {
        // Deleting a file needs write permission on the folder that holds it, so locking the
        // model's folder makes the removal fail.
        test::ReadOnlyFile locked(medium);
        ASSERT_TRUE(locked.active());

        // The wait belongs inside this scope: the failed removal and the measurement after it both
        // have to finish while the lock is held.
        model->removeUnusedWhisperModels();
        settle();
    }
    // The owner gets full rights back. A folder without the execute right cannot be entered, so
    // its contents could not be cleared away later.
    QFile::setPermissions(medium, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(model->measurement().whisperSize, before);
    EXPECT_EQ(namesOf(model->removableWhisperEntries()), QStringList{"openai_whisper-medium"});
}

// However many measurements and clean-ups are asked for, one after another or all at
// once, each runs to its end and its result reaches the section in order, also when
// the section goes first.
TEST_F(StorageModelTest, AHundredMeasurementsInARowEachReachTheSectionInOrder)
{
    test::plant(whisperModelsDirectory() + QStringLiteral("/openai_whisper-medium/model.safetensors"), 20'000);
    open();
    const std::int64_t planted = model->measurement().whisperSize;
    ASSERT_GT(planted, 0);
    // The spy starts after open(), so the opening measurement is not part of the counts below.
    QSignalSpy measured(model.get(), &StorageModel::measured);

    for (int i = 0; i < 100; ++i) {
        model->refresh();
        ASSERT_TRUE(waitUntil([this] { return !model->isBusy(); })) << "measurement " << i;
    }
    EXPECT_EQ(measured.count(), 100);
    EXPECT_EQ(model->measurement().whisperSize, planted);

    for (int i = 0; i < 100; ++i)
        model->refresh();
    // This goes in behind the hundred requests above, none of which has been waited for. isBusy()
    // must stay true until the whole queue is done, or the count below would come up short.
    model->wipeWhisperModels();
    ASSERT_TRUE(waitUntil([this] { return !model->isBusy(); }));
    // 100 measurements from the first loop, 100 from the second and 1 after the clean-up make 201.
    // Requests that were merged or dropped would give fewer.
    EXPECT_EQ(measured.count(), 201);
    EXPECT_EQ(model->measurement().whisperSize, 0) << "the clean-up's measurement came last";

    // A section closed with a hundred measurements still to run, and a new one meanwhile.
    test::plant(whisperModelsDirectory() + QStringLiteral("/openai_whisper-medium/model.safetensors"), 20'000);
    for (int i = 0; i < 100; ++i)
        model->refresh();
    // Resetting first ends the old section before a new one exists. A plain assignment would build
    // the new one before it destroyed the old.
    model.reset();
    model = std::make_unique<StorageModel>(StoragePlaces::current(), &ActiveModels::saved);
    model->refresh();
    ASSERT_TRUE(waitUntil([this] { return !model->isBusy(); }));
    // The file was planted again at the same path with the same 20'000 bytes, so the size measured
    // at the start still applies.
    EXPECT_EQ(model->measurement().whisperSize, planted);
}

// Nothing outside Quillora's own folders is ever removed.
TEST_F(StorageModelTest, LinksToFoldersOutsideLeadNowhere)
{
    const QString outside = home.path() + QStringLiteral("/Videos/keep");
    test::plant(outside + QStringLiteral("/lecture.mp4"), 20'000);
    // A link inside an unused model, and an unused model that is itself a link.
    const QString quality = test::plantHubModel(test::qwen7BFolder, 20'000);
    test::makeLink(outside, quality + QStringLiteral("/snapshots/main/extra"));
    // Here the model's whole folder is the link, so the removal has to delete the link itself and
    // not descend into what it points to.
    test::makeLink(outside, modelCacheDirectory() + QLatin1Char('/') + QLatin1String(test::llama1BFolder));
    open();
    // Both must be on offer first; otherwise the file outside would survive simply because nothing
    // was tried.
    ASSERT_EQ(model->removableMlxEntries().size(), 2u);

    model->removeUnusedMLXModels();
    settle();

    EXPECT_FALSE(QFileInfo::exists(quality));
    // isSymLink() looks at the link itself, whereas exists() follows it and would also be false
    // for a link whose target is gone.
    EXPECT_FALSE(QFileInfo(modelCacheDirectory() + QLatin1Char('/') + QLatin1String(test::llama1BFolder)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/lecture.mp4")));
}

TEST_F(StorageModelTest, TheSharedCacheAndCraftedPlacesAreNeverTouched)
{
    const QString shared = home.cacheHome() + QStringLiteral("/huggingface/hub/models--other--app/blob");
    test::plant(shared, 20'000);
    const QString crafted = home.path() + QStringLiteral("/Documents/My Notes");
    test::plant(crafted + QStringLiteral("/notes.md"), 500);
    test::plant(crafted + QStringLiteral("/openai_whisper-medium/draft.md"), 500);
    StoragePlaces places = StoragePlaces::current();
    // Only two places are changed: the Whisper folder now points into the user's documents, and
    // the old cache at a folder that also holds another program's download.
    places.whisperModels = crafted;
    places.legacyCache = home.cacheHome() + QStringLiteral("/huggingface");
    open(places);
    // The crafted places are measured and offered like real ones. The files below therefore
    // survive because the removal leaves such folders alone, not because nothing was found in
    // them.
    ASSERT_TRUE(model->showsLegacyCache());
    ASSERT_EQ(namesOf(model->removableWhisperEntries()), QStringList{"openai_whisper-medium"});

    // Three ways of deleting are tried: a single model's folder, the whole transcription folders
    // and the old cache.
    model->removeUnusedWhisperModels();
    model->wipeWhisperModels();
    model->wipeFolder(StorageModel::Folder::LegacyCache);
    settle();

    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo::exists(crafted + QStringLiteral("/notes.md")));
    EXPECT_TRUE(QFileInfo::exists(crafted + QStringLiteral("/openai_whisper-medium/draft.md")));

    // With the places as they are, the shared cache is not even shown as Quillora's.
    open();
    EXPECT_FALSE(model->showsLegacyCache());
}

} // namespace
} // namespace quillora
