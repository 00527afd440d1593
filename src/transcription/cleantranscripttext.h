#pragma once

#include <QString>

namespace quillora {

// Turns a recogniser text into what the transcript shows: special tokens ("<|en|>",
// "<|0.00|>", and a token cut short before its closing bar), bracketed tags such as
// "[MUSIC]" and runs of white space go; the ends are trimmed. Callable from any thread.
QString cleanTranscriptText(const QString &text);

} // namespace quillora
