#pragma once

#include "store/topiccluster.h"

#include <QString>

#include <vector>

namespace quillora {

// The texts cross-video synthesis sends to its provider. Providers are asked to
// answer in a fixed shape, so these stay byte for byte as they are.

// Instructions for classifying one cluster; the provider adds its JSON-only rule.
QString deepAnalysisSystemText();
// The claims of one cluster, numbered from 1, each with its video's title.
QString deepAnalysisPrompt(const TopicCluster &cluster);

// Instructions for the research document; the answer is plain markdown.
QString compiledDocumentSystemText();
// One cluster in a document request: its heading line, then one line per claim.
// A cluster without a decision is written as "keep".
QString clusterPromptBlock(const TopicCluster &cluster);
// The whole document request over the clusters that are to appear in it.
QString compiledDocumentPrompt(const QString &title, const QString &scope, const std::vector<TopicCluster> &clusters);

} // namespace quillora
