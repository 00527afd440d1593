/*
 * Holds the search page's state and turns it into four row lists for QML. A search passes the
 * trimmed query to findSearchHits, and setHits stores the result and rebuilds every section from
 * it. Row numbers coming back from the page index the stored hits directly, so hits and rows must
 * change together. Editing the query leaves earlier hits in place until the next search, unless
 * the field becomes empty.
 */
#include "library/searchmodel.h"

#include "base/timelabel.h"
#include "base/trimming.h"
#include "player/videoopener.h"
#include "store/appdatabase.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillora {
namespace {

// Makes one row per hit in the same order, so row 2 of a section is element 2 of its hit vector.
// The open and copy methods rely on that; filtering or sorting here would make them act on the
// wrong hit.
template <typename Hit, typename MakeRow>
QList<SearchHitListModel::Row> rowsOf(const std::vector<Hit> &hits, MakeRow makeRow)
{
    QList<SearchHitListModel::Row> rows;
    rows.reserve(qsizetype(hits.size()));
    for (const Hit &hit : hits)
        rows.append(makeRow(hit));
    return rows;
}

} // namespace

QString quoteWithAttribution(const LiveQuote &quote)
{
    return QLatin1Char('"') + quote.text + QStringLiteral("\" \u2014 ") + quote.streamTitle;
}

QString formatHitTimestamp(double seconds) { return QString::fromStdString(timeLabel(seconds)); }

SearchModel::Clipboard SearchModel::systemClipboard()
{
    return [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
}

SearchModel::SearchModel(QObject *parent) : SearchModel(AppDatabase::shared(), systemClipboard(), parent) {}

SearchModel::SearchModel(AppDatabase &database, Clipboard clipboard, QObject *parent)
    : QObject(parent), m_database(database), m_clipboard(std::move(clipboard))
{
}

void SearchModel::setPlayer(QObject *player)
{
    if (m_player == player)
        return;
    // The cast gives null for an object that is no VideoOpener. The raw m_opener is reached
    // through opener(), which checks the guarded m_player first, so a destroyed player is not
    // called.
    m_player = player;
    m_opener = qobject_cast<VideoOpener *>(player);
    emit playerChanged();
}

void SearchModel::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    emit queryChanged();
    // Typing searches nothing; only an emptied field clears the hits.
    if (m_query.isEmpty())
        setHits({});
    // Sent for every edit, even when the hits stay, because the no-results message quotes the
    // query.
    emit contentChanged();
}

SearchModel::Content SearchModel::content() const
{
    // Hits win over the field's text: with 3 hits and a half-edited query the page still shows
    // them. Without hits, the untrimmed query decides, so a field holding just spaces gives
    // NoResults.
    if (totalResults() > 0)
        return Content::Hits;
    return m_query.isEmpty() ? Content::Invitation : Content::NoResults;
}

QString SearchModel::message() const
{
    switch (content()) {
    case Content::Invitation: return QStringLiteral("Search across every note, transcript, quote, and alert");
    case Content::NoResults: return QStringLiteral("No results for \"") + m_query + QLatin1Char('"');
    case Content::Hits: break;
    }
    return {};
}

void SearchModel::performSearch()
{
    const QString text = trimHorizontalWhitespace(m_query);
    // Text that trims to nothing skips the store, since findSearchHits requires a non-empty text,
    // and still clears the old hits.
    setHits(text.isEmpty() ? SearchHits{} : findSearchHits(m_database, text));
}

void SearchModel::clearSearch()
{
    setQuery(QString());
    // Needed because setQuery returns early when the field is already empty.
    setHits({});
}

void SearchModel::setHits(SearchHits hits)
{
    // Stored before the rows are built, since they are made from m_hits. The row initialisers are
    // positional: swapping two neighbouring strings, such as title and time, would still compile.
    m_hits = std::move(hits);
    m_quoteRows.setRows(rowsOf(m_hits.quotes, [](const LiveQuote &q) {
        return SearchHitListModel::Row{q.id, q.streamTitle, {}, q.text, false, {}};
    }));
    m_alertRows.setRows(rowsOf(m_hits.alerts, [](const AlertHit &a) {
        return SearchHitListModel::Row{a.alert.id, a.sourceTitle, {}, a.alert.matchedText, false, a.alert.keyword};
    }));
    m_transcriptRows.setRows(rowsOf(m_hits.transcripts, [](const TranscriptHit &t) {
        return SearchHitListModel::Row{t.segment.id, t.sourceTitle, formatHitTimestamp(t.segment.startSeconds),
                                       t.segment.text, t.isLive, {}};
    }));
    m_noteRows.setRows(rowsOf(m_hits.notes, [](const NoteHit &n) {
        return SearchHitListModel::Row{n.note.id, n.video.title, formatHitTimestamp(n.note.timestampSeconds),
                                       n.note.body, false, {}};
    }));
    emit resultsChanged();
    emit contentChanged();
}

void SearchModel::openNoteHit(int row)
{
    if (row < 0 || size_t(row) >= m_hits.notes.size())
        return;
    // A copy, so the hit stays intact if opening the video leads to a new search that replaces
    // m_hits.
    const NoteHit hit = m_hits.notes[size_t(row)];
    if (VideoOpener *player = opener()) {
        player->openVideo(hit.video);
        player->seek(hit.note.timestampSeconds);
    }
    emit dismissRequested();
}

void SearchModel::openTranscriptHit(int row)
{
    if (row < 0 || size_t(row) >= m_hits.transcripts.size())
        return;
    const TranscriptHit hit = m_hits.transcripts[size_t(row)];
    if (hit.isLive)
        return;
    // Read again: the video may have gone since the search.
    const auto video = m_database.fetchVideo(hit.segment.videoId).valueOr(std::nullopt);
    // Returning before the dismiss signal keeps the page open when the video is gone.
    if (!video)
        return;
    if (VideoOpener *player = opener()) {
        player->openVideo(*video);
        player->seek(hit.segment.startSeconds);
    }
    emit dismissRequested();
}

void SearchModel::copyQuoteWithAttribution(int row)
{
    if (row < 0 || size_t(row) >= m_hits.quotes.size())
        return;
    m_clipboard(quoteWithAttribution(m_hits.quotes[size_t(row)]));
}

} // namespace quillora
