#pragma once

#include "store/brief.h"

#include <nlohmann/json.hpp>

namespace quillora {

// Lets a provider's JSON reply decode straight into an extraction, with the
// tolerant element rules of the brief records. Throws for a value that is not an
// object; decodeJSONReply turns that into the provider's decoding failure.
void from_json(const nlohmann::json &json, SegmentExtraction &extraction);

} // namespace quillora
