// Feeds arbitrary text to the reader of a model's JSON answer: replies are outside
// input, wrapped in prose and code fences however the model likes.
#include "ai/providers/jsonreply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto value = extractJSONValue(text)) {
        if (value->isEmpty() || (value->front() != u'{' && value->front() != u'['))
            std::abort();
    }
    const auto decoded = decodeJSONReply<nlohmann::json>(text);
    if (!decoded.ok() && decoded.error().description().isEmpty())
        std::abort();
    return 0;
}
