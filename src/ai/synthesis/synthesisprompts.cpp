/*
 * Builds the system and user texts for two requests: classifying one cluster, and writing a
 * document over many. The user texts are joined from the clusters' topics, claims and video
 * titles, in the order given. The quoted words in the system texts have to agree with what
 * rawString writes and fromRawString reads for the same enums.
 */
#include "ai/synthesis/synthesisprompts.h"

#include "store/record.h"

#include <QStringList>

namespace quillora {

QString deepAnalysisSystemText()
{
    // A reply that uses another word than these three leaves the cluster's classification
    // unchanged in runDeepAnalysis.
    return QStringList{
        QStringLiteral("Classify the relationship between these claims from different videos."),
        QStringLiteral(R"(Return a JSON object with: {"classification": "consensus" | "contested" | "single_source"})"),
        QStringLiteral(R"(- "consensus" if claims broadly agree)"),
        QStringLiteral(R"(- "contested" if claims disagree or present conflicting views)"),
        QStringLiteral(R"(- "single_source" if only one perspective is represented)"),
    }
        .join(QLatin1Char('\n'));
}

QString deepAnalysisPrompt(const TopicCluster &cluster)
{
    QStringList lines;
    qsizetype number = 0;
    // Only the number goes through arg(); the title and text are appended after it, so a "%1"
    // inside them stays as written. The second claim reads "[2] (Title): text".
    for (const ClusterClaim &claim : cluster.claims)
        lines.append(QStringLiteral("[%1] (").arg(++number) + claim.videoTitle + QStringLiteral("): ") + claim.text);
    return QStringLiteral("Claims about '") + cluster.topic + QStringLiteral("':\n") + lines.join(QLatin1Char('\n'));
}

QString compiledDocumentSystemText()
{
    return QStringList{
        QStringLiteral("Generate a comprehensive research document synthesizing claims from multiple video sources."),
        QStringLiteral("Each claim must be cited with its source video title."),
        QStringLiteral(R"(For "contested" topics, present both sides explicitly.)"),
        QStringLiteral(R"(For "merge" decisions, combine into a single coherent paragraph.)"),
        QStringLiteral(R"(For "contrast" decisions, present as opposing viewpoints.)"),
        QStringLiteral("Output as markdown."),
        QStringLiteral("Write in the same language as the claims (e.g. Spanish if they are in Spanish)."),
    }
        .join(QLatin1Char('\n'));
}

QString clusterPromptBlock(const TopicCluster &cluster)
{
    const QString decision = rawString(cluster.userDecision.value_or(ClusterDecision::Keep));
    // A contested cluster on Coffee with no decision is headed "## Coffee [contested] (user:
    // keep)", which gives the model both words that the system text's rules refer to.
    QStringList lines{QStringLiteral("## ") + cluster.topic + QStringLiteral(" [") + rawString(cluster.classification)
                      + QStringLiteral("] (user: ") + decision + QStringLiteral(")")};
    // A cluster without claims still ends its heading with a line feed.
    if (cluster.claims.empty())
        return lines.front() + QLatin1Char('\n');
    for (const ClusterClaim &claim : cluster.claims)
        lines.append(QStringLiteral("  - [") + claim.videoTitle + QStringLiteral("] ") + claim.text);
    // No line feed follows the last claim; the caller's separator supplies the gap between blocks.
    return lines.join(QLatin1Char('\n'));
}

QString compiledDocumentPrompt(const QString &title, const QString &scope, const std::vector<TopicCluster> &clusters)
{
    QStringList blocks;
    for (const TopicCluster &cluster : clusters)
        blocks.append(clusterPromptBlock(cluster));
    return QStringLiteral("Title: ") + title + QStringLiteral("\nScope: ") + scope + QStringLiteral("\n\nClusters:\n")
        + blocks.join(QStringLiteral("\n\n"));
}

} // namespace quillora
