#pragma once

#include "library/searchhitlistmodel.h"
#include "library/searchhits.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quillora {

class AppDatabase;
class VideoOpener;

// The search page's state: the field's text and the hits of the last search in
// four sections. Made afresh, empty, for every opening of the page, on the GUI
// thread. Searching happens on Return only; emptying the field clears the hits.
class SearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The player hits open in (a `VideoOpener`).
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY playerChanged)
    // The field's text, exactly as typed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QAbstractListModel *quotes READ quotesModel CONSTANT)
    Q_PROPERTY(QAbstractListModel *alerts READ alertsModel CONSTANT)
    Q_PROPERTY(QAbstractListModel *transcripts READ transcriptsModel CONSTANT)
    Q_PROPERTY(QAbstractListModel *notes READ notesModel CONSTANT)
    Q_PROPERTY(int totalResults READ totalResults NOTIFY resultsChanged)
    Q_PROPERTY(quillora::SearchModel::Content content READ content NOTIFY contentChanged)
    // The empty states' message; "" while hits show.
    Q_PROPERTY(QString message READ message NOTIFY contentChanged)
public:
    enum class Content { Invitation, NoResults, Hits };
    Q_ENUM(Content)

    using Clipboard = std::function<void(const QString &text)>;

    // Replaces the system clipboard's contents, in every format, with the text.
    static Clipboard systemClipboard();

    // On the shared database and the system clipboard: the form the page creates.
    explicit SearchModel(QObject *parent = nullptr);
    SearchModel(AppDatabase &database, Clipboard clipboard, QObject *parent = nullptr);

    QObject *player() const { return m_player; }
    void setPlayer(QObject *player);
    QString query() const { return m_query; }
    void setQuery(const QString &text);

    const SearchHits &hits() const { return m_hits; }
    int totalResults() const { return int(m_hits.total()); }
    Content content() const;
    QString message() const;

    // Searches the trimmed query and replaces the four sections.
    Q_INVOKABLE void performSearch();
    // The clear button: an empty field and no hits.
    Q_INVOKABLE void clearSearch();
    // Opens the note's video at the note's time and asks to close the page.
    Q_INVOKABLE void openNoteHit(int row);
    // Opens a library video at the segment's start and asks to close the page; a
    // live stream's segment, or one whose video is gone, does nothing.
    Q_INVOKABLE void openTranscriptHit(int row);
    // Puts "text" — stream title on the clipboard, replacing what it held.
    Q_INVOKABLE void copyQuoteWithAttribution(int row);

signals:
    void playerChanged();
    void queryChanged();
    void resultsChanged();
    void contentChanged();
    // A hit was handed to the player; the page closes.
    void dismissRequested();

private:
    QAbstractListModel *quotesModel() { return &m_quoteRows; }
    QAbstractListModel *alertsModel() { return &m_alertRows; }
    QAbstractListModel *transcriptsModel() { return &m_transcriptRows; }
    QAbstractListModel *notesModel() { return &m_noteRows; }
    VideoOpener *opener() const { return m_player ? m_opener : nullptr; }
    void setHits(SearchHits hits);

    AppDatabase &m_database;
    Clipboard m_clipboard;
    QPointer<QObject> m_player;
    VideoOpener *m_opener = nullptr;
    QString m_query;
    SearchHits m_hits;
    SearchHitListModel m_quoteRows;
    SearchHitListModel m_alertRows;
    SearchHitListModel m_transcriptRows;
    SearchHitListModel m_noteRows;
};

// The text a copied quote carries: the quote in straight double quotes, then " — "
// and the stream's title.
QString quoteWithAttribution(const LiveQuote &quote);

// The time of a hit as its row shows it, between the brackets.
QString formatHitTimestamp(double seconds);

} // namespace quillora
