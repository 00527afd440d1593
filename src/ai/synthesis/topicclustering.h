#pragma once

#include "store/brief.h"
#include "store/topiccluster.h"
#include "store/video.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace quillora {

// The tension map of cross-video synthesis: claims of different videos grouped by
// the words they share. Pure functions; nothing here asks a provider or the store.

// Words that never name a topic.
const QSet<QString> &synthesisStopWords();

// The topic words of a claim, in order and with repeats: the lower-cased text cut
// at every character that is not a letter, mark or number, keeping the pieces of
// at least four user-perceived characters that are not stop words.
QStringList topicKeywords(const QString &text);

// Before any AI is asked: all-factual claims agree; otherwise a crowd of four or
// more claims, or any opinion, is contested. Never single source.
ClusterClassification firstClassification(const std::vector<ClusterClaim> &claims);

// One cluster per topic word shared by claims of at least two distinct videos,
// most claims first, at most 30. Briefs whose video is not among `videos` count as
// the one video "unknown". Clusters with equal numbers of claims come in the
// code-unit order of their words, so the same input always gives the same list.
std::vector<TopicCluster> buildTopicClusters(const std::vector<Brief> &briefs, const std::vector<Video> &videos);

} // namespace quillora
