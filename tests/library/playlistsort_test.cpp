/*
 * Checks the playlist sort options, the title order of different locales and what applySort does
 * to the page and the database. A sort works on the list the page shows and writes the result back
 * as the stored order, so one sort builds on another and the manual option shows the last stored
 * result. The fixture's ties in title, date and duration make it visible whether a sort is stable,
 * and the tests compare shown ids with stored order or item numbers.
 */
#include "libraryfixture.h"

#include "library/librarymodel.h"
#include "library/playlistorder.h"
#include "library/playlistsortoption.h"

#include <QCollator>
#include <QLocale>

namespace quillora {
namespace {

using Ids = std::vector<QString>;
using test::ids;

QCollator collatorFor(const char *locale)
{
    // Case is ignored, so "apple" and "Apple" compare as equal and keep the order they had.
    QCollator collator{QLocale(QString::fromLatin1(locale))};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The numbers are the same for each video, so only the title can decide the order.
Video titled(const QString &id, const QString &title) { return Video{id, id, title, 0, 0, 0, 0, std::nullopt}; }

TEST(PlaylistSortOption, TheSevenOptionsInMenuOrderWithTheirTexts)
{
    struct Case {
        const char *raw;
        const char *label;
        const char *symbol;
    };
    // The rows stand in menu order, because the loop compares them with the options by index.
    const Case cases[] = {
        {"manual", "Manual", "hand.draw"},
        {"titleAsc", "Title (A \u2192 Z)", "textformat"},
        {"titleDesc", "Title (Z \u2192 A)", "textformat"},
        {"dateAddedNewest", "Date added (newest first)", "calendar"},
        {"dateAddedOldest", "Date added (oldest first)", "calendar"},
        {"durationLongest", "Duration (longest first)", "clock"},
        {"durationShortest", "Duration (shortest first)", "clock"},
    };
    const auto options = allPlaylistSortOptions();
    ASSERT_EQ(options.size(), std::size(cases));
    for (size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(playlistSortRawValue(options[i]), QString::fromUtf8(cases[i].raw));
        EXPECT_EQ(playlistSortLabel(options[i]), QString::fromUtf8(cases[i].label));
        EXPECT_EQ(playlistSortSymbol(options[i]), QString::fromUtf8(cases[i].symbol));
        EXPECT_EQ(playlistSortOption(QString::fromUtf8(cases[i].raw)), options[i]);
    }
    // The lookup wants the exact raw value: another case, a mere prefix or a trailing space gives
    // no option.
    for (const char *unknown : {"", "Manual", "title", "titleasc "})
        EXPECT_FALSE(playlistSortOption(QString::fromUtf8(unknown)).has_value()) << unknown;
}

TEST(PlaylistSortOption, AccentedTitlesSortAsTheLocaleOrdersThem)
{
    const std::vector<Video> videos{titled("z", "Zebra"), titled("å", "Ångström"), titled("a", "apple")};
    // English puts Å with A; Swedish puts it after Z.
    EXPECT_EQ(test::ids(sortVideos(videos, PlaylistSortOption::TitleAsc, collatorFor("en_US"))),
              (Ids{"å", "a", "z"}));
    EXPECT_EQ(test::ids(sortVideos(videos, PlaylistSortOption::TitleAsc, collatorFor("sv_SE"))),
              (Ids{"a", "z", "å"}));
    EXPECT_EQ(test::ids(sortVideos(videos, PlaylistSortOption::TitleDesc, collatorFor("sv_SE"))),
              (Ids{"å", "z", "a"}));
}

// One playlist "p" whose stored order is v1…v5. "apple" and "Apple" tie on title,
// v2 and v3 on createdAt, v2 and v4 on a duration still 0; v4 entered the library
// first although it is fourth in the playlist.
class PlaylistSortTest : public test::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        planted("v1", "banana", 300, 60);
        planted("v2", "apple", 100, 0);
        planted("v3", "Cherry", 100, 120);
        planted("v4", "Apple", 50, 0);
        planted("v5", "date", 400, 600);
        makePlaylist("p", "Course");
        for (const char *id : {"v1", "v2", "v3", "v4", "v5"})
            append("p", id);
        // Fixes the locale before the model exists, so the title order does not depend on the
        // machine's settings.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        model = std::make_unique<LibraryModel>(*db);
        model->loadLibrary();
        model->selectPlaylist("p");
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    Ids shown() const { return ids(model->displayedVideos()); }

    std::unique_ptr<LibraryModel> model;
};

TEST_F(PlaylistSortTest, EachOptionSortsStablyAndStoresTheShownOrder)
{
    struct Case {
        const char *option;
        Ids order;
    };
    // Descending is not ascending read backwards. titleAsc gives v2 v4 v1 v3 v5, and titleDesc
    // gives v5 v3 v1 v2 v4, where the tied v2 and v4 keep their stored order in both.
    const Case cases[] = {
        {"manual", {"v1", "v2", "v3", "v4", "v5"}},
        {"titleAsc", {"v2", "v4", "v1", "v3", "v5"}},
        {"titleDesc", {"v5", "v3", "v1", "v2", "v4"}},
        {"dateAddedNewest", {"v5", "v1", "v2", "v3", "v4"}},
        {"dateAddedOldest", {"v4", "v2", "v3", "v1", "v5"}},
        {"durationLongest", {"v5", "v3", "v1", "v2", "v4"}},
        {"durationShortest", {"v2", "v4", "v1", "v3", "v5"}},
    };
    const std::vector<Video> stored = model->displayedVideos();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        // The case before has rewritten the stored order, so each one starts again from v1 to v5.
        // The page must then reload, as applySort works on the list it shows.
        rewritePlaylistOrder(*db, "p", stored);
        model->loadDisplayedVideos();

        model->applySort(QString::fromUtf8(c.option));

        EXPECT_EQ(shown(), c.order);
        EXPECT_EQ(storedOrder("p"), c.order);
    }
}

TEST_F(PlaylistSortTest, SortsComposeOnTheShownListAndManualReadsBackTheLastOne)
{
    // The date sort gives v4 v2 v3 v1 v5, which puts "Apple" before "apple" when the title sort
    // meets the tie.
    model->applySort("dateAddedOldest");
    model->applySort("titleAsc");
    // The title tie keeps the order of the date sort, not the first stored order.
    EXPECT_EQ(shown(), (Ids{"v4", "v2", "v1", "v3", "v5"}));

    // A second model shares nothing with the first but the database, so what it shows was really
    // stored.
    LibraryModel reopened(*db);
    reopened.loadLibrary();
    reopened.selectPlaylist("p");
    reopened.applySort("manual");
    EXPECT_EQ(ids(reopened.displayedVideos()), (Ids{"v4", "v2", "v1", "v3", "v5"}));
}

TEST_F(PlaylistSortTest, TheSameOptionTwiceWritesTheSameNumbers)
{
    model->applySort("titleDesc");
    const auto once = itemNumbers("p");
    model->applySort("titleDesc");
    EXPECT_EQ(itemNumbers("p"), once);
    // One number per item, in the order v1 to v5. The sort shows v5 v3 v1 v2 v4, so v1 has
    // position 2, v2 has 3, v3 has 1, v4 has 4 and v5 has 0.
    EXPECT_EQ(once, (std::vector<std::int64_t>{2, 3, 1, 4, 0}));
}

TEST_F(PlaylistSortTest, AVideoAddedAfterASortComesLast)
{
    model->applySort("titleAsc");
    // By title "aardvark" would come first. It stays last because adding a video does not repeat
    // the sort.
    planted("v6", "aardvark", 10, 5);
    append("p", "v6");
    model->loadDisplayedVideos();
    EXPECT_EQ(shown(), (Ids{"v2", "v4", "v1", "v3", "v5", "v6"}));
}

TEST_F(PlaylistSortTest, AVideoWithTwoItemsGetsTheNumberOfItsLastPosition)
{
    append("p", "v1");
    model->loadDisplayedVideos();
    ASSERT_EQ(shown().size(), 6u);

    model->applySort("titleAsc");

    // apple, Apple, banana, banana, Cherry, date: both items of v1 end at 3.
    EXPECT_EQ(itemNumbers("p"), (std::vector<std::int64_t>{3, 0, 4, 1, 5, 3}));
}

TEST_F(PlaylistSortTest, AFailedRewriteKeepsEveryStoredNumberWhileThePageKeepsItsList)
{
    // GIVEN an update of one item that the database refuses part-way through the rewrite
    raw("CREATE TRIGGER refuse_v3 BEFORE UPDATE OF sortOrder ON playlist_items WHEN NEW.videoId = 'v3' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const auto before = itemNumbers("p");

    model->applySort("titleAsc");

    EXPECT_EQ(shown(), (Ids{"v2", "v4", "v1", "v3", "v5"}));
    // Unchanged numbers mean that updates made before the refused one were undone with it.
    EXPECT_EQ(itemNumbers("p"), before);
    // Leaving the playlist and coming back reads it from the database again, which brings back the
    // old order.
    model->selectPlaylist("");
    model->selectPlaylist("p");
    EXPECT_EQ(shown(), (Ids{"v1", "v2", "v3", "v4", "v5"}));
}

TEST_F(PlaylistSortTest, SortingIsOfferedOnlyForAPlaylistAndAnEmptyOneStaysEmpty)
{
    // Neither no selection nor the recent videos is a playlist, so applySort has no effect on
    // them.
    for (const QString &selection : {QString(), LibraryModel::recentSelectionKey}) {
        model->selectPlaylist(selection);
        EXPECT_FALSE(model->isPlaylistSelected());
        const Ids before = shown();
        model->applySort("titleAsc");
        EXPECT_EQ(shown(), before);
    }
    EXPECT_EQ(storedOrder("p"), (Ids{"v1", "v2", "v3", "v4", "v5"}));

    makePlaylist("empty", "Nothing yet", 1);
    model->loadLibrary();
    model->selectPlaylist("empty");
    EXPECT_TRUE(model->isPlaylistSelected());
    // There is nothing to sort here, and the check on "p" shows that no other playlist is
    // renumbered.
    model->applySort("durationLongest");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(storedOrder("p"), (Ids{"v1", "v2", "v3", "v4", "v5"}));
}

} // namespace
} // namespace quillora
