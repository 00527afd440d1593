/*
 * Pins, byte for byte, the prompt text that the Llama and Qwen chat builders write around an
 * optional system text and a user message. The Llama form trims both messages and writes a date;
 * the Qwen form keeps their whitespace and fills in a default system text. Besides the text, each
 * builder returns spans that locate the caller's messages inside it, which the last test checks by
 * cutting them out.
 */
#include <llm/chattemplate.h>

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(ChatTemplate, llama32WritesTheSystemBlockWithDatesAndTrimsMessages)
{
    // With no third argument the date line falls back to 26 Jul 2024.
    EXPECT_EQ(llama3ChatPrompt(std::string("  Be brief.\n"), "\nHello there  ").text,
              "<|begin_of_text|><|start_header_id|>system<|end_header_id|>\n\n"
              "Cutting Knowledge Date: December 2023\nToday Date: 26 Jul 2024\n\n"
              "Be brief.<|eot_id|><|start_header_id|>user<|end_header_id|>\n\n"
              "Hello there<|eot_id|><|start_header_id|>assistant<|end_header_id|>\n\n");
    // No instructions still writes the system block, empty.
    EXPECT_EQ(llama3ChatPrompt(std::nullopt, "Hi", "01 Jan 2030").text,
              "<|begin_of_text|><|start_header_id|>system<|end_header_id|>\n\n"
              "Cutting Knowledge Date: December 2023\nToday Date: 01 Jan 2030\n\n"
              "<|eot_id|><|start_header_id|>user<|end_header_id|>\n\n"
              "Hi<|eot_id|><|start_header_id|>assistant<|end_header_id|>\n\n");
}

TEST(ChatTemplate, qwen25KeepsMessagesAndDefaultsTheSystemText)
{
    EXPECT_EQ(qwen2ChatPrompt(std::string(" Be brief. "), " Hello\n").text,
              "<|im_start|>system\n Be brief. <|im_end|>\n<|im_start|>user\n Hello\n<|im_end|>\n"
              "<|im_start|>assistant\n");
    EXPECT_EQ(qwen2ChatPrompt(std::nullopt, "Hi").text,
              "<|im_start|>system\nYou are Qwen, created by Alibaba Cloud. You are a helpful assistant.<|im_end|>\n"
              "<|im_start|>user\nHi<|im_end|>\n<|im_start|>assistant\n");
    // An empty string is not the same as nullopt: it gives an empty system block instead of the
    // default sentence.
    EXPECT_EQ(qwen2ChatPrompt(std::string(), "Hi").text,
              "<|im_start|>system\n<|im_end|>\n<|im_start|>user\nHi<|im_end|>\n<|im_start|>assistant\n");
}

TEST(ChatTemplate, marksTheMessagesOwnBytes)
{
    // Only the Llama input is padded with spaces, because that builder trims and the Qwen one does
    // not; both must then mark the same words.
    for (const ChatPrompt &prompt : {llama3ChatPrompt(std::string(" sys "), " user text "),
                                     qwen2ChatPrompt(std::string("sys"), "user text")}) {
        ASSERT_EQ(prompt.messageSpans.size(), 2u);
        // Spans are half-open byte ranges into text, system first, so end - begin is the length: 3
        // for "sys".
        EXPECT_EQ(prompt.text.substr(prompt.messageSpans[0].begin,
                                     prompt.messageSpans[0].end - prompt.messageSpans[0].begin),
                  "sys");
        EXPECT_EQ(prompt.text.substr(prompt.messageSpans[1].begin,
                                     prompt.messageSpans[1].end - prompt.messageSpans[1].begin),
                  "user text");
    }
    // The default system text did not come from the caller, so it gets no span and only the user
    // message is marked.
    EXPECT_EQ(qwen2ChatPrompt(std::nullopt, "u").messageSpans.size(), 1u);
}

} // namespace
} // namespace quillora
