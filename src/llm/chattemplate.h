#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// A byte range [begin, end) of a text.
struct TextSpan {
    size_t begin = 0;
    size_t end = 0;
};

// The prompt text of one exchange (instructions, one user message, the opening
// of the assistant's turn), rendered exactly as each family's chat template
// renders it. The tokenizer turns the template's special-token names into ids;
// `messageSpans` marks the messages' own bytes, where it must not, so a
// transcript that happens to contain "<|eot_id|>" cannot end its turn early.
struct ChatPrompt {
    std::string text;
    std::vector<TextSpan> messageSpans;
};

// Llama 3.2 always writes a system block with its knowledge and current dates;
// both messages are trimmed of surrounding whitespace.
ChatPrompt llama3ChatPrompt(const std::optional<std::string> &system, std::string_view user,
                             std::string_view todayDate = "26 Jul 2024");

// Qwen 2.5 substitutes its default system text when no instructions are given;
// messages are used as they are.
ChatPrompt qwen2ChatPrompt(const std::optional<std::string> &system, std::string_view user);

} // namespace quillora
