/*
 * Builds the text a chat model reads by appending fixed template pieces and the caller's messages
 * in turn. Messages go through one helper that also records the bytes they occupy, while template
 * pieces are appended directly and stay outside every span. That split lets the tokenizer tell a
 * real marker from the same characters typed in a message.
 */
#include "llm/chattemplate.h"

namespace quillora {

namespace {

// Jinja's trim: Python's str.strip() of whitespace.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view whitespace = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(whitespace);
    // Empty or all-blank text must leave here: substr at npos would throw std::out_of_range.
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

// Measures the text before and after appending, so "hi" added to 10 bytes gives the span {10, 12}.
// Spans are offsets, so text may only be added after them, not inserted before.
void appendMessage(ChatPrompt &prompt, std::string_view message)
{
    const size_t begin = prompt.text.size();
    prompt.text += message;
    prompt.messageSpans.push_back({begin, prompt.text.size()});
}

} // namespace

ChatPrompt llama3ChatPrompt(const std::optional<std::string> &system, std::string_view user,
                             std::string_view todayDate)
{
    ChatPrompt prompt;
    prompt.text = "<|begin_of_text|><|start_header_id|>system<|end_header_id|>\n\n";
    prompt.text += "Cutting Knowledge Date: December 2023\nToday Date: ";
    prompt.text += todayDate;
    prompt.text += "\n\n";
    if (system)
        appendMessage(prompt, trimmed(*system));
    prompt.text += "<|eot_id|><|start_header_id|>user<|end_header_id|>\n\n";
    appendMessage(prompt, trimmed(user));
    prompt.text += "<|eot_id|><|start_header_id|>assistant<|end_header_id|>\n\n";
    return prompt;
}

ChatPrompt qwen2ChatPrompt(const std::optional<std::string> &system, std::string_view user)
{
    ChatPrompt prompt;
    prompt.text = "<|im_start|>system\n";
    // A present but empty string counts as instructions and suppresses the default, which gets no
    // span.
    if (system)
        appendMessage(prompt, *system);
    else
        prompt.text += "You are Qwen, created by Alibaba Cloud. You are a helpful assistant.";
    prompt.text += "<|im_end|>\n<|im_start|>user\n";
    appendMessage(prompt, user);
    prompt.text += "<|im_end|>\n<|im_start|>assistant\n";
    return prompt;
}

} // namespace quillora
