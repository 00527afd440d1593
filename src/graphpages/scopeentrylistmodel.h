#pragma once

#include "graphpages/graphscope.h"
#include "store/playlist.h"
#include "store/video.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quillora {

// The entries of the graph page's "Scope:" picker, in order: "All Videos", a
// separator, one entry per video, then, only when there are playlists, a separator
// and one entry per playlist. GUI thread; the page model refills it.
class ScopeEntryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The graph page model fills it.")

public:
    enum class Kind { AllVideos, Separator, Video, Playlist };
    Q_ENUM(Kind)

    enum Role {
        // Kind of the row.
        KindRole = Qt::UserRole,
        // The text shown: "All Videos", a video's title or a playlist's name; empty for a separator.
        TitleRole,
        // The symbol beside the text ("music.note.list" for a playlist), else empty.
        SymbolRole,
        // Whether the row is the scope the page shows.
        CurrentRole,
    };

    struct Entry {
        Kind kind;
        QString title;
        GraphScope scope;
    };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(const std::vector<Video> &videos, const std::vector<Playlist> &playlists);
    void setCurrent(const GraphScope &scope);

    const std::vector<Entry> &entries() const { return m_entries; }
    // The scope of a row that names one; nothing for a separator or a row out of range.
    std::optional<GraphScope> scopeAt(int row) const;
    // The title of the entry for `scope`; empty when none is.
    QString titleOf(const GraphScope &scope) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Entry> m_entries;
    GraphScope m_current;
};

} // namespace quillora
