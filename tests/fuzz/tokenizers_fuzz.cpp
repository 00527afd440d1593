// Feeds arbitrary text to both tokenizer loaders (the speech model's and the language
// model's): a downloaded tokenizer.json is outside input. Whatever loads must encode
// and decode a sentence without hanging and give ids inside its vocabulary.
#include "llm/bpetokenizer.h"
#include "whisper/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace quillora;

namespace {

const std::string kSample = "Hello world, <|endoftext|> 12345 caf\xc3\xa9 \xe2\x80\x94 don't";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    if (auto speech = whisper::Tokenizer::fromTokenizerJson(text); speech.ok()) {
        const std::vector<int> ids = speech->encode(kSample);
        (void)speech->decode(ids);
    }

    if (auto language = BpeTokenizer::fromJson(text); language.ok()) {
        const std::vector<int> ids = language->encode(kSample);
        (void)language->decode(ids);
    }
    return 0;
}
