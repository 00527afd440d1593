#pragma once

#include "store/record.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace quillora {

// Whether the sources of a cross-video topic agree, disagree or stand alone.
enum class ClusterClassification { Consensus, Contested, SingleSource };

constexpr auto rawStrings(ClusterClassification)
{
    return std::array{
        std::pair{ClusterClassification::Consensus, std::string_view("consensus")},
        std::pair{ClusterClassification::Contested, std::string_view("contested")},
        std::pair{ClusterClassification::SingleSource, std::string_view("single_source")},
    };
}

// How the user wants a topic used in a compiled document.
enum class ClusterDecision { Keep, Merge, Contrast, Exclude };

constexpr auto rawStrings(ClusterDecision)
{
    return std::array{
        std::pair{ClusterDecision::Keep, std::string_view("keep")},
        std::pair{ClusterDecision::Merge, std::string_view("merge")},
        std::pair{ClusterDecision::Contrast, std::string_view("contrast")},
        std::pair{ClusterDecision::Exclude, std::string_view("exclude")},
    };
}

// One claim of a topic, pointing back to its video and moment. Unlike the brief's
// elements it decodes strictly: these are our own stored values, never AI replies.
struct ClusterClaim {
    QString text;
    QString type;
    // "unknown" when the brief's video was not among the videos clustered.
    QString videoId;
    // The title when the cluster was built; "Unknown Video" in the case above.
    QString videoTitle;
    std::optional<double> timestampSeconds;

    static constexpr auto fields()
    {
        return std::tuple{
            field("text", &ClusterClaim::text),
            field("type", &ClusterClaim::type),
            field("videoId", &ClusterClaim::videoId),
            field("videoTitle", &ClusterClaim::videoTitle),
            field("timestampSeconds", &ClusterClaim::timestampSeconds),
        };
    }
};

// One cross-video topic. Held in memory by the synthesis page; stored only inside
// the compiled document made from it.
struct TopicCluster {
    QString id;
    QString topic;
    ClusterClassification classification = ClusterClassification::Consensus;
    std::vector<ClusterClaim> claims;
    // Absent until the user decides.
    std::optional<ClusterDecision> userDecision;

    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &TopicCluster::id),
            field("topic", &TopicCluster::topic),
            field("classification", &TopicCluster::classification),
            field("claims", &TopicCluster::claims),
            field("userDecision", &TopicCluster::userDecision),
        };
    }
};

} // namespace quillora
