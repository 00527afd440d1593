/*
 * Groups claims from many briefs by the words they share and turns the groups into classified
 * topic clusters. Each claim's text is split into keywords, and the claim joins the group of each
 * keyword, so one claim can appear in several clusters. Groups that span fewer than two videos are
 * dropped; the rest are classified from their claim types, sorted by size and capped.
 */
#include "ai/synthesis/topicclustering.h"

#include "base/graphemes.h"
#include "store/recordstamps.h"

#include <algorithm>
#include <map>
#include <string>

namespace quillora {

namespace {

constexpr qsizetype kMinimumWordLength = 4;
constexpr std::size_t kMaximumClusters = 30;

// Points into the caller's briefs and videos, or at the static placeholder, so it must not outlive
// the buildTopicClusters call that made it.
struct ClaimOfVideo {
    const BriefClaim *claim;
    const Video *video;
};

bool isWordCharacter(char32_t codePoint)
{
    // Marks count as part of a word, so a letter followed by a combining accent does not split it.
    return QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint);
}

QString capitalised(const QString &word)
{
    // Works on whole code points, since the first letter may take two UTF-16 units.
    std::u32string codePoints = word.toStdU32String();
    if (!codePoints.empty())
        codePoints.front() = QChar::toTitleCase(codePoints.front());
    return QString::fromStdU32String(codePoints);
}

const Video &placeholderVideo()
{
    // Static because callers keep a pointer to it. Briefs whose video is not found all share this
    // id, so together they count as one video.
    static const Video video{QStringLiteral("unknown"), QString(), QStringLiteral("Unknown Video"), 0, 0, 0, 0,
                             std::nullopt};
    return video;
}

const Video &videoOfBrief(const Brief &brief, const std::vector<Video> &videos)
{
    const auto found = std::find_if(videos.begin(), videos.end(),
                                    [&](const Video &video) { return video.id == brief.videoId; });
    return found == videos.end() ? placeholderVideo() : *found;
}

} // namespace

const QSet<QString> &synthesisStopWords()
{
    static const QSet<QString> words = [] {
        const QStringList list =
            QStringLiteral("the a an is are was were be been being have has had do does did will would could should "
                           "may might can shall of in to for with on at from by about as into through and but or "
                           "not this that these those it its they them their he she his her we our you your i me "
                           "my so if than very just also")
                .split(QLatin1Char(' '));
        return QSet<QString>(list.begin(), list.end());
    }();
    return words;
}

QStringList topicKeywords(const QString &text)
{
    const QString lower = text.toLower();
    QStringList words;
    QString piece;
    const auto finishPiece = [&] {
        // The text is already in lower case here, as the stop words are. "The coffee isn't bad"
        // yields only "coffee": the apostrophe splits "isn" from "t", and the other pieces are too
        // short.
        if (graphemeCount(piece) >= kMinimumWordLength && !synthesisStopWords().contains(piece))
            words.append(piece);
        piece.clear();
    };
    for (const char32_t codePoint : lower.toStdU32String()) {
        if (isWordCharacter(codePoint))
            piece.append(QString::fromUcs4(&codePoint, 1));
        else
            finishPiece();
    }
    // A word at the very end of the text has no separator after it to finish it.
    finishPiece();
    return words;
}

ClusterClassification firstClassification(const std::vector<ClusterClaim> &claims)
{
    QSet<QString> types;
    bool anyOpinion = false;
    for (const ClusterClaim &claim : claims) {
        types.insert(claim.type);
        anyOpinion = anyOpinion || claim.type == QLatin1String("opinion");
    }
    // Has to come before the size test: five purely factual claims are a consensus, though four or
    // more claims of other types are contested.
    if (types.size() == 1 && types.contains(QStringLiteral("factual")))
        return ClusterClassification::Consensus;
    // One opinion is enough at any size; three claims mixing other types fall through to
    // consensus.
    if (claims.size() >= 4 || anyOpinion)
        return ClusterClassification::Contested;
    return ClusterClassification::Consensus;
}

std::vector<TopicCluster> buildTopicClusters(const std::vector<Brief> &briefs, const std::vector<Video> &videos)
{
    // NOTE: an ordered map, so that clusters of equal size come out in one fixed order.
    std::map<QString, std::vector<ClaimOfVideo>> groups;
    for (const Brief &brief : briefs) {
        const Video &video = videoOfBrief(brief, videos);
        for (const BriefClaim &claim : brief.keyClaims) {
            for (const QString &word : topicKeywords(claim.text))
                groups[word].push_back({&claim, &video});
        }
    }

    std::vector<TopicCluster> clusters;
    for (const auto &[word, members] : groups) {
        QSet<QString> videoIds;
        for (const ClaimOfVideo &member : members)
            videoIds.insert(member.video->id);
        // Counts distinct videos, not claims: ten claims from a single video make no cluster.
        if (videoIds.size() < 2)
            continue;
        std::vector<ClusterClaim> claims;
        claims.reserve(members.size());
        for (const ClaimOfVideo &member : members)
            claims.push_back({member.claim->text, member.claim->type, member.video->id, member.video->title,
                              member.claim->timestampSeconds});
        // Must read the claims before the next line moves them into the cluster.
        const ClusterClassification classification = firstClassification(claims);
        clusters.push_back({newRecordId(), capitalised(word), classification, std::move(claims), std::nullopt});
    }

    // Stable, so ties keep the map's word order: "bean" with 3 claims, "milk" with 5 and "water"
    // with 3 come out as milk, bean, water.
    std::stable_sort(clusters.begin(), clusters.end(), [](const TopicCluster &a, const TopicCluster &b) {
        return a.claims.size() > b.claims.size();
    });
    // Cutting after the sort drops the smallest clusters.
    if (clusters.size() > kMaximumClusters)
        clusters.resize(kMaximumClusters);
    return clusters;
}

} // namespace quillora
