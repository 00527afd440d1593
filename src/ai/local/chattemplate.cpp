/*
 * Builds the prompt text for two model families by appending fixed role markers around the
 * caller's messages, each prompt ending in an opened assistant turn so that what the model
 * generates next is its answer.
 */
#include "chattemplate.h"

namespace quillora {

namespace {

// Jinja's trim: Python's str.strip() of whitespace.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view whitespace = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(whitespace);
    // Text that is empty or all whitespace leaves here, since substr with npos as its start would
    // throw.
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

} // namespace

std::string llama3ChatPrompt(const std::optional<std::string> &system, std::string_view user,
                             std::string_view todayDate)
{
    std::string prompt = "<|begin_of_text|><|start_header_id|>system<|end_header_id|>\n\n";
    prompt += "Cutting Knowledge Date: December 2023\nToday Date: ";
    prompt += todayDate;
    prompt += "\n\n";
    // Without instructions the block still holds the two dates and is closed as usual.
    if (system)
        prompt += trimmed(*system);
    prompt += "<|eot_id|><|start_header_id|>user<|end_header_id|>\n\n";
    prompt += trimmed(user);
    prompt += "<|eot_id|><|start_header_id|>assistant<|end_header_id|>\n\n";
    return prompt;
}

std::string qwen2ChatPrompt(const std::optional<std::string> &system, std::string_view user)
{
    std::string prompt = "<|im_start|>system\n";
    // Only a missing system text brings in the default; one that is present but empty leaves the
    // block empty.
    prompt += system ? std::string_view(*system)
                     : std::string_view("You are Qwen, created by Alibaba Cloud. You are a helpful assistant.");
    prompt += "<|im_end|>\n<|im_start|>user\n";
    prompt += user;
    prompt += "<|im_end|>\n<|im_start|>assistant\n";
    return prompt;
}

} // namespace quillora
