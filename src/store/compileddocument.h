#pragma once

#include "store/record.h"
#include "store/topiccluster.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace quillora {

// A markdown research document compiled from topic clusters; one row of
// "compiled_documents", saved once when compiled and never read back by the app.
struct CompiledDocument {
    QString id;
    QString title;
    // "all" when the user left the scope empty.
    QString scopeQuery;
    QString bodyMarkdown;
    // In page order, with their decisions; clusters decided "exclude" are left out.
    std::vector<TopicCluster> clusters;
    // Each covered video once, in no particular order.
    QStringList sourceVideoIds;
    std::int64_t createdAt = 0;
    // Absent in a new document; no operation sets it.
    std::optional<std::int64_t> regeneratedAt;
    bool isStale = false;

    static constexpr std::string_view tableName = "compiled_documents";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &CompiledDocument::id),
            field("title", &CompiledDocument::title),
            field("scopeQuery", &CompiledDocument::scopeQuery),
            field("bodyMarkdown", &CompiledDocument::bodyMarkdown),
            field("clusters", &CompiledDocument::clusters),
            field("sourceVideoIds", &CompiledDocument::sourceVideoIds),
            field("createdAt", &CompiledDocument::createdAt),
            field("regeneratedAt", &CompiledDocument::regeneratedAt),
            field("isStale", &CompiledDocument::isStale),
        };
    }
};

} // namespace quillora
