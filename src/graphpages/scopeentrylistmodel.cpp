/*
 * Flattens videos and playlists into one list of picker rows, separators included, and marks the
 * row of the current scope. The current scope is kept apart from the rows, so a refill leaves it
 * unchanged and data() compares against it on each read.
 */
#include "graphpages/scopeentrylistmodel.h"

namespace quillora {

void ScopeEntryListModel::setEntries(const std::vector<Video> &videos, const std::vector<Playlist> &playlists)
{
    beginResetModel();
    m_entries.clear();
    m_entries.push_back({Kind::AllVideos, QStringLiteral("All Videos"), GraphScope::allVideos()});
    // A separator carries a default GraphScope, which equals allVideos(). Code that matches rows
    // by scope therefore has to test the kind as well.
    m_entries.push_back({Kind::Separator, {}, {}});
    for (const Video &video : videos)
        m_entries.push_back({Kind::Video, video.title, GraphScope::singleVideo(video.id)});
    // Two videos and one playlist make six rows: 1 + 1 + 2, then 1 + 1. Without the playlist there
    // are four.
    if (!playlists.empty()) {
        m_entries.push_back({Kind::Separator, {}, {}});
        for (const Playlist &playlist : playlists)
            m_entries.push_back({Kind::Playlist, playlist.name, GraphScope::playlist(playlist.id)});
    }
    endResetModel();
}

void ScopeEntryListModel::setCurrent(const GraphScope &scope)
{
    if (scope == m_current)
        return;
    m_current = scope;
    // The mark can move between any two rows, so the whole range is announced. An empty list has
    // no last row to name.
    if (!m_entries.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {CurrentRole});
}

std::optional<GraphScope> ScopeEntryListModel::scopeAt(int row) const
{
    // The range tests come first, so the subscript is reached only with a valid row.
    if (row < 0 || row >= rowCount() || m_entries[size_t(row)].kind == Kind::Separator)
        return std::nullopt;
    return m_entries[size_t(row)].scope;
}

QString ScopeEntryListModel::titleOf(const GraphScope &scope) const
{
    for (const Entry &entry : m_entries)
        if (entry.kind != Kind::Separator && entry.scope == scope)
            return entry.title;
    return {};
}

int ScopeEntryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ScopeEntryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries[size_t(index.row())];
    switch (role) {
    case KindRole: return QVariant::fromValue(entry.kind);
    case TitleRole: return entry.title;
    case SymbolRole: return entry.kind == Kind::Playlist ? QStringLiteral("music.note.list") : QString();
    // Without the kind test, the separators would count as current whenever the scope is the whole
    // library.
    case CurrentRole: return entry.kind != Kind::Separator && entry.scope == m_current;
    default: return {};
    }
}

QHash<int, QByteArray> ScopeEntryListModel::roleNames() const
{
    return {{KindRole, "kind"}, {TitleRole, "title"}, {SymbolRole, "symbol"}, {CurrentRole, "current"}};
}

} // namespace quillora
