/*
 * Presents topic clusters as a flat list for a view, one row per cluster, with display texts and
 * colours worked out on each read. The clusters come in through `setClusters`; after that only two
 * fields change in place, the user's decision and the classification. Each of those changes
 * announces just the roles that depend on it.
 */
#include "graphpages/clusterlistmodel.h"

#include "base/countednoun.h"

#include <QGuiApplication>
#include <QSet>

namespace quillora {
namespace {

// A decision's position here is the index the view sees, used both by `setDecision` and by
// `DecisionIndexRole`. Reordering the list changes what each index means on both sides.
constexpr ClusterDecision kDecisions[] = {ClusterDecision::Keep, ClusterDecision::Merge, ClusterDecision::Contrast,
                                          ClusterDecision::Exclude};
// Shared by the previews and `moreText`, so the claims shown and the count of the rest add up to
// the total.
constexpr size_t kPreviewClaims = 3;

} // namespace

// A full reset, since the new clusters need not match the old rows; the swap has to happen between
// the begin and end calls.
void ClusterListModel::setClusters(std::vector<TopicCluster> clusters)
{
    beginResetModel();
    m_clusters = std::move(clusters);
    endResetModel();
}

// An out-of-range row or index is ignored. Index 1 stores `Merge`, for example. The opacity is
// announced too, because moving to or from `Exclude` changes it.
void ClusterListModel::setDecision(int row, int index)
{
    if (row < 0 || row >= rowCount() || index < 0 || index >= int(std::size(kDecisions)))
        return;
    m_clusters[size_t(row)].userDecision = kDecisions[index];
    emit dataChanged(this->index(row), this->index(row), {DecisionIndexRole, OpacityRole});
}

// Copies only the classification, matching by id, so the analysed list may be in another order or
// lack some clusters. Decisions the user has made here are kept.
void ClusterListModel::takeClassifications(const std::vector<TopicCluster> &analysed)
{
    for (size_t row = 0; row < m_clusters.size(); ++row) {
        TopicCluster &cluster = m_clusters[row];
        for (const TopicCluster &returned : analysed) {
            // Rows whose classification is unchanged emit nothing, which spares the view needless
            // updates.
            if (returned.id == cluster.id && returned.classification != cluster.classification) {
                cluster.classification = returned.classification;
                emit dataChanged(index(int(row)), index(int(row)), {BadgeTextRole, BadgeColorRole});
            }
        }
    }
}

// `SingleSource` leaves the switch and shares the final return, so a value outside the enumerators
// also reads as "single".
QString ClusterListModel::badgeText(ClusterClassification classification)
{
    switch (classification) {
    case ClusterClassification::Consensus: return QStringLiteral("consensus");
    case ClusterClassification::Contested: return QStringLiteral("contested");
    case ClusterClassification::SingleSource: break;
    }
    return QStringLiteral("single");
}

SystemColors::Name ClusterListModel::badgeColor(ClusterClassification classification)
{
    switch (classification) {
    case ClusterClassification::Consensus: return SystemColors::Name::Green;
    case ClusterClassification::Contested: return SystemColors::Name::Orange;
    case ClusterClassification::SingleSource: break;
    }
    return SystemColors::Name::Gray;
}

// Videos are counted once however many claims they supply: five claims drawn from two videos count
// as 5 and 2.
QString ClusterListModel::countsText(const TopicCluster &cluster)
{
    QSet<QString> videos;
    for (const ClusterClaim &claim : cluster.claims)
        videos.insert(claim.videoId);
    return u'(' + countedNoun(qint64(cluster.claims.size()), QStringLiteral("claim")) + QStringLiteral(", ")
        + countedNoun(videos.size(), QStringLiteral("video")) + u')';
}

// Empty for three claims or fewer; five claims give a count of 2. The early return also keeps the
// unsigned subtraction below from wrapping round.
QString ClusterListModel::moreText(const TopicCluster &cluster)
{
    if (cluster.claims.size() <= kPreviewClaims)
        return {};
    const auto more = qint64(cluster.claims.size() - kPreviewClaims);
    return QStringLiteral("+ ") + countedNoun(more, QStringLiteral("more claim"));
}

// Rows have no children, so a valid parent must report zero or the model would look like a tree.
int ClusterListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_clusters.size());
}

QVariant ClusterListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and foreign indexes, so the row can be used on `m_clusters`
    // directly.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TopicCluster &cluster = m_clusters[size_t(index.row())];
    // Takes a pointer to a claim's member, so titles and texts come from the same leading claims
    // and line up by position.
    const auto preview = [&](auto field) {
        QStringList values;
        for (size_t i = 0; i < std::min(cluster.claims.size(), kPreviewClaims); ++i)
            values << cluster.claims[i].*field;
        return values;
    };
    // An undecided cluster is shown as `Keep`, at index 0 and full opacity, without a decision
    // being stored for it.
    const ClusterDecision decision = cluster.userDecision.value_or(ClusterDecision::Keep);
    switch (role) {
    case ClusterIdRole: return cluster.id;
    case BadgeTextRole: return badgeText(cluster.classification);
    case BadgeColorRole: return SystemColors::color(badgeColor(cluster.classification), QGuiApplication::palette());
    case TopicRole: return cluster.topic;
    case CountsTextRole: return countsText(cluster);
    case PreviewTitlesRole: return preview(&ClusterClaim::videoTitle);
    case PreviewTextsRole: return preview(&ClusterClaim::text);
    case MoreTextRole: return moreText(cluster);
    case DecisionIndexRole: return int(std::find(std::begin(kDecisions), std::end(kDecisions), decision) - kDecisions);
    case OpacityRole: return decision == ClusterDecision::Exclude ? 0.5 : 1.0;
    default: return {};
    }
}

// QML reaches the roles by these names, so a new role needs an entry here as well as a case in
// `data`.
QHash<int, QByteArray> ClusterListModel::roleNames() const
{
    return {{ClusterIdRole, "clusterId"},     {BadgeTextRole, "badgeText"},       {BadgeColorRole, "badgeColor"},
            {TopicRole, "topic"},             {CountsTextRole, "countsText"},     {PreviewTitlesRole, "previewTitles"},
            {PreviewTextsRole, "previewTexts"}, {MoreTextRole, "moreText"},       {DecisionIndexRole, "decisionIndex"},
            {OpacityRole, "rowOpacity"}};
}

} // namespace quillora
