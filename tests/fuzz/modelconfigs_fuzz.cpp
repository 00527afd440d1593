// Feeds arbitrary text to both model-config readers: a downloaded config.json is
// outside input, and whatever is accepted must describe a model that can be sized
// without overflow or division by zero.
#include "llm/llmconfig.h"
#include "whisper/whisperconfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    if (auto speech = whisper::WhisperConfig::parse(text, text); speech.ok()) {
        if (speech->dModel <= 0 || speech->encoderHeads <= 0 || speech->decoderHeads <= 0
            || speech->dModel % speech->encoderHeads != 0 || speech->dModel % speech->decoderHeads != 0)
            std::abort();
    }

    if (auto language = parseLlmConfig(text); language.ok()) {
        if (language->headDim <= 0 || language->heads <= 0 || language->kvHeads <= 0 || language->heads % language->kvHeads != 0)
            std::abort();
    }
    return 0;
}
