#pragma once

#include "graph/entityservice.h"
#include "graphpages/entitygraph.h"
#include "graphpages/entityselection.h"
#include "graphpages/graphpageservices.h"
#include "graphpages/graphscope.h"
#include "graphpages/scopeentrylistmodel.h"
#include "store/playlist.h"
#include "store/video.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>
#include <vector>

namespace quillora {

class AppDatabase;
class VideoOpener;

// The knowledge-graph page's state: the picker's videos and playlists, the scope,
// the graph of that scope after the last load, the selection the detail panel
// shows and whether the merge sheet is up. One per shown sheet, made afresh at each
// opening, on the GUI thread; every store call is synchronous. A failed read counts
// as empty and a failed merge or write changes nothing, with no message.
class GraphPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The video page: its open video and playlist choose the first scope.
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY playerChanged)
    // Whether a graph was loaded; before the first load there is none.
    Q_PROPERTY(bool hasGraph READ hasGraph NOTIFY graphChanged)
    Q_PROPERTY(quillora::EntityGraph graphData READ graphData NOTIFY graphChanged)
    // "12 entities, 30 connections"; empty without a graph.
    Q_PROPERTY(QString countsText READ countsText NOTIFY graphChanged)
    // Grows with every completed load; the drawing is made anew for each value.
    Q_PROPERTY(int graphGeneration READ graphGeneration NOTIFY graphChanged)
    Q_PROPERTY(QAbstractListModel *scopeEntries READ scopeEntriesModel CONSTANT)
    // The picker's text for the current scope.
    Q_PROPERTY(QString scopeTitle READ scopeTitle NOTIFY scopeChanged)
    Q_PROPERTY(quillora::EntitySelection *selection READ selection CONSTANT)
    Q_PROPERTY(bool showMergeSheet READ showMergeSheet WRITE setShowMergeSheet NOTIFY showMergeSheetChanged)
    // The export menu's entries, in menu order.
    Q_PROPERTY(QStringList exportFormats READ exportFormats CONSTANT)

public:
    // On the shared database and the desktop's services: the form the page creates.
    explicit GraphPageModel(QObject *parent = nullptr);
    GraphPageModel(AppDatabase &database, GraphPageServices services, QObject *parent = nullptr);

    QObject *player() const { return m_player; }
    void setPlayer(QObject *player);
    AppDatabase &database() const { return m_database; }

    const std::optional<GraphData> &currentGraph() const { return m_graph; }
    bool hasGraph() const { return m_graph.has_value(); }
    EntityGraph graphData() const { return EntityGraph(m_graph.value_or(GraphData{})); }
    QString countsText() const;
    int graphGeneration() const { return m_graphGeneration; }

    const std::vector<Video> &videos() const { return m_videos; }
    const std::vector<Playlist> &playlists() const { return m_playlists; }
    const ScopeEntryListModel &scopeEntries() const { return m_scopeEntries; }
    const GraphScope &scope() const { return m_scope; }
    // A new scope reloads the graph at once; the same one does nothing.
    void setScope(const GraphScope &scope);
    QString scopeTitle() const { return m_scopeEntries.titleOf(m_scope); }

    EntitySelection *selection() { return &m_selection; }
    bool showMergeSheet() const { return m_showMergeSheet; }
    void setShowMergeSheet(bool show);
    static QStringList exportFormats();

    // Run when the page is shown: reads the picker's lists, chooses the first scope
    // from the video page (its playlist, else its video; else the library's only
    // playlist; else the whole library) and loads the graph.
    Q_INVOKABLE void loadInitialState();
    // Builds the graph of the scope ("Refresh"); the lists and the selection stay.
    Q_INVOKABLE void loadGraph();
    // The picker's row `row`; a separator does nothing.
    Q_INVOKABLE void chooseScope(int row);
    // Writes the graph shown in the format of the menu's entry `index`.
    Q_INVOKABLE void exportGraph(int index);
    // The merge sheet's choice: merges the selected entity into the target unless it
    // is the entity itself, then closes the sheet, clears the selection and reloads.
    Q_INVOKABLE void mergeSelectedEntity(const QString &targetId);
    // A node of the drawing, or a chip of the detail panel, was clicked.
    Q_INVOKABLE void nodeClicked(const QString &id);

    // The detail panel's actions; `group` is a card of its timeline, `mention` a row of it.
    // "Open this video": opens the card's video and closes the page.
    Q_INVOKABLE void openVideoOfGroup(int group);
    // "Jump to this moment": opens the video, even when it is the open one, and,
    // when the mention has a position, seeks there a second later, on the video
    // page's own timer, so the seek outlives the page; then closes the page.
    Q_INVOKABLE void jumpToMoment(int group, int mention);
    Q_INVOKABLE void copyMarkdown();
    Q_INVOKABLE void copyObsidianNote();

    // How long after opening a video the jump seeks.
    static constexpr std::chrono::milliseconds seekDelay{1000};

signals:
    void playerChanged();
    void graphChanged();
    void scopeChanged();
    void showMergeSheetChanged();
    // A video was handed to the video page; the sheet closes.
    void dismissRequested();

private:
    QAbstractListModel *scopeEntriesModel() { return &m_scopeEntries; }
    GraphScope firstScope() const;
    // The videos of the scope; none for the whole library.
    std::optional<QSet<QString>> scopeVideoIds() const;

    VideoOpener *opener() const { return m_player ? m_opener : nullptr; }
    const VideoMentions *groupAt(int group) const;

    AppDatabase &m_database;
    EntityService m_entities;
    GraphPageServices m_services;
    QPointer<QObject> m_player;
    VideoOpener *m_opener = nullptr;

    std::optional<GraphData> m_graph;
    int m_graphGeneration = 0;
    std::vector<Video> m_videos;
    std::vector<Playlist> m_playlists;
    ScopeEntryListModel m_scopeEntries;
    GraphScope m_scope;
    EntitySelection m_selection;
    bool m_showMergeSheet = false;
};

} // namespace quillora
