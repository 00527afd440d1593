/*
 * Checks which items SystemSearchIndexer writes to a SearchableIndex for videos, notes and named
 * entities. The tests feed it sample records and read the index back through stored(), relying on
 * items being ordered by unique identifier when they pick one by position. Indexing adds or
 * replaces items by identifier and leaves alone those that a later call doesn't mention. A failed
 * write is reported on standard output.
 */
#include "settings/systemsearchindexer.h"
#include "store/brief.h"
#include "store/note.h"
#include "store/video.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

class SystemSearchIndexerTest : public test::TempHomeTest {
protected:
    SystemSearchIndexerTest() : index(home.path() + "/index.json"), service(index) {}

    static Video video(QString id = "youtube:dQw4w9WgXcQ")
    {
        Video v;
        v.id = id;
        v.filePath = id;
        v.title = "Lecture 4";
        v.durationSeconds = 3600.5;
        v.createdAt = 1700000000;
        v.openedAt = 1700000500;
        return v;
    }

    static Note note(QString id, double at, QString body)
    {
        Note n;
        n.id = id;
        n.videoId = "youtube:dQw4w9WgXcQ";
        n.timestampSeconds = at;
        n.body = body;
        n.createdAt = 1700000100;
        n.updatedAt = 1700000100;
        return n;
    }

    // Reads the whole index back. A failed read fails the test and gives an empty list, so the
    // callers assert the size before they use a position.
    std::vector<SearchableItem> stored()
    {
        auto items = index.allItems();
        EXPECT_TRUE(items) << (items ? "" : items.error().toStdString());
        return items ? *items : std::vector<SearchableItem>{};
    }

    // Declared before service, which is built over it: members are initialised in this order and
    // destroyed in reverse.
    SearchableIndex index;
    SystemSearchIndexer service;
};

TEST(SystemSearchNoteTime, LabelsCutToWholeSecondsAndShowHoursFromAnHourOn)
{
    struct Case {
        double seconds;
        const char *label;
    };
    // Fractions are cut, not rounded: 75.9 gives 1:15 and 3599.99 stays at 59:59. From 3600 on an
    // hour field appears and the minutes take two digits, so 3725 = 3600 + 2 × 60 + 5 reads
    // 1:02:05.
    const Case cases[] = {{0, "0:00"}, {59, "0:59"}, {75.9, "1:15"}, {3599.99, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(SystemSearchIndexer::noteTimeLabel(c.seconds), c.label);
    }
}

TEST_F(SystemSearchIndexerTest, VideoItemCountsNotesAndNotesRelateToTheVideo)
{
    service.indexVideo(video(), {note("N1", 75.9, "entropy"), note("N2", 3725, "enthalpy")});
    const auto items = stored();
    ASSERT_EQ(items.size(), 3u);

    // Stored by identifier: "note:N1", "note:N2", "video:…".
    const SearchableItem &videoItem = items[2];
    // The video's id has a colon of its own, so only the first colon ends the kind prefix.
    EXPECT_EQ(videoItem.uniqueIdentifier, "video:youtube:dQw4w9WgXcQ");
    EXPECT_EQ(videoItem.domainIdentifier, "com.quillora.videos");
    EXPECT_EQ(videoItem.contentType, "public.movie");
    EXPECT_EQ(videoItem.contentDescription, "Quillora: 2 notes");
    EXPECT_EQ(videoItem.duration, 3600.5);
    // The two dates come from the video's createdAt and openedAt.
    EXPECT_EQ(videoItem.addedDate, 1700000000);
    EXPECT_EQ(videoItem.lastUsedDate, 1700000500);

    EXPECT_EQ(items[0].uniqueIdentifier, "note:N1");
    EXPECT_EQ(items[0].domainIdentifier, "com.quillora.notes");
    EXPECT_EQ(items[0].title, "[1:15] Lecture 4");
    EXPECT_EQ(items[0].contentDescription, "entropy");
    EXPECT_EQ(items[0].relatedUniqueIdentifier, "video:youtube:dQw4w9WgXcQ");
    EXPECT_EQ(items[1].title, "[1:02:05] Lecture 4");
}

TEST_F(SystemSearchIndexerTest, ReindexingReplacesTheVideoButKeepsDeletedNotes)
{
    service.indexVideo(video(), {note("N1", 1, "first"), note("N2", 2, "second")});
    // N1 is left out this time. The video item is replaced and now counts one note, while note:N1
    // stays in the index with its first text.
    service.indexVideo(video(), {note("N2", 2, "second, edited")});
    const auto items = stored();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].contentDescription, "first"); // there is no removal
    EXPECT_EQ(items[1].contentDescription, "second, edited");
    EXPECT_EQ(items[2].contentDescription, "Quillora: 1 notes");
}

TEST_F(SystemSearchIndexerTest, EntitiesAreOnePerNameAndVideoWhateverTheCase)
{
    Brief brief;
    brief.videoId = "youtube:dQw4w9WgXcQ";
    BriefEntity withContext;
    withContext.name = "Claude Shannon";
    withContext.type = "person";
    withContext.context = "founded information theory";
    // The copy differs in letter case and loses its context, yet both names give the same
    // lower-cased identifier within one batch.
    BriefEntity sameName = withContext;
    sameName.name = "claude SHANNON";
    sameName.context.reset();
    brief.entities = {withContext, sameName};

    service.indexEntities(brief, video());
    // The video's id is part of the identifier, so the same brief under a second video gets an
    // item of its own: two spellings over two videos make two items, not four. "file:" sorts
    // before "youtube:", which puts the new item first.
    service.indexEntities(brief, video("file:///home/ada/other.mp4"));
    const auto items = stored();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].uniqueIdentifier, "entity:claude shannon:file:///home/ada/other.mp4");
    EXPECT_EQ(items[1].uniqueIdentifier, "entity:claude shannon:youtube:dQw4w9WgXcQ");
    // The later item of the batch wins; with no context there are two blanks before the dash.
    EXPECT_EQ(items[1].title, "claude SHANNON");
    EXPECT_EQ(items[1].contentDescription, "[person]  — from Lecture 4");
    EXPECT_EQ(items[1].domainIdentifier, "com.quillora.entities");
}

TEST_F(SystemSearchIndexerTest, UnwritableIndexReportsOnStandardOutputOnly)
{
    // The parent folder doesn't exist, so the write has to fail.
    SearchableIndex broken(home.path() + "/missing-folder/index.json");
    SystemSearchIndexer failing(broken);
    testing::internal::CaptureStdout();
    failing.indexVideo(video(), {});
    // The write may still be under way when indexVideo returns, so the captured output is read
    // only after this wait.
    broken.waitForPendingWrites();
    EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStdout()).startsWith("System search indexing error: "));
}

} // namespace
} // namespace quillora
