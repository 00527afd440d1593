/*
 * Decodes through the brief records' own codec and turns its error result into the exception
 * nlohmann's callers expect.
 */
#include "ai/brief/segmentextractionreply.h"

namespace quillora {

void from_json(const nlohmann::json &json, SegmentExtraction &extraction)
{
    auto decoded = JsonCodec<SegmentExtraction>::fromJson(json);
    if (!decoded)
        throw nlohmann::json::type_error::create(302, decoded.error().toStdString(), &json);
    extraction = std::move(*decoded);
}

} // namespace quillora
