#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora {

// The prompt text of one exchange (instructions, one user message, the opening
// of the assistant's turn), rendered exactly as each family's chat template
// renders it; the tokenizer turns its special-token names into ids.

// Llama 3.2 always writes a system block with its knowledge and current dates;
// both messages are trimmed of surrounding whitespace.
std::string llama3ChatPrompt(const std::optional<std::string> &system, std::string_view user,
                             std::string_view todayDate = "26 Jul 2024");

// Qwen 2.5 substitutes its default system text when no instructions are given;
// messages are used as they are.
std::string qwen2ChatPrompt(const std::optional<std::string> &system, std::string_view user);

} // namespace quillora
