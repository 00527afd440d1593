/*
 * Tests SearchModel without a page: what a query finds, which titles the hits get, when a search
 * runs and what opening or copying a hit does. Setting the query and searching are separate steps,
 * and hits stay until the next search or until the query is cleared. Opening a hit sends the
 * player an open and then a seek and asks for the page to close; a hit that cannot be opened does
 * none of this. The system clipboard and the time labels are tested without a library.
 */
#include "searchfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

#include <limits>
#include <map>

namespace quillora {
namespace {

using Ids = std::vector<QString>;

class SearchModelTest : public test::SearchTest {};

TEST_F(SearchModelTest, APrefixFindsEveryKindAndDropsNotesWithoutAVideo)
{
    EXPECT_EQ(model->content(), SearchModel::Content::Invitation);
    EXPECT_EQ(model->message(), QStringLiteral("Search across every note, transcript, quote, and alert"));

    search("photo");

    EXPECT_EQ(model->content(), SearchModel::Content::Hits);
    EXPECT_TRUE(model->message().isEmpty());
    // Sorted here because the order of the hits is not what this test checks.
    Ids notes = noteIds();
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (Ids{"n-bio", "n-yt"})) << "\"photo\" finds \"Photosynthesis\"; the orphan note is left out";
    EXPECT_EQ(model->hits().transcripts.size(), 3u);
    EXPECT_EQ(model->hits().quotes.size(), 1u);
    EXPECT_EQ(model->hits().alerts.size(), 2u);
    EXPECT_EQ(model->totalResults(), 8);
    // Reads the list models by property name, the way QML reaches them.
    EXPECT_EQ(count(model->property("notes").value<QAbstractListModel *>()), 2) << "the header counts rows shown";
    EXPECT_EQ(count(model->property("transcripts").value<QAbstractListModel *>()), 3);
    EXPECT_EQ(count(model->property("quotes").value<QAbstractListModel *>()), 1);
    EXPECT_EQ(count(model->property("alerts").value<QAbstractListModel *>()), 2);
}

TEST_F(SearchModelTest, TranscriptAndAlertSourcesResolveEachWay)
{
    search("photo");

    // A source may be a video or a live session. An id that belongs to neither gets the fallback
    // title and does not count as live.
    const struct {
        const char *id;
        const char *title;
        bool live;
    } transcripts[] = {
        {"s-bio", "Biology 101", false},
        {"s-live", "Morning stream", true},
        {"s-nowhere", "Unknown source", false},
    };
    for (const auto &c : transcripts) {
        const TranscriptHit &hit = transcript(QString::fromUtf8(c.id));
        EXPECT_EQ(hit.sourceTitle, QString::fromUtf8(c.title)) << c.id;
        EXPECT_EQ(hit.isLive, c.live) << c.id;
    }
    std::map<QString, QString> alertTitles;
    for (const AlertHit &hit : model->hits().alerts)
        alertTitles[hit.alert.id] = hit.sourceTitle;
    EXPECT_EQ(alertTitles["a1"], QStringLiteral("Morning stream"));
    EXPECT_EQ(alertTitles["a-ended"], QStringLiteral("Unknown stream"));
}

TEST_F(SearchModelTest, InvalidSyntaxFindsNothingAndShowsTheQueryAsTyped)
{
    for (const QString &query : {QStringLiteral("\"photo"), QStringLiteral("*"), QStringLiteral("   ")}) {
        // Each round starts with hits, so a total of 0 afterwards shows that a failed query also
        // removes the old ones.
        search("photo");
        ASSERT_GT(model->totalResults(), 0);
        search(query);
        EXPECT_EQ(model->totalResults(), 0) << query.toStdString();
        EXPECT_EQ(model->content(), SearchModel::Content::NoResults) << query.toStdString();
        EXPECT_EQ(model->message(), QStringLiteral("No results for \"") + query + "\"");
    }
}

TEST_F(SearchModelTest, OnlyReturnSearchesAndOnlyAnEmptyFieldClears)
{
    QSignalSpy results(model.get(), &SearchModel::resultsChanged);
    model->setQuery("photo");
    EXPECT_EQ(results.count(), 0) << "typing searches nothing";
    // NoResults appears before any search has run, because the field is filled and there are no
    // hits.
    EXPECT_EQ(model->content(), SearchModel::Content::NoResults);

    model->performSearch();
    // The field now differs from the query that found the hits, and the 8 still belong to "photo".
    model->setQuery("photosynthesis");
    EXPECT_EQ(model->totalResults(), 8) << "editing keeps the hits until Return";
    model->setQuery("");
    EXPECT_EQ(model->totalResults(), 0);
    EXPECT_EQ(model->content(), SearchModel::Content::Invitation);

    search("photo");
    model->clearSearch();
    EXPECT_TRUE(model->query().isEmpty());
    EXPECT_EQ(model->totalResults(), 0);
}

TEST_F(SearchModelTest, ANoteHitOpensItsVideoAtTheNoteAndAsksToClose)
{
    // Only the note n-yt contains "board", so row 0 is known to be that note.
    search("board");
    QSignalSpy dismissed(model.get(), &SearchModel::dismissRequested);
    model->openNoteHit(0);
    ASSERT_EQ(player.opened.size(), 1u);
    EXPECT_EQ(player.opened[0].id, QStringLiteral("youtube:abcdefghijk"));
    EXPECT_EQ(player.seeks, (std::vector<double>{59.9}));
    // The open must come first, as the seek is meant for the video just opened.
    EXPECT_EQ(player.calls, (std::vector{test::FakePlayer::Call::Open, test::FakePlayer::Call::Seek}));
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(SearchModelTest, OnlyATranscriptHitOfAStoredVideoOpens)
{
    search("photo");
    QSignalSpy dismissed(model.get(), &SearchModel::dismissRequested);

    // s-live has a source, but it is a stream and no video; s-nowhere has no source at all.
    model->openTranscriptHit(row("s-live"));
    model->openTranscriptHit(row("s-nowhere"));
    EXPECT_TRUE(player.opened.empty());
    EXPECT_EQ(dismissed.count(), 0);

    model->openTranscriptHit(row("s-bio"));
    ASSERT_EQ(player.opened.size(), 1u);
    EXPECT_EQ(player.opened[0].id, QStringLiteral("biology"));
    EXPECT_EQ(player.seeks, (std::vector<double>{3600}));
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(SearchModelTest, ATranscriptHitWhoseVideoWasDeletedSinceDoesNothing)
{
    search("photon");
    ASSERT_EQ(model->hits().transcripts.size(), 1u);
    // The hit is already in the model when its video goes, so opening it has to cope with a source
    // that no longer exists.
    raw("DELETE FROM videos WHERE id = 'biology'");
    QSignalSpy dismissed(model.get(), &SearchModel::dismissRequested);
    model->openTranscriptHit(0);
    EXPECT_TRUE(player.opened.empty());
    EXPECT_EQ(dismissed.count(), 0);
}

TEST_F(SearchModelTest, AQuoteIsCopiedInQuotesWithItsStream)
{
    search("thousand");
    model->copyQuoteWithAttribution(0);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], QStringLiteral("\"A photo is worth a thousand words\" \u2014 Morning stream"));
    // An empty quote still gets its quotation marks and the name of its stream.
    EXPECT_EQ(quoteWithAttribution(LiveQuote{"q", "s", "", 0, 0, "Evening", "", 0}),
              QStringLiteral("\"\" \u2014 Evening"));
}

TEST(SearchClipboardTest, TheSystemClipboardKeepsOnlyTheCopiedText)
{
    // The clipboard first holds HTML as well as text, so a leftover format would show after the
    // copy. setMimeData takes ownership of the object, which is why it is not deleted here.
    auto *earlier = new QMimeData;
    earlier->setHtml(QStringLiteral("<b>earlier</b>"));
    earlier->setText(QStringLiteral("earlier"));
    QGuiApplication::clipboard()->setMimeData(earlier);

    SearchModel::systemClipboard()(QStringLiteral("\"Quoted\" \u2014 Stream"));

    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->text(), QStringLiteral("\"Quoted\" \u2014 Stream"));
    EXPECT_FALSE(now->hasHtml());
}

TEST(SearchHitTimestampTest, TimesReadAsClockLabels)
{
    // Fractions are cut and not rounded, so 59.9 reads 0:59 and 3599.5 reads 59:59. 754 is 12
    // times 60 plus 34, hence 12:34, and hours appear from 3600 on. Negative, infinite and NaN
    // times read 0:00.
    const struct {
        double seconds;
        const char *label;
    } cases[] = {
        {5.9, "0:05"}, {59.9, "0:59"}, {754, "12:34"}, {3599.5, "59:59"}, {3600, "1:00:00"}, {36000, "10:00:00"},
        {-1, "0:00"},  {std::numeric_limits<double>::quiet_NaN(), "0:00"}, {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatHitTimestamp(c.seconds), QString::fromUtf8(c.label)) << c.seconds;
}

} // namespace
} // namespace quillora
