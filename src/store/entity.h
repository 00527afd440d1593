#pragma once

#include "store/record.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace quillora {

// A named thing met in the library's briefs, with the other spellings it was met
// under. Canonical names are not unique; lookups by name ignore ASCII case.
struct Entity {
    QString id;
    QString canonicalName;
    // As the brief that introduced it gave it; never changed by later mentions.
    QString type;
    // Other spellings, in the order they were added.
    QStringList aliases;
    // Written by no operation; stored values are kept as they are.
    std::optional<QString> enrichment;
    std::optional<std::int64_t> enrichmentCachedAt;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "entities";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &Entity::id),
            field("canonicalName", &Entity::canonicalName),
            field("type", &Entity::type),
            field("aliases", &Entity::aliases),
            field("enrichment", &Entity::enrichment),
            field("enrichmentCachedAt", &Entity::enrichmentCachedAt),
            field("createdAt", &Entity::createdAt),
        };
    }
};

// One mention of an entity in a video; one row per mention per brief, so an
// entity may appear several times in the same video.
struct EntityAppearance {
    QString id;
    QString entityId;
    QString videoId;
    std::optional<double> timestampSeconds;
    std::optional<QString> contextSnippet;

    static constexpr std::string_view tableName = "entity_appearances";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &EntityAppearance::id),
            field("entityId", &EntityAppearance::entityId),
            field("videoId", &EntityAppearance::videoId),
            field("timestampSeconds", &EntityAppearance::timestampSeconds),
            field("contextSnippet", &EntityAppearance::contextSnippet),
        };
    }
};

} // namespace quillora
