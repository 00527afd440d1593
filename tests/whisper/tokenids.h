#pragma once

namespace quillora::test {

// Special tokens of the multilingual small and medium vocabularies: the start of a
// transcript, English, the transcribe task and the first timestamp, <|0.00|>.
constexpr int kSot = 50258, kEnglish = 50259, kTranscribe = 50359, kTs = 50364;

} // namespace quillora::test
