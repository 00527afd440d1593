#pragma once

#include "store/topiccluster.h"
#include "ui/systemcolors.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quillora {

// The tension map's rows, one per topic cluster, as `ClusterRow` shows them; the
// synthesis page edits the clusters through it. GUI thread.
class ClusterListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The synthesis page model fills it.")

public:
    enum Role {
        // The cluster's id; rows are identified by it.
        ClusterIdRole = Qt::UserRole,
        // "consensus", "contested" or "single".
        BadgeTextRole,
        BadgeColorRole,
        TopicRole,
        // "(<c> claims, <v> videos)", v counting distinct video ids.
        CountsTextRole,
        // The first three claims: their videos' titles and their texts, index by index.
        PreviewTitlesRole,
        PreviewTextsRole,
        // "+ <m> more claims" from four claims on; empty otherwise.
        MoreTextRole,
        // The decision picker's entry: 0 Keep (also for no decision), 1 Merge, 2 Contrast, 3 Exclude.
        DecisionIndexRole,
        // 0.5 for an excluded cluster, else 1.
        OpacityRole,
    };

    using QAbstractListModel::QAbstractListModel;

    const std::vector<TopicCluster> &clusters() const { return m_clusters; }
    void setClusters(std::vector<TopicCluster> clusters);
    // Stores the picker's entry `index` as the row's decision; Keep is stored too.
    void setDecision(int row, int index);
    // Writes each returned cluster's classification into the row with its id;
    // everything else of the rows, decisions included, stays.
    void takeClassifications(const std::vector<TopicCluster> &analysed);

    static QString badgeText(ClusterClassification classification);
    static SystemColors::Name badgeColor(ClusterClassification classification);
    static QString countsText(const TopicCluster &cluster);
    static QString moreText(const TopicCluster &cluster);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<TopicCluster> m_clusters;
};

} // namespace quillora
